#include "gui/layers/FilledITag.h"

namespace agui
{
void FilledITag::fillShape (juce::Graphics& g, juce::Rectangle<float> area, float roundedInset) const
{
    if (fillStyle == FillStyle::rounded)
        g.fillPath (getCornerRadii().createPath (area.reduced (roundedInset)));
    else if (fillStyle == FillStyle::rectangle)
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
