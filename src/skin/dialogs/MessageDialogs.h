#pragma once

#include "gui/windows/DialogButtons.h"
#include "skin/dialogs/DialogTitleWindow.h"

/** A message above a row of buttons, each of which ends the dialog with its result. Space and Return give 1. */
class DialogTitleWindow::TextContent : public DialogTitleWindow::Content
{
public:
    /** Lines are not wrapped, and have 80 pixels less room than the body is wide. */
    TextContent (const juce::String& title, const juce::String& message);

    /** Adds the button at the right end. It keeps its size. */
    agui::Button_V2* addButton (std::unique_ptr<agui::Button_V2> button, int result)
    {
        return buttons.add (std::move (button), result);
    }

    /** A button of 50 x 25 in the toolkit's look. */
    agui::Button_V2* addTextButton (const juce::String& text, int result);

    const juce::StringArray& getLines() const noexcept { return lines; }

    void paint (juce::Graphics& g) override;
    void resized() override { buttons.layOut(); }
    bool keyPressed (const juce::KeyPress& key) override { return buttons.keyPressed (key); }

private:
    const juce::StringArray lines;
    FreeTypeTextImage textImage;
    agui::DialogButtons buttons { *this };
};

// The common dialogs. They widen for a line of more than 360 pixels.
// "OK" and "Yes" give 1, every other way out gives 0.

/** The callback, if any, runs once the message is closed, whichever way. */
void showMessageDialog (const juce::String& title, const juce::String& message, juce::Component* owner,
                        agui::DialogWindow::ResultCallback onClosed = {});

void showOkCancelDialog (const juce::String& title, const juce::String& message, juce::Component* owner,
                         agui::DialogWindow::ResultCallback onResult);

void showYesNoDialog (const juce::String& title, const juce::String& message, juce::Component* owner,
                      agui::DialogWindow::ResultCallback onResult);
