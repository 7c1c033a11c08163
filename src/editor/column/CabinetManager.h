#pragma once

#include "browser/ResourcesTreeContainer.h"
#include "browser/tags/TagsWidget.h"

/** The editor's left column: the tag chips and the IR browser, below a button that leads to the list of IR folders.
    A second button warns while one of those is missing. Message thread only. */
class CabinetManager : public juce::Component, private MvlResTreeManager::Listener
{
public:
    explicit CabinetManager (MvlProcessor& processor);
    ~CabinetManager() override;

    /** Opens the editor's settings dialog on its "File Browser" page. */
    void openFileBrowserSettings();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void missingFoldersChanged() override { warningButton.setVisible (folders->hasMissingFolder()); }
    void addButton (agui::ITagButton& button, const juce::String& title, const agui::ITagPtr& icon);

    MvlResTreeManager::User folders;
    const agui::ITagPtr background;
    agui::ITagButton settingsButton, warningButton;
    TagsWidget tags;
    ResourcesTreeContainer browser;
};
