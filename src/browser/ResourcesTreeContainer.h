#pragma once

#include "app/viewmodels/MvlTagsViewModel.h"
#include "browser/search/ResourcesTreeSearchBox.h"
#include "browser/search/ResourcesTreeSerachView.h"
#include "browser/tree/ResourcesTreeView.h"
#include "skin/dialogs/FilenameEditDialogWindow.h"

class MvlProcessor;

/** The IR browser: a search box above the folder tree or, while there is text or a selected tag, the search results.

    It also renames and deletes files for the rows. That goes by path, since a row may vanish while a dialog is open.
    Message thread only.
*/
class ResourcesTreeContainer : public agui::BaseComponent, private MvlTagsViewModel::Listener
{
public:
    explicit ResourcesTreeContainer (MvlProcessor& processor);

    /** Asks until the file has a new name or the user gives up. Its tags, favourite mark, rows and place in the search
        cache follow. An empty `initialName` offers the present one. A name that starts with a dot is refused, since
        it would hide the file from the browser. */
    void showRenameDialog (const juce::File& file, const juce::String& initialName);

    /** Asks, and moves the file to the trash. If that fails, the user is told and nothing changes. */
    void showDeleteDialog (const juce::File& file);

    void resized() override;

private:
    void selectionChanged (int) override;
    void updateVisibleView();

    void rename (const juce::File& file, const juce::String& newName);
    void followRename (const juce::File& oldFile, const juce::File& newFile);
    void moveToTrash (const juce::File& file);

    MvlTagsViewModel& tags;
    MvlTreeViewModel& treeModel;
    MvlResTreeManager::User folders;
    MvlResTreeCache::User cache;

    ResourcesTreeSearchBox searchBox;
    ResourcesTreeView tree { treeModel };
    ResourcesTreeSerachView searchView;
    ResourcesTreeSearchBox::Well panel;
    FilenameEditDialogWindow renameDialog;
};
