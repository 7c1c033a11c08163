#pragma once

#include "editor/controls/KnobWithLabel.h"
#include "gui/menus/PopUpMenu.h"

/** The context menu that the knobs of one panel share. Its one item, "Edit", lets the user type the knob's value. */
class KnobMenu
{
public:
    KnobMenu()
    {
        menu.getModel().itemWidth = width;
        menu.addItem (editItem, "Edit");

        menu.onItemSelected = [this] (int id) { onKnobMenuItem (id); };
    }

    /** Makes a right click on the knob open this menu. */
    void attachTo (KnobWithLabel& knob)
    {
        knob.onPopupRequest = [this] (KnobWithLabel& clicked, int screenX, int screenY)
        { showKnobMenu (clicked, screenX, screenY); };
    }

private:
    void showKnobMenu (KnobWithLabel& clicked, int screenX, int screenY)
    {
        clickedKnob = &clicked;
        menu.showAt ({ screenX, screenY }, false, false, clicked.getParentComponent());
    }

    void onKnobMenuItem (int id)
    {
        if (id == editItem && clickedKnob != nullptr)
            clickedKnob->showValueEditor();
    }

    static constexpr int width = 70, editItem = 1;

    agui::PopUpMenu menu;
    juce::Component::SafePointer<KnobWithLabel> clickedKnob;
};
