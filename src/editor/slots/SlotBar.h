#pragma once

#include "editor/controls/ParamToggle.h"
#include "editor/slots/SlotComponent.h"

/** A slot widget whose top is a bar in the slot's colour, with the power button and the IR's name.
    A click on the bar switches the slot, and a right click anywhere opens the menu. */
class SlotBar : public SlotComponent
{
public:
    static constexpr int barHeight = 18, powerButtonWidth = 23;

    void mouseDown (const juce::MouseEvent& event) override;

protected:
    /** The radii round the power button. */
    SlotBar (CabSlot shownSlot, const ItemRightMenu::Groups& menuItems, agui::CornerRadii buttonRadii);

    void refresh() override;

    /** The pointer has entered or left the power button, of which this component gets no event. */
    virtual void hoverChanged() {}

    /** The bar runs from the power button to `right`. */
    void layOutBar (int right);
    void paintBar (juce::Graphics& g) const;

    /** The slot's colour, faded while the slot is off. */
    juce::Colour getShownColour() const;

    /** A colour for text that reads on that one. */
    juce::Colour getInkColour() const;

private:
    const agui::CornerRadii powerButtonRadii;
    ParamToggle powerButton;
    juce::Rectangle<int> barArea;
};
