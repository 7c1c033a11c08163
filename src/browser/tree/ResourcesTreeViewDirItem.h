#pragma once

#include "browser/tree/FolderListing.h"
#include "browser/tree/ResourcesTreeViewItem.h"

#include <optional>

/** The row of a file or folder; its unique name is its full path. An open folder follows its listing, and passes what
    it finds on to the search cache. */
class ResourcesTreeViewDirItem : public ResourcesTreeViewItem, private juce::ChangeListener
{
public:
    enum MenuEntry
    {
        tagsEntry = -1,
        removeAllTagsEntry = 10,
        favouriteEntry = 11,
        renameEntry = 12,
        deleteEntry = 13,
        revealEntry = 14,
        firstTagEntry = 800 ///< plus the tag's id
    };

    /** Without a scanner, a folder stays empty. */
    ResourcesTreeViewDirItem (const FolderListing::Entry& entry, std::optional<FolderListing::Scanner> folderScanner);

    /** Asks the disk whether the path is a folder. A root folder is one even while it is missing: it offers what a
        folder offers, though it can't be opened. */
    ResourcesTreeViewDirItem (const juce::String& path, FolderListing::Scanner folderScanner,
                              bool isRootFolder = false);

    const juce::File& getFile() const noexcept { return file; }

    /** Follows a file that has got a new name on the disk. */
    void onRenamed (const juce::File& newFile);

    /** Brings the children in line with the listing, unless that is still loading. */
    void refreshChildren();

    juce::String getDragPath() const override { return isFolderToUser() ? juce::String() : file.getFullPathName(); }

    /** A folder that has never been opened has nothing to read again, and asks the folder above it instead. A row with
        no folder row above it looks again whether it is a folder. */
    void rescan() override;

    bool mightContainSubItems() override { return isFolder; }
    juce::String getUniqueName() const override { return file.getFullPathName(); }
    void itemOpennessChanged (bool isNowOpen) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshChildren(); }

    // The menu: see ResourcesTreeViewDirItemMenu.cpp.
    void addItemMenuEntries (agui::PopUpMenu& itemMenu) override;
    void addTagEntries (agui::PopUpMenu& itemMenu);
    bool handleItemMenuResult (int id) override;
    void toggleFavourite();
    void toggleTag (int id);

    bool isOneOfSeveral() const;
    bool isFolderToUser() const noexcept { return isFolder || isRoot; }
    bool offersRefresh() override { return isFolderToUser(); }

    /** The paths that the menu acts on: those selected if there are several, or else this one. */
    juce::StringArray getTargetPaths() const;

    juce::File file;
    bool isFolder;
    bool isRoot = false;
    const std::optional<FolderListing::Scanner> scanner;
    std::unique_ptr<FolderListing> listing;
};
