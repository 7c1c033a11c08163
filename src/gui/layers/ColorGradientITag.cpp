/*
 * Fills the layer with its gradient, first moving the end points to the middles of two opposite
 * edges of the current area, unless the gradient keeps its own points.
 */
#include "gui/layers/ColorGradientITag.h"

namespace agui
{
void ColorGradientITag::paintContent (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (direction == Direction::horizontal)
    {
        gradient.point1 = area.getRelativePoint (0.0f, 0.5f);
        gradient.point2 = area.getRelativePoint (1.0f, 0.5f);
    }
    else if (direction == Direction::vertical)
    {
        gradient.point1 = area.getRelativePoint (0.5f, 0.0f);
        gradient.point2 = area.getRelativePoint (0.5f, 1.0f);
    }

    g.setGradientFill (gradient);
    fillShape (g, area, 0.0f);
}
} // namespace agui
