/*
 * Shows the folder tree or the search results, depending on whether there is a query, and carries
 * out the renames and deletions that the rows of both ask for. A request opens a dialog, and its
 * result handler does the work on the disk. Only when that succeeds are the rows, the tags, the
 * favourites and the search cache brought into line. A rename that fails leads back to its dialog.
 */
#include "browser/ResourcesTreeContainer.h"

#include "browser/DialogOwner.h"
#include "gui/components/Callbacks.h"
#include "platform/Desktop.h"
#include "processor/MvlProcessor.h"
#include "skin/dialogs/MessageDialogs.h"

ResourcesTreeContainer::ResourcesTreeContainer (MvlProcessor& processor)
    : tags (processor.getViewModel().getTagsViewModel()), treeModel (processor.getViewModel().getTreeViewModel())
{
    tags.addListener (this);

    searchBox.onSearchTextChanged = [this] (const juce::String& text)
    {
        // The text goes in first, because updateVisibleView asks the search view whether it has a
        // query.
        searchView.setSearchText (text);
        updateVisibleView();
    };

    tree.onRenameRequested =
        searchView.onRenameRequested = [this] (const juce::File& file) { showRenameDialog (file, {}); };
    tree.onDeleteRequested =
        searchView.onDeleteRequested = [this] (const juce::File& file) { showDeleteDialog (file); };

    // The panel takes the focus that would otherwise fall to the search field.
    panel.setWantsKeyboardFocus (true);
    panel.setExplicitFocusOrder (1);

    addAndMakeVisible (searchBox);
    addAndMakeVisible (panel);
    // Both views start hidden, and the call to selectionChanged below shows the one that is due.
    addChildComponent (tree);
    addChildComponent (searchView);
    // The selection lives in the processor's view model, so tags may already be selected when the
    // browser is built. The id is ignored. The class is named because a virtual call from a
    // constructor wouldn't reach a derived class anyway.
    ResourcesTreeContainer::selectionChanged (MvlTagsManager::noTag);
}

void ResourcesTreeContainer::resized()
{
    constexpr int searchBoxHeight = 25, gap = 4, viewInset = 4;

    auto area = getLocalBounds();
    searchBox.setBounds (area.removeFromTop (searchBoxHeight));
    area.removeFromTop (gap);

    panel.setBounds (area);
    tree.setBounds (area.reduced (viewInset));
    // The two views can share their bounds, since only one is visible at a time.
    searchView.setBounds (tree.getBounds());
}

void ResourcesTreeContainer::selectionChanged (int)
{
    searchView.setSelectedTags (tags.getSelectedTags());
    updateVisibleView();
}

void ResourcesTreeContainer::updateVisibleView()
{
    // Both lines ask the same question, so exactly one view is visible after each call.
    tree.setVisible (!searchView.hasQuery());
    searchView.setVisible (searchView.hasQuery());
}

//==============================================================================
// Renaming

void ResourcesTreeContainer::showRenameDialog (const juce::File& file, const juce::String& initialName)
{
    // The file is captured by value, as the reference may belong to a row that is gone when the
    // dialog closes.
    const auto onResult = [this, file] (int result)
    {
        if (result == agui::DialogWindow::resultOk)
            rename (file, juce::String (renameDialog.getName()));
    };

    renameDialog.show ("Edit Filename", initialName.isEmpty() ? file.getFileNameWithoutExtension() : initialName,
                       dialogOwnerFor (*this), agui::whileAlive (*this, onResult));
}

void ResourcesTreeContainer::rename (const juce::File& file, const juce::String& newName)
{
    // This is the function that renameFile uses itself, so the target here is the path that the
    // file gets.
    const auto target = MvlTreeViewModel::renamedFile (file, newName);

    // A name that starts with a dot hides the file, and no folder of the browser would list it again.
    const bool wouldHide = newName.startsWithChar ('.');

    // The test for the dot comes first, so that a refused name never reaches the disk.
    if (!wouldHide && treeModel.renameFile (file, newName))
        return followRename (file, target);

    // The refused name is offered again for correction. If it was empty, the dialog falls back to
    // the file's present name. The message is shown after the dialog that it explains.
    showRenameDialog (file, newName);
    showMessageDialog (!wouldHide && target.exists() ? "Filename Exists" : "Rename Failed",
                       "A file with the same name already exists in this folder.\nPlease try a different name.",
                       dialogOwnerFor (*this));
}

void ResourcesTreeContainer::followRename (const juce::File& oldFile, const juce::File& newFile)
{
    // Copies: the files may belong to tree items that the change removes.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const auto oldPath = oldFile.getFullPathName(), newPath = newFile.getFullPathName();
    // Read before any row changes, like the two paths above.
    const auto folder = oldFile.getParentDirectory().getFullPathName();

    // The rows go first, so that "Favorites" finds its own under the new name and keeps it.
    tree.fileRenamed (oldFile, newFile);
    searchView.fileRenamed (oldFile, newFile);
    folders->replaceFavoritePath (oldPath, newPath);

    // The tags are read before they are cleared, since clearing the old path would lose them. A
    // file without tags leaves that part of the store untouched.
    if (const auto carried = folders->getTagsOfPath (oldPath); !carried.isEmpty())
    {
        folders->clearTagsOfPath (oldPath);
        folders->addTagsToPath (newPath, carried);
    }

    // One folder serves both calls, because a rename never leaves the folder.
    cache->removeFiles (folder, { oldPath });
    cache->addFiles (folder, { newPath });
}

//==============================================================================
// Deleting

void ResourcesTreeContainer::showDeleteDialog (const juce::File& file)
{
    const auto onResult = [this, file] (int result)
    {
        if (result == agui::DialogWindow::resultOk)
            moveToTrash (file);
    };

    showYesNoDialog ("Delete File",
                     "Are you sure you want to move this IR file to Recycle Bin?\nThis operation cannot be reversed.",
                     dialogOwnerFor (*this), agui::whileAlive (*this, onResult));
}

void ResourcesTreeContainer::moveToTrash (const juce::File& file)
{
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the file may belong to an item that goes
    const auto path = file.getFullPathName();

    // Returning here keeps tags, favourites, cache and rows as they were, since the file is still
    // in its place.
    if (!platform::moveToTrash (path.toStdString()))
        return showMessageDialog ("Delete Failed", "The file could not be moved to Recycle Bin.",
                                  dialogOwnerFor (*this));

    folders->clearTagsOfPath (path);
    folders->removeFavoritePath (path, true);
    cache->removeFiles (file.getParentDirectory().getFullPathName(), { path });
    // The rows go last here, unlike in followRename, where they must take on a new name before the
    // favourites change.
    tree.fileDeleted (file);
    searchView.fileDeleted (file);
}
