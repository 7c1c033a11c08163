#pragma once

#include "gui/components/ITagComponent.h"
#include "gui/layers/MouseStateITag.h"
#include "gui/menus/MenuItems.h"
#include "gui/menus/MenuPlacement.h"
#include "gui/windows/PopUpWindow.h"

#include <optional>
#include <span>
#include <vector>

namespace agui
{
/** A context or drop-down menu with ticks, icons, sub-menus and scrolling, driven by the mouse.

    Its owner keeps it and shows it as often as needed. Items may be added and removed at any time, also by the
    callbacks. Where `recursive` is set, an operation covers the sub-menus too. Message thread only.
*/
class PopUpMenu : public PopUpWindow
{
public:
    using Style = MenuStyle;

    /** What an owner adjusts before showing the menu. */
    struct Model : Style
    {
        bool constrainToArea = true;                   ///< keep the menu on its display
        bool growUpward = false, growLeftward = false; ///< as last shown; a sub-menu opens by its own
        bool inheritStyle = true;                      ///< a sub-menu copies its parent's style whenever it opens

        /** Called after `onItemSelected`, for items of this menu and of its sub-menus. */
        std::function<void (MenuItem*)> onItemTriggered;
    };

    static constexpr int append = -1;

    PopUpMenu();
    ~PopUpMenu() override;

    Model& getModel() noexcept { return model; }

    ContentItem* addItem (int id, const juce::String& text, std::unique_ptr<PopUpMenu> subMenu = {},
                          bool inheritStyle = true, int index = append);
    ContentItem* addIconItem (int id, const juce::String& text, ITagPtr icon, std::unique_ptr<PopUpMenu> subMenu = {},
                              bool inheritStyle = true, int index = append);
    SeparatorItem* addSeparator (int index = append);

    /** Returns how many items had the id. */
    int removeItems (int id, bool recursive);
    void clear();

    /** Like `clear`, without calling `onMenuChanged`. */
    void removeAllItems();

    int getNumItems() const noexcept { return int (items.size()); }
    MenuItem* getItem (int index) const { return items.at (size_t (index)).get(); }

    /** The first item with the id, depth first; or null. */
    ContentItem* findItem (int id, bool recursive) const;
    static PopUpMenu* getSubMenu (MenuItem* item);

    void setItemEnabled (int id, bool enabled, bool recursive);
    void setItemText (int id, const juce::String& text, bool recursive);
    static void setItemComponentEnabled (MenuItem* item, bool enabled) { item->setEnabled (enabled); }
    static void setItemComponentText (MenuItem* item, const juce::String& text);

    /** These tick exactly the items with those ids, in sub-menus too. Negative ids are never ticked. */
    ContentItem* tickItemWithId (int id);
    void setTickedIds (std::span<const int> ids);

    /** True if anything was ticked. */
    bool untickAll();

    /** Positions are on the screen. The menu takes the scale of `owner`, which may be null. */
    void showAt (juce::Point<int> point, bool growUpward, bool growLeftward, juce::Component* owner);

    /** Growing right and down, the menu starts at the start values; growing left and up, it ends on the end values. */
    void showBeside (int startX, int endX, int startY, int endY, bool growUpward, bool growLeftward,
                     juce::Component* owner);

    /** Closes this menu and its sub-menus, and its ancestors if asked. */
    void dismissMenu (bool alsoParents);

    std::function<void (int id)> onItemSelected;
    std::function<void()> onDismissed;   ///< whenever the menu becomes invisible
    std::function<void()> onMenuChanged; ///< content items were added or removed

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override { mouseMove (event); }
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;

    /** The press itself closes the menu, once it arrives. */
    void inputAttemptWhenModal() override {}

private:
    friend struct ContentItem;
    using ItemPtr = miniwl::RefPtr<MenuItem>;
    using ScrollStrip = ITagComponent<MouseStateITag>;
    using PopUpWindow::showAt;

    // Items
    void insertItem (ItemPtr item, int index);
    int removeItemsIf (const std::function<bool (MenuItem&)>& shouldRemove);
    std::vector<ContentItem*> contentItems (bool recursive) const;
    void updateIconColumn();

    // Layout
    void showInArea (MenuAnchor horizontal, MenuAnchor vertical, juce::Rectangle<int> areaOnScreen,
                     juce::Component* owner);
    int heightOf (const MenuItem& item) const;
    int naturalHeight() const;
    void setUpScrollStrips();
    void layOutItems();
    void scrollBy (int numItems);

    // Pointing
    bool isOnScrollStrip (const juce::MouseEvent& event) const noexcept
    {
        return event.eventComponent == &upArrow || event.eventComponent == &downArrow;
    }
    MenuItem* itemAt (juce::Point<int> screenPosition) const;
    void setHighlightedItem (MenuItem* item);

    // Sub-menus
    PopUpMenu& getRootMenu() noexcept
    {
        return parentItem != nullptr && parentItem->menu != nullptr ? parentItem->menu->getRootMenu() : *this;
    }
    void requestSubMenu (ContentItem& item);
    void openSubMenu (ContentItem& item);
    void dismissSubMenus (const ContentItem* except = nullptr);
    bool chainContains (juce::Point<int> screenPosition) const;
    void updateCloseCountdown (juce::Point<int> screenPosition);
    void closeAfter (int delayMs);

    Model model;
    std::vector<ItemPtr> items;
    SafePointer<juce::Component> scaleSource;
    juce::Rectangle<int> screenArea;
    std::optional<juce::Point<int>> pointerWhenShown; ///< until the pointer first leaves that place
    ContentItem* parentItem = nullptr;
    MenuItem* highlightedItem = nullptr;
    ContentItem* pendingSubMenu = nullptr;
    bool ignoreNextMouseUp = false, scrolling = false;
    int firstVisibleItem = 0;
    ScrollStrip upArrow, downArrow;
    TimerFun openCountdown { 0 }, closeCountdown { 0 };
};
} // namespace agui
