#pragma once

#include "gui/layers/FilledITag.h"

namespace agui
{
/** A layer filled with a gradient. */
class ColorGradientITag : public FilledITag
{
public:
    enum class Direction
    {
        ownPoints = 0, ///< the gradient keeps the points it came with
        horizontal = 1,
        vertical = 2
    };

    ColorGradientITag (juce::ColourGradient fill, FillStyle style, Direction gradientDirection)
        : FilledITag (style), gradient (std::move (fill)), direction (gradientDirection)
    {}

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    juce::ColourGradient gradient;
    Direction direction;
};
} // namespace agui
