#pragma once

#include <juce_graphics/juce_graphics.h>

namespace agui
{
/** A soft strip along one inner edge of a layer. */
struct Shadow
{
    enum class Edge
    {
        top = 0,
        left = 1,
        right = 2,
        bottom = 3
    };

    Shadow() = default;
    Shadow (juce::Colour colour, int radius, juce::Point<int> offset, int stripSize, Edge stripEdge)
        : size (stripSize), edge (stripEdge), dropShadow (colour, radius, offset)
    {}

    bool operator== (const Shadow& other) const noexcept;

    /** Paints along the edge of `area`, clipped to `outline`. */
    void paint (juce::Graphics& g, const juce::Path& outline, juce::Rectangle<float> area) const;

    int size = 0; ///< thickness of the strip in pixels; 0 is no shadow
    Edge edge = Edge::top;
    juce::DropShadow dropShadow { juce::Colour (0x90000000), 4, {} };
};
} // namespace agui
