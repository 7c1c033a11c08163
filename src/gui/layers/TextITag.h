#pragma once

#include "gui/style/ITag.h"
#include "gui/text/FreeTypeTextImage.h"

namespace agui
{
/** One line of text, in the font that is the default when the layer is made. */
class TextITag : public ITag
{
public:
    explicit TextITag (const juce::String& text = {}, juce::Colour colour = juce::Colours::black,
                       TextJustification justification = TextJustification::centred);

    void setText (const juce::String& text);

    /** Always notifies. */
    void setTextColour (juce::Colour colour);

    /** For the font, size, offset and justification. Changes made here do not notify. */
    FreeTypeTextImage& getTextImage() noexcept { return textImage; }

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override { textImage.draw (g, area); }

private:
    FreeTypeTextImage textImage;
};
} // namespace agui
