#pragma once

#include <juce_graphics/juce_graphics.h>

namespace agui
{
/** The radii of a rectangle's four corners, in pixels. Each is limited to half a side, per axis. */
struct CornerRadii
{
    constexpr CornerRadii() noexcept = default;
    constexpr CornerRadii (float all) noexcept : topLeft (all), topRight (all), bottomRight (all), bottomLeft (all) {}
    constexpr CornerRadii (int all) noexcept : CornerRadii (float (all)) {}

    /** Clockwise from the top left. */
    constexpr CornerRadii (int tl, int tr, int br, int bl) noexcept
        : topLeft (float (tl)), topRight (float (tr)), bottomRight (float (br)), bottomLeft (float (bl))
    {}

    bool operator== (const CornerRadii&) const = default;

    /** Appends the rounded outline of `area` as a closed sub-path. */
    void addRoundedRect (juce::Path& path, juce::Rectangle<float> area) const;
    juce::Path createPath (juce::Rectangle<float> area) const;

    /** Clips to the rounded outline. An empty area leaves the clip alone. */
    void clipGraphics (juce::Graphics& g, juce::Rectangle<float> area) const;
    void clipGraphics (juce::Graphics& g, juce::Rectangle<int> area) const { clipGraphics (g, area.toFloat()); }

    float topLeft = 0.0f, topRight = 0.0f, bottomRight = 0.0f, bottomLeft = 0.0f;
};
} // namespace agui
