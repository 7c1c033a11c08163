/*
 * Declares a dialog content that shows a title and message and leaves its buttons to a helper,
 * which receives added buttons, layout requests and key presses.
 */
#pragma once

#include "gui/text/FreeTypeTextImage.h"
#include "gui/windows/DialogButtons.h"
#include "gui/windows/DialogWindow.h"

namespace agui
{
class DialogWindow::TextContent : public DialogWindow::Content
{
public:
    /** The message is split into lines at "\n". The background may be null. */
    TextContent (const juce::String& titleText, const juce::String& message, ITagPtr backgroundTag);

    Button_V2* addButton (std::unique_ptr<Button_V2> button, int result)
    {
        return buttons.add (std::move (button), result);
    }

    void paint (juce::Graphics& g) override;
    void resized() override { buttons.layOut(); }
    bool keyPressed (const juce::KeyPress& key) override { return buttons.keyPressed (key); }

private:
    juce::String title;
    juce::StringArray lines;
    ITagPtr background;
    FreeTypeTextImage textImage;
    // Declared last, so it is destroyed before the other members while the content it refers to
    // still stands.
    DialogButtons buttons { *this };
};
} // namespace agui
