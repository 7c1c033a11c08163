#pragma once

#include "skin/dialogs/NameEditDialog.h"

/** Asks for a new name for a file. Path separators cannot be entered, so the file stays in its folder. */
class FilenameEditDialogWindow : public NameEditDialog
{
public:
    FilenameEditDialogWindow();

    /** Opens with the whole name selected. */
    void show (const juce::String& title, const juce::String& fileName, juce::Component* parent,
               agui::DialogWindow::ResultCallback onResult);

private:
    struct FileNameFilter;
};
