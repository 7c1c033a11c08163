#pragma once

#include "gui/labels/FreeTypeLabel.h"
#include "skin/PushButton.h"
#include "skin/dialogs/DialogTitleWindow.h"

/** What the dialogs that ask for a name share: a field, "OK" and "Cancel". An empty name cannot be confirmed.

    The user of such a dialog keeps it, shows it as often as needed and reads the name in its callback.
*/
class NameEditDialog : public DialogTitleWindow::Content
{
public:
    /** What has been entered, without white space at its ends. */
    const juce::String& getName() const noexcept { return name; }

    void resized() override;

protected:
    static constexpr int maxNameLength = 30;
    static constexpr int rowHeight = 30, fieldX = 100;

    NameEditDialog (const juce::String& componentName, int fieldY, int fieldWidth);

    /** Puts a caption before the row at `y`. */
    void addCaption (agui::FreeTypeLabel& caption, const juce::String& text, int y);

    void showWithName (const juce::String& title, const juce::String& initialName, juce::Component* parent,
                       agui::DialogWindow::ResultCallback onResult);

    juce::TextEditor editor;

private:
    static constexpr int buttonWidth = 60;

    void readName() { name = editor.getText().trim(); }
    void confirm();
    void cancel() { DialogTitleWindow::closeEnclosingDialog (this, agui::DialogWindow::resultCancel); }

    juce::String name;
    agui::FreeTypeLabel nameCaption;
    PushButton okButton { "OK", buttonWidth }, cancelButton { "Cancel", buttonWidth };
};
