/*
 * Finds rows by walking the whole tree each time, so no list of rows has to be kept in step with
 * it. Selection, renaming and deletion all go through `getAllRows`, and the latter two reach every
 * row that shows the file, under "Favorites" as well as in its folder. The view listens to the
 * folder store from its constructor to its destructor.
 */
#include "browser/tree/ResourcesTreeViewBase.h"

#include "browser/tree/ResourcesTreeViewDirItem.h"

namespace
{
void collectRowsBelow (const juce::TreeViewItem& parent, std::vector<ResourcesTreeViewItem*>& rows)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        // The cast is unchecked: whatever is added below the root must be a ResourcesTreeViewItem.
        // The root itself needn't be, as the walk starts with its children.
        rows.push_back (static_cast<ResourcesTreeViewItem*> (parent.getSubItem (i)));
        collectRowsBelow (*rows.back(), rows);
    }
}

ResourcesTreeViewDirItem* asRowOf (const juce::File& file, ResourcesTreeViewItem* row)
{
    auto* fileRow = dynamic_cast<ResourcesTreeViewDirItem*> (row);
    return fileRow != nullptr && fileRow->getFile() == file ? fileRow : nullptr;
}
} // namespace

ResourcesTreeViewBase::ResourcesTreeViewBase()
{
    constexpr juce::uint32 selectionColour = 0xff3d3f41;
    constexpr int indent = 12, menuWidth = 100;

    setLookAndFeel (scrollbarStyle);
    setColour (selectedItemBackgroundColourId, juce::Colour (selectionColour));

    for (const auto id : { backgroundColourId, oddItemsColourId, evenItemsColourId })
        setColour (id, juce::Colours::transparentBlack);

    setMultiSelectEnabled (true);
    setIndentSize (indent);
    setRootItemVisible (false);

    menu.getModel().itemWidth = menuWidth;
    menu.addItem (ResourcesTreeViewItem::refreshEntry, "Refresh")->onTriggered = [this] { refresh(); };

    folders->addListener (this);
}

ResourcesTreeViewBase::~ResourcesTreeViewBase()
{
    folders->removeListener (this);
    deleteRootItem();
    // The shared style may go with this view's pointer to it, and JUCE doesn't allow a look to be
    // destroyed while a component still uses it.
    setLookAndFeel (nullptr);
}

std::vector<ResourcesTreeViewItem*> ResourcesTreeViewBase::getAllRows() const
{
    std::vector<ResourcesTreeViewItem*> rows;

    if (const auto* root = getRootItem())
        collectRowsBelow (*root, rows);

    return rows;
}

juce::StringArray ResourcesTreeViewBase::getSelectedPaths() const
{
    juce::StringArray paths;

    // The "Favorites" row stands for no path, so it is passed over even when selected. A file that
    // is selected in two places comes twice.
    for (auto* row : getAllRows())
        if (row->isSelected() && dynamic_cast<ResourcesTreeViewDirItem*> (row) != nullptr)
            paths.add (row->getUniqueName());

    return paths;
}

void ResourcesTreeViewBase::fileRenamed (const juce::File& oldFile, const juce::File& newFile)
{
    for (auto* row : getAllRows())
        if (auto* fileRow = asRowOf (oldFile, row))
            fileRow->onRenamed (newFile);
}

void ResourcesTreeViewBase::fileDeleted (const juce::File& file)
{
    const auto rows = getAllRows();

    // Backwards, so that no row is looked at after its parent has gone.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (auto* fileRow = asRowOf (file, *row))
            fileRow->getParentItem()->removeSubItem (fileRow->getIndexInParent());
}

void ResourcesTreeViewBase::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        menu.showAt (event.getScreenPosition(), false, false, this);
}
