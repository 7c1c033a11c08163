#pragma once

#include "app/stores/MvlResTreeManager.h"
#include "browser/tree/ResourcesTreeScrollbarStyle.h"
#include "browser/tree/RowMouseListener.h"
#include "core/messaging/MessageAsync.h"
#include "gui/menus/PopUpMenu.h"

class ResourcesTreeViewItem;

/** What the browser's folder tree and its search results share: the look, the handling of the mouse, and a menu with
    "Refresh" on the empty ground. Nothing can be dropped on it, so no drag makes it scroll. Message thread only. */
class ResourcesTreeViewBase : public juce::TreeView, public miniwl::MessageAsync, protected MvlResTreeManager::Listener
{
public:
    ResourcesTreeViewBase();

    /** Deletes the root item, if there still is one. */
    ~ResourcesTreeViewBase() override;

    /** Brings what is shown up to date with the disk. */
    virtual void refresh() {}

    /** The selected files and folders, from the top down. */
    juce::StringArray getSelectedPaths() const;

    /** These follow a change on the disk in every row that shows the file. */
    void fileRenamed (const juce::File& oldFile, const juce::File& newFile);
    void fileDeleted (const juce::File& file);

    /** The user has chosen "Rename File" or "Delete File" in a row's menu. */
    std::function<void (juce::File)> onRenameRequested, onDeleteRequested;

    void mouseUp (const juce::MouseEvent& event) override;
    bool isInterestedInDragSource (const SourceDetails&) override { return false; }
    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }

protected:
    /** Every row below the root, open or not, each before its children. */
    std::vector<ResourcesTreeViewItem*> getAllRows() const;

    MvlResTreeManager::User folders;

private:
    void tagsAddedToPath (const juce::String&) override { repaint(); }
    void tagsRemovedFromPath (const juce::String&) override { repaint(); }
    void pathTagsChanged (const juce::String&) override { repaint(); }

    juce::SharedResourcePointer<ResourcesTreeScrollbarStyle> scrollbarStyle;
    RowMouseListener rowMouse { *this };
    agui::PopUpMenu menu;
};
