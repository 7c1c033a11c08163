/*
 * Keeps one text image up to date and notifies when its text changes or its colour is set after
 * construction.
 */
#include "gui/layers/TextITag.h"

namespace agui
{
TextITag::TextITag (const juce::String& text, juce::Colour colour, TextJustification justification) : ITag (Type::text)
{
    textImage.setText (text);
    textImage.setColour (colour);
    textImage.setJustification (justification);
}

void TextITag::setText (const juce::String& text)
{
    // Equal text is dropped here, without a notification.
    if (text == textImage.getText())
        return;

    textImage.setText (text);
    notify();
}

void TextITag::setTextColour (juce::Colour colour)
{
    textImage.setColour (colour);
    notify();
}
} // namespace agui
