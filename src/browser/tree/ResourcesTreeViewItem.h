#pragma once

#include "app/stores/MvlResTreeManager.h"
#include "gui/text/FreeTypeTextImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace agui
{
class PopUpMenu;
}

class ResourcesTreeViewBase;

/** A row of the IR browser: its name, a square for each of its tags, and a context menu. On its own it serves as an
    invisible root. Message thread only. */
class ResourcesTreeViewItem : public juce::TreeViewItem
{
public:
    static constexpr int rowHeight = 20;
    static constexpr int refreshEntry = 1;

    explicit ResourcesTreeViewItem (const juce::String& name);
    ~ResourcesTreeViewItem() override;

    /** What dragging the row carries; empty if it can't be dragged. This stands in for `getDragSourceDescription`,
        whose drags may leave the window. */
    virtual juce::String getDragPath() const { return {}; }

    /** Reads again whatever the row shows below itself. */
    virtual void rescan() {}

    /** Whether the menu begins with "Refresh". */
    virtual bool offersRefresh() { return mightContainSubItems(); }

    /** The context menu, as it would be shown now. It lasts until the next call, or until the row leaves its view. */
    agui::PopUpMenu& buildMenu();

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return textImage.getText(); }
    juce::String getAccessibilityName() override { return textImage.getText(); }
    int getItemWidth() const override { return width; }
    int getItemHeight() const override { return rowHeight; }
    void paintItem (juce::Graphics& g, int itemWidth, int itemHeight) override;
    void paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour, bool) override;
    void itemClicked (const juce::MouseEvent& event) override;

    /** A row that closes deselects the rows it hides, so that a menu never acts on rows out of sight. */
    void itemOpennessChanged (bool isNowOpen) override;

    void itemDoubleClicked (const juce::MouseEvent&) override {} // each of the two clicks has toggled the row already
    void ownerViewChanged (juce::TreeView*) override;

protected:
    virtual void addItemMenuEntries (agui::PopUpMenu&) {}

    /** False if the entry is not the subclass's. The row may be gone afterwards. */
    virtual bool handleItemMenuResult (int /*id*/) { return false; }

    void setName (const juce::String& name);
    ResourcesTreeViewBase* getBrowserView() const;

    /** Gives the row one child for each of these unique names, in their order. Children that it has already are kept,
        with their openness and selection; `create` is asked for the others, by index. */
    void matchChildrenTo (const juce::StringArray& uniqueNames,
                          const std::function<std::unique_ptr<ResourcesTreeViewItem> (int index)>& create);

    MvlResTreeManager::User folders;

private:
    static constexpr int minimumWidth = 150;

    void paintTags (juce::Graphics& g, int itemHeight);

    FreeTypeTextImage textImage;
    std::unique_ptr<agui::PopUpMenu> menu;
    int width = minimumWidth;
    int wantedIndex = 0; // while the parent puts its children in order
};
