#pragma once

#include "editor/slots/FileNameLabel.h"
#include "editor/slots/ItemRightMenu.h"

/** The base of the widgets that stand for a slot's IR. It owns the slot's context menu, follows the slot's IR and
    colour, and loads an IR file that is dropped on it from the desktop or from the browser. Message thread only.
*/
class SlotComponent : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public juce::DragAndDropTarget,
                      private MvlController::Listener,
                      private unst::SettingsBase::Listener
{
public:
    /** Of several files, the first IR is loaded. */
    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray&, int, int) override { setDragOver (true); }
    void fileDragExit (const juce::StringArray&) override { setDragOver (false); }
    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    /** The browser describes what it drags by its path. */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails&) override { setDragOver (true); }
    void itemDragExit (const SourceDetails&) override { setDragOver (false); }
    void itemDropped (const SourceDetails& details) override;

protected:
    /** The items of the menu on the mixer's widgets. */
    static ItemRightMenu::Groups fileMenuItems();

    SlotComponent (CabSlot shownSlot, const ItemRightMenu::Groups& menuItems);

    /** Called when the slot's IR or colour has changed, and when a drag has come or gone. A repaint follows.
        The subclass's constructor makes the first call. */
    virtual void refresh() = 0;

    /** Makes these settings call `refresh` too. */
    void followSettings (const std::vector<int>& keys) { slot.processor.getSettings().addListenerForKeys (this, keys); }

    /** Refreshes and repaints. */
    void update();

    bool isDragOver() const noexcept { return dragOver; }

    const CabSlot slot;
    ItemRightMenu menu;

    /** Shows the IR's name by itself. Its mouse events also come to this component. */
    FileNameLabel fileLabel;

private:
    void cabinetChanged (int changedSlot) override;
    void keyChanged (int) override { update(); }
    void setDragOver (bool isOver);

    bool dragOver = false;
};
