#pragma once

#include "core/memory/RefObj.h"
#include "gui/menus/Action.h"
#include "gui/menus/MenuStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace agui
{
class PopUpMenu;

/** A row of a `PopUpMenu`, which creates it and handles the mouse for it. A reference may keep it beyond that. */
struct MenuItem : juce::Component, miniwl::RefObj
{
    explicit MenuItem (PopUpMenu& containingMenu) : menu (&containingMenu) { setInterceptsMouseClicks (false, false); }

    virtual void highlighted() {}
    virtual void unhighlighted() {}
    virtual void triggered() {}

    /** Null once the item has been removed from its menu. */
    PopUpMenu* menu;
};

struct SeparatorItem : MenuItem
{
    using MenuItem::MenuItem;

    void paint (juce::Graphics& g) override;
};

/** A row with a text and an id, and perhaps an icon, a sub-menu and an action. */
struct ContentItem : MenuItem
{
    /** Paints a row. A combo box uses it for its selected item. */
    struct Painter
    {
        struct Flags
        {
            bool ticked = false, highlighted = false, reserveArrowColumn = false, hasSubMenu = false, enabled = true;
        };

        /** The key text and the icon may be null. */
        void paint (juce::Graphics& g, juce::Rectangle<int> bounds, FreeTypeTextImage& text, FreeTypeTextImage* keyText,
                    const ITagPtr& icon, Flags flags) const;

        const MenuStyle& style;
        int iconColumnWidth;
    };

    ContentItem (PopUpMenu& containingMenu, int itemId, const juce::String& itemText);
    ~ContentItem() override;

    /** The item takes the action's enabled state, and runs the action when it is chosen. Null unbinds it. */
    void setAction (ActionPtr newAction);
    const ActionPtr& getAction() const noexcept { return action; }

    /** The item's own, or else its action's. */
    juce::String getText() const { return textOrActionName (text); }
    juce::String getName() const { return textOrActionName (name); }
    ITagPtr getIcon() const { return icon != nullptr || action == nullptr ? icon : action->icon; }

    /** The size of the icon: its own, or for an image without one, the image's. */
    static ITag::Size sizeOf (const ITagPtr& tag);

    void paint (juce::Graphics& g) override;
    void highlighted() override;
    void unhighlighted() override;

    /** Runs the menu's callbacks, the item's, and the action, for as long as the menu exists. */
    void triggered() override;

    int id;
    juce::String text; ///< shown in the menu
    juce::String name; ///< shown by a combo box while the item is selected
    ITagPtr icon;
    int iconColumnWidth = 0;
    bool ticked = false, isHighlighted = false;
    std::unique_ptr<PopUpMenu> subMenu;
    std::function<void()> onTriggered;

private:
    /** Keeps the action's notifications apart from the item's own `triggered`. */
    struct ActionFollower : Action::UIListener
    {
        explicit ActionFollower (ContentItem& follower) : item (follower) {}

        void enabledChanged (bool isEnabled) override { item.setEnabled (isEnabled); }
        void toggleStateChanged (bool) override { item.repaint(); }

        ContentItem& item;
    };

    juce::String textOrActionName (const juce::String& own) const
    {
        return own.isEmpty() && action != nullptr ? action->name : own;
    }
    void enablementChanged() override { repaint(); }

    FreeTypeTextImage textImage, keyTextImage;
    ActionPtr action;
    ActionFollower actionFollower { *this };
};
} // namespace agui
