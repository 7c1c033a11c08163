/*
 * Shows rows that outlive the view. The constructor attaches the model's root, rebuilds its
 * children if the folder list has changed, and restores the scroll position; the destructor stops
 * the scanner thread, saves the position and lets the root go. Folders added, removed or reloaded
 * in the store rebuild the roots while the view exists.
 */
#include "browser/tree/ResourcesTreeView.h"

#include "app/stores/MvlResTreeCache.h"
#include "browser/tree/ResourcesTreeViewDirItem.h"
#include "browser/tree/ResourcesTreeViewFavoritesItem.h"
#include "gui/components/Callbacks.h"

namespace
{
class ResourcesTreeViewRootItem : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "root"; }
};

bool isFolder (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}
} // namespace

ResourcesTreeView::ResourcesTreeView (MvlTreeViewModel& treeModel) : model (treeModel)
{
    model.getScannerThread().startThread (juce::Thread::Priority::background);

    if (model.getRootItem() == nullptr)
        model.setRootItem (std::make_unique<ResourcesTreeViewRootItem>());

    setRootItem (model.getRootItem());

    // Another instance may have changed the folders while this one's editor was closed.
    if (!showsCurrentRoots())
        rebuildRoots();

    getViewport()->setViewPosition (model.getViewPosition());
}

ResourcesTreeView::~ResourcesTreeView()
{
    // A thread that is killed takes the host with it, and a scan stops at its next entry anyway.
    constexpr int noTimeLimit = -1;
    model.getScannerThread().stopThread (noTimeLimit);

    // The position is read while there are still rows to scroll. Once the root is detached, the
    // base class's destructor finds none to delete, and the model's rows survive.
    model.setViewPosition (getViewport()->getViewPosition());
    setRootItem (nullptr);
}

bool ResourcesTreeView::showsCurrentRoots() const
{
    const auto& root = *getRootItem();
    juce::StringArray shown;

    // Child 0 is "Favorites". A new root has no children at all, and so counts as out of date even
    // when no folder is stored. The order matters too: A, B shown against B, A stored gives false.
    for (int i = 1; i < root.getNumSubItems(); ++i)
        shown.add (root.getSubItem (i)->getUniqueName());

    return root.getNumSubItems() > 0 && shown == folders->getPaths();
}

void ResourcesTreeView::rebuildRoots()
{
    const FolderListing::Scanner scanner { model.getFileFilter(), model.getScannerThread() };
    auto& root = *getRootItem();

    root.clearSubItems();
    root.addSubItem (std::make_unique<ResourcesTreeViewFavoritesItem> (scanner).release());

    for (const auto& path : folders->getPaths())
        root.addSubItem (std::make_unique<ResourcesTreeViewDirItem> (path, scanner, true).release());
}

void ResourcesTreeView::refresh()
{
    const auto rows = getAllRows();

    // Children first, since "Favorites" may drop some of its own. A closed root may be a folder that has appeared.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if ((*row)->isOpen() || (*row)->getParentItem() == getRootItem())
            (*row)->rescan();
}

bool ResourcesTreeView::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // One file among the folders turns down the whole drag.
    return std::all_of (paths.begin(), paths.end(), isFolder);
}

void ResourcesTreeView::filesDropped (const juce::StringArray& paths, int, int)
{
    juce::StringArray dropped;

    for (const auto& path : paths)
        if (isFolder (path))
            dropped.add (juce::File (path).getFullPathName());

    for (const auto& path : dropped)
        folders->addPath (path);

    MvlResTreeCache::User()->scanWithProgress (dropped);
    // A drag that ends in a drop may send no exit, so the veil is lifted here as well.
    setDragHover (false);
}

void ResourcesTreeView::setDragHover (bool isHovering)
{
    agui::setAndRepaint (*this, dragHover, isHovering);
}

void ResourcesTreeView::paintOverChildren (juce::Graphics& g)
{
    // An alpha of 0xc8, or 200 of 255, lets the rows show through faintly.
    constexpr juce::uint32 veilColour = 0xc80d0f11;

    if (!dragHover)
        return;

    g.fillAll (juce::Colour (veilColour));
    addPathTag.paintInRect (g, getLocalBounds());
}
