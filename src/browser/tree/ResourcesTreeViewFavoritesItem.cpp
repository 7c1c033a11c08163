/*
 * Shows the stored favourites as child rows, first filled in by the constructor and matched to the
 * store again by each call of `refreshFavorites`.
 */
#include "browser/tree/ResourcesTreeViewFavoritesItem.h"

#include "browser/tree/ResourcesTreeViewDirItem.h"

ResourcesTreeViewFavoritesItem::ResourcesTreeViewFavoritesItem (FolderListing::Scanner folderScanner)
    : ResourcesTreeViewItem ("Favorites"), scanner (folderScanner)
{
    refreshFavorites();
    folders->addListener (this);
}

ResourcesTreeViewFavoritesItem::~ResourcesTreeViewFavoritesItem()
{
    folders->removeListener (this);
}

void ResourcesTreeViewFavoritesItem::refreshFavorites()
{
    juce::StringArray shown;

    // A favourite that is neither a folder on the disk nor a file that the filter accepts gets no
    // row, but isn't removed from the store here, so a later call can show it again.
    for (const auto& path : folders->getFavoritePaths())
        if (const auto file = juce::File::createFileWithoutCheckingPath (path);
            file.isDirectory() || scanner.filter.isFileSuitable (file))
            shown.add (path);

    matchChildrenTo (shown,
                     [&] (int index) { return std::make_unique<ResourcesTreeViewDirItem> (shown[index], scanner); });
}
