#pragma once

#include "gui/layers/FilledITag.h"

namespace agui
{
/** A layer of one colour. */
class ColorITag : public FilledITag
{
public:
    explicit ColorITag (juce::Colour fillColour = {}, FillStyle style = FillStyle::rounded)
        : FilledITag (style), colour (fillColour)
    {}
    explicit ColorITag (juce::uint32 argb, FillStyle style = FillStyle::rounded)
        : ColorITag (juce::Colour (argb), style)
    {}

    juce::Colour getColour() const noexcept { return colour; }
    void setColour (juce::Colour newColour) { setAndNotify (colour, newColour); }
    void setColour (juce::uint32 argb) { setColour (juce::Colour (argb)); }

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override
    {
        // The fill ends under the border, so that its anti-aliased edge does not show outside.
        g.setColour (colour);
        fillShape (g, area, getBorderWidth() / 3.0f);
    }

private:
    juce::Colour colour;
};
} // namespace agui
