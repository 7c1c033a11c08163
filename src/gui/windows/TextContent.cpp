/*
 * Builds and paints a dialog's text over an optional background: the title first, then the message
 * line by line. One text image is reused for every line, so its text is set just before each draw.
 */
#include "gui/windows/TextContent.h"

namespace agui
{
DialogWindow::TextContent::TextContent (const juce::String& titleText, const juce::String& message,
                                        ITagPtr backgroundTag)
    : Content (titleText),
      title (titleText),
      lines (juce::StringArray::fromTokens (message, "\n", {})),
      background (std::move (backgroundTag))
{
    attachStyleITag (background);
    listenToITag (background);
    textImage.setColour (juce::Colours::white);
    setWantsKeyboardFocus (true);
}

void DialogWindow::TextContent::paint (juce::Graphics& g)
{
    constexpr int margin = 20, textHeight = 20, firstLineY = 50, linePitch = 24;

    const auto drawLine = [&] (const juce::String& text, int y)
    {
        textImage.setText (text);
        textImage.drawInRect (g, { margin, y, getWidth() - 2 * margin, textHeight });
    };

    // Painted first, or it would cover the text.
    if (background != nullptr)
        background->paintInRect (g, getLocalBounds());

    drawLine (title, margin);

    // Lines start at 50, 74 and 98; an empty one still takes its 24 units.
    for (int i = 0; i < lines.size(); ++i)
        drawLine (lines[i], firstLineY + linePitch * i);
}
} // namespace agui
