#pragma once

#include "browser/tree/FolderListing.h"
#include "browser/tree/ResourcesTreeViewItem.h"

/** The "Favorites" row, with a child for each favourite folder or IR file. */
class ResourcesTreeViewFavoritesItem : public ResourcesTreeViewItem, private MvlResTreeManager::Listener
{
public:
    explicit ResourcesTreeViewFavoritesItem (FolderListing::Scanner folderScanner);
    ~ResourcesTreeViewFavoritesItem() override;

    void refreshFavorites();
    void rescan() override { refreshFavorites(); }

private:
    void favoritePathAdded (const juce::String&) override { refreshFavorites(); }
    void favoritePathRemoved (const juce::String&) override { refreshFavorites(); }

    const FolderListing::Scanner scanner;
};
