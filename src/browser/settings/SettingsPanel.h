#pragma once

#include "skin/dialogs/DialogTitleWindow.h"

class MvlProcessor;

/** The body of the settings dialog: four tabbed pages above the factory resets. Its owner keeps it between showings,
    and it follows the settings all that time. Message thread only. */
class SettingsPanel : public DialogTitleWindow::Content
{
public:
    enum Page
    {
        behaviorPage = 0,
        guiPage = 1,
        themesPage = 2,
        fileBrowserPage = 3,
        numPages
    };

    explicit SettingsPanel (MvlProcessor& processor);
    ~SettingsPanel() override;

    /** Opens the dialog on its first page, and returns at once. The callback may be empty. */
    void show (juce::Component* parent, agui::DialogWindow::ResultCallback onClosed);
    void showFileBrowserPage() { selectPage (fileBrowserPage); }

    /** An index that is no page hides them all. */
    void selectPage (int index);

    void resized() override;

private:
    struct Guts;

    void confirmThen (const juce::String& title, const juce::String& question, void (SettingsPanel::*action)());
    void resetDefaultState();
    void resetSettings();

    const std::unique_ptr<Guts> guts;
};
