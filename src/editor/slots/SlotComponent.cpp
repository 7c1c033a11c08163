/*
 * Keeps a slot widget in step with its slot and takes dropped IR files. Cabinet changes, followed
 * settings and drags all end in update, which sets the file name, calls the subclass's refresh and
 * then repaints. Drops from the browser are turned into file drops, so both kinds share one path
 * to the load.
 */
#include "editor/slots/SlotComponent.h"

#include "editor/slots/IrFiles.h"
#include "skin/SlotColours.h"

ItemRightMenu::Groups SlotComponent::fileMenuItems()
{
    using enum ItemRightMenu::Item;
    return { { loadIr, unloadIr, copyIr, copyIrAndParams, paste }, { favourite }, { revealFile } };
}

SlotComponent::SlotComponent (CabSlot shownSlot, const ItemRightMenu::Groups& menuItems)
    : slot (shownSlot), menu (slot, *this, menuItems)
{
    // Set directly instead of through update, which would call the pure virtual refresh before the
    // subclass is built.
    fileLabel.setFileName (slot.irName());
    fileLabel.addMouseListener (this, false);
    addAndMakeVisible (fileLabel);

    slot.processor.getController().addListener (this);
    followSettings ({ cabIrStrokeColourKey (slot.index) });
}

bool SlotComponent::isInterestedInFileDrag (const juce::StringArray& paths)
{
    return std::ranges::any_of (paths, isIrPath);
}

void SlotComponent::filesDropped (const juce::StringArray& paths, int, int)
{
    // Done first, as a refused drop must clear the drag state too.
    setDragOver (false);

    if (isInterestedInFileDrag (paths))
        slot.load (*std::ranges::find_if (paths, isIrPath));
}

bool SlotComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return isIrPath (details.description.toString());
}

void SlotComponent::itemDropped (const SourceDetails& details)
{
    filesDropped (details.description.toString(), details.localPosition.x, details.localPosition.y);
}

void SlotComponent::cabinetChanged (int changedSlot)
{
    if (changedSlot == slot.index)
        update();
}

void SlotComponent::setDragOver (bool isOver)
{
    dragOver = isOver;
    update();
}

void SlotComponent::update()
{
    fileLabel.setFileName (slot.irName());
    refresh();
    repaint();
}
