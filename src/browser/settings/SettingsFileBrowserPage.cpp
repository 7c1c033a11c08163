/*
 * Turns clicks into changes of the shared folder list, and redraws from that list. No handler
 * touches the rows itself: it adds, removes or replaces a path, and the listener callbacks then
 * lead to `rebuildRows`. Scans are asked of the cache separately, for one new folder or for all of
 * them.
 */
#include "browser/settings/SettingsFileBrowserPage.h"

#include "gui/components/Callbacks.h"
#include "skin/dialogs/MessageDialogs.h"

SettingsFileBrowserPage::SettingsFileBrowserPage()
{
    addButton.onClick = [this] { chooser.launch ({}, [this] (const juce::File& folder) { addFolder (folder); }); };
    rescanButton.onClick = [this] { cache->scanWithProgress (folders->getPaths()); };

    viewport.setViewedComponent (&rowContainer, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff1b1b1d));

    addAndMakeVisible (addButton);
    addAndMakeVisible (rescanButton);
    addAndMakeVisible (viewport);
    folders->addListener (this);
}

SettingsFileBrowserPage::~SettingsFileBrowserPage()
{
    folders->removeListener (this);
}

void SettingsFileBrowserPage::rebuildRows()
{
    if (!isVisible())
        return;

    rows.clear();

    for (const auto& path : folders->getPaths())
    {
        // `path` is copied into both callbacks, since the loop's reference does not outlast this
        // pass.
        auto& row = *rows.add (std::make_unique<FilesBrowserPathItem> (path));
        row.warningButton.onClick = [this, path] { offerToRespecify (path); };

        // Later, since the removal destroys the row.
        row.removeButton.onClick = [this, path] { post ([this, path] { folders->removePath (path); }); };
        rowContainer.addAndMakeVisible (row);
    }

    // The number of rows may have changed while the page's size has not, so the layout is run by
    // hand.
    resized();
}

void SettingsFileBrowserPage::resized()
{
    constexpr int margin = 10, listTop = 50, rowHeight = 25, scrollBarRoom = 20;

    addButton.setTopLeftPosition (margin, margin);
    rescanButton.setTopLeftPosition (addButton.getRight() + margin, margin);
    viewport.setBounds (getLocalBounds().withTrimmedTop (listTop));
    // The height follows the rows, so 8 of them make 200 to scroll through. The width leaves room
    // for the vertical scroll bar.
    rowContainer.setSize (getWidth() - scrollBarRoom, rowHeight * rows.size());

    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, rowHeight * i, getWidth(), rowHeight);
}

void SettingsFileBrowserPage::addFolder (const juce::File& folder)
{
    folders->addPath (folder.getFullPathName());
    cache->scanWithProgress (folder.getFullPathName());
}

void SettingsFileBrowserPage::offerToRespecify (const juce::String& missingPath)
{
    // Holds a copy of the path, because the string passed in belongs to a row's callback and goes
    // with that row if the list is rebuilt before a folder is chosen.
    const auto replace = [this, missingPath] (const juce::File& folder)
    { folders->replacePath (missingPath, folder.getFullPathName()); };

    const auto onResult = [this, replace] (int result)
    {
        if (result == agui::DialogWindow::resultOk)
            chooser.launch ({}, replace);
    };

    showYesNoDialog ("Missing Path", "This path does not exist. Do you want to re-specify?", this,
                     agui::whileAlive (*this, onResult));
}
