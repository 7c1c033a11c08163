/*
 * Fits a file name to the label's width by measuring rendered text. A new name and a new size both
 * end in fitText(), which sets the shown text and, when that differs from the name, the tooltip.
 */
#include "editor/slots/FileNameLabel.h"

#include "gui/text/Fonts.h"

#include <numeric>
#include <utility>

namespace
{
constexpr int fontSize = 11;

int widthOf (const juce::String& text)
{
    FreeTypeTextImage line (agui::Fonts::getMediumFont(), fontSize, 0);
    line.setText (text);
    return line.getImage().getWidth();
}

juce::String shortenToFit (const juce::String& text, int width)
{
    if (widthOf (text) <= width)
        return text;

    const auto shortened = [&] (int length) { return text.substring (0, length).trimEnd() + "..."; };
    int fitting = 0;

    // The whole text is already known to be too wide, so `tooLong` starts at its length; a length
    // of 8 is probed at 4 first. `fitting` starts at 0 unmeasured, so a very narrow label still
    // shows the dots.
    for (int tooLong = text.length(); tooLong - fitting > 1;)
    {
        const int middle = std::midpoint (fitting, tooLong);
        (widthOf (shortened (middle)) <= width ? fitting : tooLong) = middle;
    }

    return shortened (fitting);
}
} // namespace

FileNameLabel::FileNameLabel()
{
    setFont (agui::Fonts::getMediumFont(), fontSize, agui::Fonts::getDefaultFontYOffset());
}

void FileNameLabel::setFileName (const juce::String& name)
{
    if (std::exchange (fileName, name) != name)
        fitText();
}

void FileNameLabel::resized()
{
    FreeTypeLabel::resized();
    setTextArea (getLocalBounds().reduced (margin, 0));
    fitText();
}

void FileNameLabel::fitText()
{
    setText (shortenToFit (fileName, std::max (0, getWidth() - 2 * margin)));
    setTooltip (getText() != fileName ? fileName : juce::String());
}
