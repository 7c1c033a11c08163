/*
 * Asks for files and folders through dialogs that run on after the call, and reads a folder path
 * kept in a text file.
 */
#include "skin/dialogs/FileChoosers.h"

#include "core/files/AppData.h"
#include "gui/windows/FileDialogs.h"
#include "skin/dialogs/MessageDialogs.h"

void OpenChooser::launch (const juce::File& start, std::function<void (const juce::File&)> onChosen)
{
    using Browser = juce::FileBrowserComponent;
    const bool wantsFolder = kind == Kind::folder;

    // Kept in a member because the dialog outlasts this call. Assigning a new chooser destroys the
    // previous one.
    chooser = std::make_unique<juce::FileChooser> (title, start, patterns);
    agui::launchFileChooser (
        *chooser, Browser::openMode | (wantsFolder ? Browser::canSelectDirectories : Browser::canSelectFiles),
        [onChosen, wantsFolder] (const juce::FileChooser& finished)
        {
            // Backing out yields an empty File, which passes neither test.
            if (const auto file = finished.getResult(); wantsFolder ? file.isDirectory() : file.existsAsFile())
                onChosen (file);
        });
}

TitledSaveChooser::TitledSaveChooser (juce::String dialogTitle, juce::String fileExtension, OtherExtension rule)
    : SaveChooser (std::move (dialogTitle), std::move (fileExtension), rule)
{
    confirm = showOkCancelDialog;
}

juce::File readRememberedFolder (const juce::String& textFileName, const juce::File& fallback)
{
    const auto path =
        basekit::readAppDataTextFile (basekit::marnivaultProductNumber, textFileName, fallback.getFullPathName())
            .toJuceString();

    // Checked first, as juce::File expects an absolute path. An empty text is not absolute and
    // gives the fallback too.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : fallback;
}
