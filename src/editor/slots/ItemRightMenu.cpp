/*
 * Builds a slot's context menu from groups of items and carries out the chosen item on that slot.
 * An item's enum value is also its id in the pop-up, so a selection is cast straight back to Item.
 * Texts and enablement depend on the slot, the favourites and the clipboard, so they are worked
 * out again at each opening.
 */
#include "editor/slots/ItemRightMenu.h"

#include "editor/slots/SlotClipboard.h"
#include "gui/components/Callbacks.h"
#include "platform/Desktop.h"

using Clipboard = juce::SystemClipboard;

ItemRightMenu::ItemRightMenu (CabSlot menuSlot, juce::Component& ownerComponent, const Groups& groups)
    : slot (menuSlot), owner (ownerComponent)
{
    constexpr int width = 150;

    for (const auto& group : groups)
    {
        // `items` fills up as the groups are added, so no separator goes above the first item.
        // Groups of { a } and { b, c } get one separator, between a and b.
        if (!items.empty())
            popUp.addSeparator();

        for (const auto item : group)
            popUp.addItem (items.emplace_back (item), textOf (item));
    }

    popUp.getModel().itemWidth = width;
    popUp.onDismissed = [this] { agui::callIfSet (onMenuClosed); };

    popUp.onItemSelected = [this] (int id)
    {
        perform (Item (id));
        agui::callIfSet (onAction, Item (id));
    };
}

void ItemRightMenu::updateFavoriteAndPasteItems (juce::Point<int> screenPosition)
{
    for (const auto item : items)
    {
        popUp.setItemText (item, textOf (item), false);
        popUp.setItemEnabled (item, isAvailable (item), false);
    }

    popUp.showAt (screenPosition, false, false, &owner);
}

juce::String ItemRightMenu::textOf (Item item) const
{
    switch (item)
    {
        case loadIr: return "Load IR";
        case unloadIr: return "Unload IR";
        case copyIr: return "Copy IR";
        case copyIrAndParams: return "Copy IR & Parameters";
        case paste: return "Paste";
        case resetParams: return "Reset Parameters";
        case autoGain: return slot.isOn (er3::SlotParam::normalize) ? "Disable Auto Gain" : "Enable Auto Gain";
        case autoPhaseAlign: return "Auto Phase Align";
        case favourite: return isFavourite() ? "Remove from Favorites" : "Add to Favorites";
        case revealFile: return "View in File Explorer";
    }

    // Reached only by a value that has no enumerator, such as 10, which the enum skips.
    return {};
}

bool ItemRightMenu::isAvailable (Item item) const
{
    // These three work on the file itself, so an IR whose file has gone from the disk is not
    // enough.
    if (item == copyIr || item == favourite || item == revealFile)
        return slot.hasIr() && slot.file().existsAsFile();

    // The clipboard is read here for the enablement and once more in perform(), so the text pasted
    // is the one present at the click.
    if (item == paste)
        return slot_clipboard::mayBeSlotText (Clipboard::getTextFromClipboard());

    // Unloading needs an IR. The items not tested above stay enabled even for an empty slot.
    return item != unloadIr || slot.hasIr();
}

bool ItemRightMenu::isFavourite() const
{
    return slot.hasIr() && MvlResTreeManager::get()->isFavorite (slot.file().getFullPathName());
}

void ItemRightMenu::perform (Item item)
{
    auto& controller = slot.processor.getController();

    switch (item)
    {
        case loadIr: slot.chooseIr (owner); break;
        case unloadIr: controller.clearCabSlot (slot.index); break;
        case copyIr: Clipboard::copyTextToClipboard (slot_clipboard::describeIrFile (slot)); break;
        case copyIrAndParams: Clipboard::copyTextToClipboard (slot_clipboard::describeIrAndParams (slot)); break;
        case paste: slot_clipboard::paste (slot, Clipboard::getTextFromClipboard()); break;
        case resetParams: resetSlot(); break;
        case autoGain: slot.toggle (er3::SlotParam::normalize); break;
        case autoPhaseAlign: controller.alignCabinetIrs(); break;
        case favourite: toggleFavourite(); break;
        case revealFile: platform::revealFile (slot.file().getFullPathName().toStdString()); break;
    }
}

void ItemRightMenu::resetSlot() const
{
    // The lock spans the reset and the history entry, so no other holder of it can come between
    // the two.
    const std::scoped_lock edit (slot.processor.getEditLock());
    slot.processor.getIrGroup().resetSlot (slot.index);
    slot.processor.pushHistory();
}

void ItemRightMenu::toggleFavourite()
{
    // Copied now, because the posted removal runs later, when the slot may already hold another
    // file.
    const auto path = slot.file().getFullPathName();

    // A removal makes the browser destroy components, which is better not done inside a menu's callback.
    if (isFavourite())
        post ([path] { MvlResTreeManager::get()->removeFavoritePath (path, true); });
    else
        MvlResTreeManager::get()->addFavoritePath (path, true);
}
