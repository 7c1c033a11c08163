/*
 * Narrows the shared name dialog to file names by giving its field another input filter.
 */
#include "skin/dialogs/FilenameEditDialogWindow.h"

struct FilenameEditDialogWindow::FileNameFilter : juce::TextEditor::LengthAndCharacterRestriction
{
    FileNameFilter() : LengthAndCharacterRestriction (maxNameLength, {}) {}

    juce::String filterNewText (juce::TextEditor& field, const juce::String& typed) override
    {
        // Separators go before the length is checked, so they use up none of the 30 characters: a
        // pasted "a/b" enters as "ab".
        return LengthAndCharacterRestriction::filterNewText (field, typed.removeCharacters ("/\\"));
    }
};

FilenameEditDialogWindow::FilenameEditDialogWindow() : NameEditDialog ("FilenameEditDialogWindow", 30, 250)
{
    // Replaces the filter that the base class set for the length, which is why FileNameFilter
    // limits it again. The editor deletes the filter.
    editor.setInputFilter (std::make_unique<FileNameFilter>().release(), true);
    setSize (400, 150);
}

void FilenameEditDialogWindow::show (const juce::String& title, const juce::String& fileName, juce::Component* parent,
                                     agui::DialogWindow::ResultCallback onResult)
{
    showWithName (title, fileName, parent, std::move (onResult));
    // The field has to be on screen before it can take the focus, so this follows the showing.
    editor.selectAll();
    editor.grabKeyboardFocus();
}
