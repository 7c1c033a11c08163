/*
 * Builds the message dialogs from one body type: the three public functions differ only in the
 * answers they pass to showTextDialog(). That measures the lines, sizes the body to them and hands
 * it to a titled frame, which owns it. The body paints the lines itself and leaves buttons and
 * keys to its DialogButtons.
 */
#include "skin/dialogs/MessageDialogs.h"

#include "skin/PushButton.h"

namespace
{
using agui::DialogWindow;

constexpr int shortButtonWidth = 50;

struct Answer
{
    const char* caption;
    int width, result;
};

constexpr Answer ok { "OK", shortButtonWidth, DialogWindow::resultOk };
constexpr Answer cancel { "Cancel", 70, DialogWindow::resultCancel };
constexpr Answer yes { "Yes", shortButtonWidth, DialogWindow::resultOk };
constexpr Answer no { "No", shortButtonWidth, DialogWindow::resultCancel };

// Measures with the font that a new FreeTypeTextImage has, as paint() does. A font set in one
// place must be set in the other, or the width no longer suits the lines. No lines give 0.
int widthOfLongest (const juce::StringArray& lines)
{
    FreeTypeTextImage text;
    int width = 0;

    for (const auto& line : lines)
    {
        text.setText (line);
        width = std::max (width, text.getImage().getWidth());
    }

    return width;
}

void showTextDialog (const juce::String& title, const juce::String& message, std::initializer_list<Answer> answers,
                     juce::Component* owner, DialogWindow::ResultCallback onResult)
{
    constexpr int minimumWidth = 440, sideMargins = 80, heightWithoutText = 110, heightPerLine = 20;

    auto body = std::make_unique<DialogTitleWindow::TextContent> (title, message);

    // Each button is added at the right end, so the answers stand in the order of the list.
    for (const auto& answer : answers)
        body->addButton (std::make_unique<PushButton> (answer.caption, answer.width), answer.result);

    // A longest line of 300 pixels gives max (440, 380) = 440, one of 500 gives 580.
    const auto width = std::max (minimumWidth, widthOfLongest (body->getLines()) + sideMargins);
    // An empty message has no lines but gets room for one, a height of 130. Three lines give 170.
    body->setSize (width, heightWithoutText + heightPerLine * std::max (1, body->getLines().size()));
    showTitledDialog (title, body.release(), owner, std::move (onResult), true, true);
}
} // namespace

DialogTitleWindow::TextContent::TextContent (const juce::String& title, const juce::String& message)
    : Content (title), lines (juce::StringArray::fromLines (message))
{
    setColour (messageTextColourId, juce::Colours::white);
    // Lets the body itself take the focus, so that keyPressed() can get Space and Return.
    setWantsKeyboardFocus (true);
}

agui::Button_V2* DialogTitleWindow::TextContent::addTextButton (const juce::String& text, int result)
{
    auto button = std::make_unique<agui::ITagButton> (text);
    // The button keeps the size it comes with, so that has to be set before it is added.
    button->setSize (shortButtonWidth, PushButton::standardHeight);
    return addButton (std::move (button), result);
}

void DialogTitleWindow::TextContent::paint (juce::Graphics& g)
{
    // The margins of 40 on both sides are the 80 that showTextDialog() adds to the longest line;
    // change them together.
    constexpr int sideMargin = 40, linePitch = 24, lineHeight = 20;

    textImage.setColour (findColour (messageTextColourId));

    for (int i = 0; i < lines.size(); ++i)
    {
        textImage.setText (lines[i]);
        // Counting from i + 1 leaves one pitch free above the text: the lines start at 24, 48, 72.
        textImage.drawInRect (g, { sideMargin, linePitch * (i + 1), getWidth() - 2 * sideMargin, lineHeight });
    }
}

void showMessageDialog (const juce::String& title, const juce::String& message, juce::Component* owner,
                        DialogWindow::ResultCallback onClosed)
{
    showTextDialog (title, message, { ok }, owner, std::move (onClosed));
}

void showOkCancelDialog (const juce::String& title, const juce::String& message, juce::Component* owner,
                         DialogWindow::ResultCallback onResult)
{
    showTextDialog (title, message, { ok, cancel }, owner, std::move (onResult));
}

void showYesNoDialog (const juce::String& title, const juce::String& message, juce::Component* owner,
                      DialogWindow::ResultCallback onResult)
{
    showTextDialog (title, message, { yes, no }, owner, std::move (onResult));
}
