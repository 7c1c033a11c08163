#pragma once

#include "gui/menus/PopUpMenu.h"
#include "skin/dialogs/FileChoosers.h"

class MvlProcessor;

/** The top bar's menu of presets, settings and help, with the choosers and questions that its items lead to. */
class FileMenu
{
public:
    /** The menu and its dialogs belong to `topBar`, and close with it. */
    FileMenu (MvlProcessor& processorToEdit, juce::Component& topBar, std::function<void()> onAbout);

    /** Opens the menu below a button, or closes it. */
    void toggleFileMenu (const juce::Component& button);

private:
    enum Item
    {
        load = 1,
        save = 2,
        initialize = 3,
        saveAsDefault = 4,
        settings = 5,
        onlineManual = 6,
        about = 7
    };

    void buildFileMenu();
    void onFileMenu (int id);
    void confirm (const juce::String& title, const juce::String& question, std::function<void()> action);

    /** A file that is no preset, or whose image is damaged, changes nothing; the user is told, in a box of ours. */
    void onLoadFileChosen (const juce::File& preset);

    /** The chooser has given the file the presets' extension. A failure is told in a warning box. */
    void onSaveFileChosen (const juce::File& preset);

    /** Loads the user's default preset, or else the factory state. */
    void onInitializeConfirmed();

    /** Makes the state the one that "Initialize" loads. */
    void onSaveAsDefaultConfirmed();

    MvlProcessor& processor;
    juce::Component& owner;
    const std::function<void()> showAbout;

    OpenChooser loadChooser { "Please select a Marnivault preset you want to load...", "*.mvl" };
    TitledSaveChooser saveChooser { "Please select a path to save the Marnivault preset...", ".mvl",
                                    agui::SaveChooser::OtherExtension::replace };
    agui::PopUpMenu menu;
};
