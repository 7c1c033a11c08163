/*
 * Shows the file menu below its button and carries out the chosen item. onFileMenu sends each id
 * on: loading and saving go through a chooser, initializing and saving the default through a
 * confirmation, and the rest open a window or a page. Initialize and Save as Default work on the
 * same default preset file, and use the same load and save methods as the choosers do.
 */
#include "editor/topbar/FileMenu.h"

#include "editor/MvlUI.h"
#include "editor/root/WebPages.h"
#include "editor/topbar/PresetFiles.h"
#include "gui/components/Callbacks.h"
#include "processor/MvlController.h"
#include "skin/SkinResources.h"
#include "skin/dialogs/MessageDialogs.h"

namespace
{
/** A chooser takes a folder that does not exist for a file's name, and would open in the one above it. */
juce::File ensurePresetFolder()
{
    auto folder = MvlProcessor::getPresetFolder();
    folder.createDirectory();
    return folder;
}
} // namespace

FileMenu::FileMenu (MvlProcessor& processorToEdit, juce::Component& topBar, std::function<void()> onAbout)
    : processor (processorToEdit), owner (topBar), showAbout (std::move (onAbout))
{
    buildFileMenu();
}

void FileMenu::buildFileMenu()
{
    auto& style = menu.getModel();
    style.textColour = SkinResources::lightTextColour();
    style.disabledTextColour = SkinResources::greyTextColour();
    style.dimNormal = style.dimHighlighted = 0.0f;
    style.itemWidth = 150;

    menu.addItem (load, "Load");
    menu.addItem (save, "Save");
    menu.addItem (initialize, "Initialize");
    menu.addItem (saveAsDefault, "Save as Default");
    menu.addSeparator();
    menu.addItem (settings, "Settings");
    menu.addItem (onlineManual, "Online Manual");
    menu.addItem (about, "About");
    menu.onItemSelected = [this] (int id) { onFileMenu (id); };
}

void FileMenu::toggleFileMenu (const juce::Component& button)
{
    // A second click on the button closes the menu instead of opening it again.
    if (menu.isShowing())
        menu.dismissMenu (true);
    else
        menu.showAt (button.getScreenBounds().getBottomLeft(), false, false, &owner);
}

void FileMenu::onFileMenu (int id)
{
    switch (id)
    {
        case load:
            return loadChooser.launch (ensurePresetFolder(),
                                       [this] (const juce::File& file) { onLoadFileChosen (file); });
        case save:
            return saveChooser.launch (ensurePresetFolder(), owner.getParentComponent(),
                                       [this] (const juce::File& file) { onSaveFileChosen (file); });
        case initialize:
            return confirm ("Initialize", "Are you sure you want to initialize to default state?",
                            [this] { onInitializeConfirmed(); });
        case saveAsDefault:
            return confirm ("Save as Default", "Are you sure you want to save current state as default?",
                            [this] { onSaveAsDefaultConfirmed(); });
        case settings:
            // When no editor is found around the top bar, the item does nothing.
            if (auto* editor = findParentMvlUI (&owner))
                editor->showSettings();
            return;
        case onlineManual: return openOnlineManual();
        // About has no case of its own and lands here, so a new item without a case would open it
        // too.
        default: return showAbout();
    }
}

void FileMenu::confirm (const juce::String& title, const juce::String& question, std::function<void()> action)
{
    const auto onAnswer = [action = std::move (action)] (int result)
    {
        if (result == agui::DialogWindow::resultOk)
            action();
    };

    // The actions use this menu, and an answer may come after the top bar has gone, so the
    // callback is tied to the owner's life.
    showOkCancelDialog (title, question, owner.getParentComponent(), agui::whileAlive (owner, onAnswer));
}

void FileMenu::onInitializeConfirmed()
{
    // A default saved by the user comes first; without one, the controller's factory state is
    // used.
    if (const auto preset = MvlProcessor::getDefaultPresetFile(); preset.existsAsFile())
        onLoadFileChosen (preset);
    else
        processor.getController().resetToFactoryDefault (true);
}

void FileMenu::onSaveAsDefaultConfirmed()
{
    // There is no chooser, as the path is fixed. Initialize looks for this same file, so saving it
    // changes what that item restores.
    onSaveFileChosen (MvlProcessor::getDefaultPresetFile());
}

void FileMenu::onLoadFileChosen (const juce::File& preset)
{
    if (!processor.loadPresetFile (preset, true))
        showMessageDialog ("Preset Loading Failure",
                           "The file \"" + preset.getFullPathName()
                               + "\"\ncould not be read as a Marnivault preset. Nothing has been changed.",
                           owner.getParentComponent());
}

void FileMenu::onSaveFileChosen (const juce::File& preset)
{
    savePresetOrWarn (processor, preset);
}
