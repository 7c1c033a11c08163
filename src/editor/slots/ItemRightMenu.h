#pragma once

#include "app/stores/MvlResTreeManager.h"
#include "core/messaging/MessageAsync.h"
#include "editor/slots/CabSlot.h"
#include "gui/menus/PopUpMenu.h"

/** The context menu of one cabinet slot. Its owner chooses the items. Message thread only. */
class ItemRightMenu : private miniwl::MessageAsync
{
public:
    enum Item : int
    {
        loadIr = 1,
        unloadIr = 2,
        copyIr = 3,
        copyIrAndParams = 4,
        paste = 5,
        resetParams = 6,
        autoGain = 7,
        autoPhaseAlign = 8, ///< of all slots
        favourite = 9,
        revealFile = 11
    };

    /** Separators lie between the groups. */
    using Groups = std::vector<std::vector<Item>>;

    ItemRightMenu (CabSlot menuSlot, juce::Component& ownerComponent, const Groups& groups);

    /** Brings every item's text and enablement up to date, and opens the menu. */
    void updateFavoriteAndPasteItems (juce::Point<int> screenPosition);

    /** Called after an item's action. */
    std::function<void (Item)> onAction;
    std::function<void()> onMenuClosed;

private:
    juce::String textOf (Item item) const;
    bool isAvailable (Item item) const;
    bool isFavourite() const;

    void perform (Item item);
    void resetSlot() const;
    void toggleFavourite();

    const CabSlot slot;
    juce::Component& owner;
    const MvlResTreeManager::User foldersUser;
    std::vector<Item> items;
    agui::PopUpMenu popUp;
};
