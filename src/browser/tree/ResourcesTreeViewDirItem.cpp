/*
 * Ties a row to a listing of its folder. Opening the row creates the listing and starts a scan,
 * whose change message leads to `refreshChildren`. That updates the search cache and the child
 * rows, and rescans the children that are open, so a refresh works its way down the open part of
 * the tree. A closed row keeps its listing, and reads the disk again when it is reopened.
 */
#include "browser/tree/ResourcesTreeViewDirItem.h"

#include "app/stores/MvlResTreeCache.h"

namespace
{
FolderListing::Entry entryFor (const juce::String& path)
{
    const auto file = juce::File::createFileWithoutCheckingPath (path);
    return { file, file.isDirectory() };
}
} // namespace

ResourcesTreeViewDirItem::ResourcesTreeViewDirItem (const FolderListing::Entry& entry,
                                                    std::optional<FolderListing::Scanner> folderScanner)
    : ResourcesTreeViewItem (entry.file.getFileName()),
      file (entry.file),
      isFolder (entry.isFolder),
      scanner (std::move (folderScanner))
{}

ResourcesTreeViewDirItem::ResourcesTreeViewDirItem (const juce::String& path, FolderListing::Scanner folderScanner,
                                                    bool isRootFolder)
    : ResourcesTreeViewDirItem (entryFor (path), folderScanner)
{
    isRoot = isRootFolder;
}

void ResourcesTreeViewDirItem::onRenamed (const juce::File& newFile)
{
    file = newFile;
    setName (file.getFileName());
}

void ResourcesTreeViewDirItem::rescan()
{
    auto* parent = dynamic_cast<ResourcesTreeViewDirItem*> (getParentItem());

    // A root or a favourite has no listing above it, so a folder that has appeared or gone shows it only here.
    if (parent == nullptr && file.isDirectory() != isFolder)
    {
        isFolder = !isFolder;
        treeHasChanged();
    }

    // An open row must not ask its parent, whose refresh would come back here.
    if (listing != nullptr)
        listing->refresh();
    else if (parent != nullptr && !isOpen())
        parent->rescan();
}

void ResourcesTreeViewDirItem::itemOpennessChanged (bool isNowOpen)
{
    ResourcesTreeViewItem::itemOpennessChanged (isNowOpen);

    if (!isNowOpen)
        return;

    clearSubItems();
    // The disk is asked again, as the folder may have gone since the row was made; the row then
    // stays empty.
    isFolder = file.isDirectory();

    if (!isFolder || !scanner.has_value())
        return;

    if (listing == nullptr)
    {
        listing = std::make_unique<FolderListing> (file, *scanner);
        listing->addChangeListener (this);
    }

    listing->refresh();
}

void ResourcesTreeViewDirItem::refreshChildren()
{
    // The message arrives some time after the scan ends, so the row may have been closed in the
    // meantime.
    if (!isOpen() || listing == nullptr)
        return clearSubItems();

    // A newer scan is under way, and will send its own message.
    if (listing->isStillLoading())
        return;

    const auto entries = listing->getEntries();
    juce::StringArray paths;

    for (const auto& entry : entries)
        paths.add (entry.file.getFullPathName());

    MvlResTreeCache::User()->replaceFiles (getUniqueName(), paths);
    // `paths` and `entries` run in parallel, so one index serves both. Leaving an entry out of
    // `paths` alone would give rows the wrong file.
    matchChildrenTo (paths, [&] (int index)
                     { return std::make_unique<ResourcesTreeViewDirItem> (entries[size_t (index)], scanner); });

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* child = static_cast<ResourcesTreeViewItem*> (getSubItem (i)); child->isOpen())
            child->rescan();
}
