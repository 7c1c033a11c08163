#include "gui/layers/FilledITag.h"

namespace agui
{
void FilledITag::fillShape (juce::Graphics& g, juce::Rectangle<float> area, float roundedInset) const
{
    // Without an inset the clip already is the rounded outline, and drawing that again would thin its smoothed edge.
    if (fillStyle == FillStyle::rounded && roundedInset > 0.0f)
        g.fillPath (getCornerRadii().createPath (area.reduced (roundedInset)));
    else if (fillStyle == FillStyle::rounded || fillStyle == FillStyle::rectangle)
        g.fillRect (area);
}

void FilledITag::paintBorder (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (fillStyle == FillStyle::rounded)
    {
        ITag::paintBorder (g, area);
    }
    else if (fillStyle == FillStyle::rectangle)
    {
        g.setColour (getBorderColour());
        g.drawRect (area, getBorderWidth());
    }
}
} // namespace agui
