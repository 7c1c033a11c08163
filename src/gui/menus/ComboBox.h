#pragma once

#include "gui/components/BaseComponent.h"
#include "gui/menus/PopUpMenu.h"

#include <functional>
#include <memory>

namespace agui
{
class ComboBoxButton;

/** A drop-down selector. Its entries are ordinary menu items, so they may have icons and sub-menus. */
class ComboBox : public BaseComponent
{
public:
    struct Style
    {
        ITagPtr arrow;                  ///< at the right of the box
        bool menuWidthFromBox = true;   ///< the items are as wide as the box
        bool itemHeightFromBox = false; ///< and as high
        bool growUpward = false, growLeftward = false;
        int gap = 0; ///< pixels between the box and the menu
    };

    using Painter = std::function<void (juce::Graphics&, const Style&, const PopUpMenu::Style&, int width, int height,
                                        bool isMouseOver, bool isButtonDown, bool isDisabled)>;
    using TextPainter =
        std::function<void (juce::Graphics&, FreeTypeTextImage& text, juce::Rectangle<int> area, bool isItemEnabled)>;

    static constexpr int noSelection = -1;

    ComboBox();
    ~ComboBox() override;

    /** An item with a negative id and no action cannot be selected. */
    ContentItem* addItem (int id, const juce::String& text, std::unique_ptr<PopUpMenu> subMenu = {})
    {
        return menu.addItem (id, text, std::move (subMenu));
    }

    /** Returns how many went. Removing the selected id clears the selection and posts `onChange`. */
    int removeItems (int id);
    void clear (juce::NotificationType notification);
    ContentItem* findItem (int id) const { return menu.findItem (id, true); }

    int getSelectedId() const noexcept { return selectedItem != nullptr ? selectedItem->id : noSelection; }

    /** An id that no item has clears the selection. The notification is sent even if nothing changed. */
    void setSelectedId (int id, juce::NotificationType notification);

    /** Shows or removes the toolkit's arrow. */
    void setArrow (bool show, bool pointsDown = true);

    Style& getDropDown() noexcept { return style; }
    PopUpMenu& getPopUpMenu() noexcept { return menu; }
    PopUpMenu::Model& getMenuModel() noexcept { return menu.getModel(); }

    void resized() override;

    Painter painter;         ///< paints the box and its arrow
    TextPainter textPainter; ///< if set, paints the selected item's name in place of the menu's own way
    std::function<void()> onChange;

private:
    friend class ComboBoxButton;

    void itemChosen (MenuItem* item);
    void toggleMenu();
    void showMenu();

    Style style;
    PopUpMenu menu;
    miniwl::RefPtr<ContentItem> selectedItem;
    std::unique_ptr<ComboBoxButton> button;
};
} // namespace agui
