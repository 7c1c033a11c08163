/*
 * Builds a row's menu and carries out what is chosen. Tag and favourite actions take their paths
 * from `getTargetPaths`, so they cover the whole selection when several rows are selected, while
 * refreshing and revealing concern this row alone. Tag entries act through their own callbacks,
 * the others through `handleItemMenuResult`, which returns whether it knew the id.
 */
#include "browser/tree/ResourcesTreeViewBase.h"
#include "browser/tree/ResourcesTreeViewDirItem.h"
#include "gui/components/Callbacks.h"
#include "gui/menus/PopUpMenu.h"
#include "platform/Desktop.h"

bool ResourcesTreeViewDirItem::isOneOfSeveral() const
{
    const auto* view = getBrowserView();
    return view != nullptr && view->getNumSelectedItems() > 1;
}

juce::StringArray ResourcesTreeViewDirItem::getTargetPaths() const
{
    return isOneOfSeveral() ? getBrowserView()->getSelectedPaths() : juce::StringArray (getUniqueName());
}

void ResourcesTreeViewDirItem::addItemMenuEntries (agui::PopUpMenu& itemMenu)
{
    if (!isFolderToUser())
        addTagEntries (itemMenu);

    itemMenu.addSeparator();
    itemMenu.addItem (favouriteEntry,
                      folders->isFavorite (getUniqueName()) ? "Remove from Favorites" : "Add to Favorites");
    itemMenu.addSeparator();

    if (!isFolderToUser())
    {
        itemMenu.addItem (renameEntry, "Rename File");
        itemMenu.addItem (deleteEntry, isOneOfSeveral() ? "Delete Files" : "Delete File");
    }

    itemMenu.addItem (revealEntry, "View in File Explorer");
}

void ResourcesTreeViewDirItem::addTagEntries (agui::PopUpMenu& itemMenu)
{
    constexpr int tagMenuWidth = 220;

    const auto tags = MvlTagsManager::instance()->getAllTags();
    const auto carried = folders->getTagsOfPath (getUniqueName());
    const bool several = isOneOfSeveral();

    auto tagMenu = std::make_unique<agui::PopUpMenu>();
    tagMenu->getModel().itemWidth = tagMenuWidth;

    // Ids come from a file, and may be anything.
    for (const auto& [id, tag] : tags)
    {
        // A tag id of 5 gives entry 805. Negative ids, and those from 2147482847 up, where the sum
        // nears overflow, share entry 800. The tags still aren't mixed up, since each entry's
        // callback carries the real id.
        const bool fitsEntryId = juce::isPositiveAndBelow (id, std::numeric_limits<int>::max() - firstTagEntry);
        auto* entry = tagMenu->addItem (fitsEntryId ? firstTagEntry + id : firstTagEntry, tag.name);
        // With several rows selected, their tags may differ, so no tick is shown.
        entry->ticked = !several && carried.contains (id);
        entry->onTriggered = [this, tagId = id] { toggleTag (tagId); };
    }

    itemMenu.addItem (tagsEntry, "Tags", std::move (tagMenu), false)->setEnabled (!tags.empty());
    // Stays enabled for a selection without a look at what its other rows carry.
    itemMenu.addItem (removeAllTagsEntry, "Remove All Tags")->setEnabled (several || !carried.isEmpty());
}

bool ResourcesTreeViewDirItem::handleItemMenuResult (int id)
{
    auto* view = getBrowserView();

    switch (id)
    {
        case refreshEntry: rescan(); return true;
        case favouriteEntry: toggleFavourite(); return true;
        case revealEntry: platform::revealFile (getUniqueName().toStdString()); return true;

        case removeAllTagsEntry:
            for (const auto& path : getTargetPaths())
                folders->clearTagsOfPath (path);

            return true;

        case renameEntry:
            // Deselects the other rows, since only this file is passed on for renaming.
            setSelected (true, true);

            if (view != nullptr)
                agui::callIfSet (view->onRenameRequested, file);

            return true;

        case deleteEntry:
            if (view != nullptr)
                agui::callIfSet (view->onDeleteRequested, file);

            return true;

        default: return false;
    }
}

void ResourcesTreeViewDirItem::toggleFavourite()
{
    // Read now, since the posted call below may run after this row has gone.
    const auto paths = getTargetPaths();

    // This row decides for the whole selection: if A is a favourite and B isn't, the entry removes
    // both when chosen on A, and adds both when chosen on B.
    if (!folders->isFavorite (getUniqueName()))
    {
        for (const auto& path : paths)
            folders->addFavoritePath (path, true);
    }
    else if (auto* view = getBrowserView())
    {
        // Later, and not through this row: it may be among those that go.
        view->post (
            [paths, store = folders]
            {
                for (const auto& path : paths)
                    store->removeFavoritePath (path, true);
            });
    }
}

void ResourcesTreeViewDirItem::toggleTag (int id)
{
    // Only a lone row toggles. With several selected, the tag is added to each and never taken
    // off, even if all of them carry it already.
    if (!isOneOfSeveral() && folders->pathHasTag (getUniqueName(), id))
        return folders->removeTagFromPath (getUniqueName(), id);

    for (const auto& path : getTargetPaths())
        folders->addTagsToPath (path, { id });
}
