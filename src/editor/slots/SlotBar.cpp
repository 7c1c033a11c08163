/*
 * Draws and lays out the coloured bar at the top of a slot widget, and turns clicks into power
 * switching or menu preparation. A change of the enabled parameter reaches update through the
 * power button; that calls refresh for the button's images and the label's ink and then repaints,
 * so that all of them follow one on/off state.
 */
#include "editor/slots/SlotBar.h"

#include "skin/SkinResources.h"

SlotBar::SlotBar (CabSlot shownSlot, const ItemRightMenu::Groups& menuItems, agui::CornerRadii buttonRadii)
    : SlotComponent (shownSlot, menuItems),
      powerButtonRadii (buttonRadii),
      powerButton (slot.processor, slot.hostIndex (er3::SlotParam::enabled), {}, {})
{
    powerButton.setTriggeredOnMouseDown (false);
    powerButton.setSize (powerButtonWidth, barHeight);
    powerButton.onParamChanged = [this] { update(); };
    powerButton.mouseEnterHook = powerButton.mouseExitHook = [this] (const juce::MouseEvent&) { hoverChanged(); };
    addAndMakeVisible (powerButton);
}

void SlotBar::refresh()
{
    const auto& skin = SkinResources::instance();
    const auto colour = slot.colour();

    const auto buttonBackground = skin.makeSlotColourTag (colour);
    buttonBackground->setCornerRadii (powerButtonRadii);
    powerButton.setBackground (buttonBackground);
    powerButton.setITag (skin.makePowerIcon (colour));

    fileLabel.setTextColour (getInkColour());
}

void SlotBar::layOutBar (int right)
{
    constexpr int gap = 1, textMargin = 6;

    // With `right` at 200 the bar covers x from 24 to 200, after 23 for the button and 1 for the
    // gap, and the label covers 30 to 194.
    barArea = juce::Rectangle (right, barHeight).withTrimmedLeft (powerButtonWidth + gap);
    fileLabel.setBounds (barArea.reduced (textMargin, 0));
}

void SlotBar::paintBar (juce::Graphics& g) const
{
    g.setColour (getShownColour());
    g.fillRect (barArea);
}

juce::Colour SlotBar::getShownColour() const
{
    return slot.isOn (er3::SlotParam::enabled) ? slot.colour() : SkinResources::fadedColour (slot.colour());
}

juce::Colour SlotBar::getInkColour() const
{
    // Every colour is dark once it has faded into the panel.
    constexpr juce::uint32 inkWhileOff = 0xffb9b9b9;
    return slot.isOn (er3::SlotParam::enabled) ? SkinResources::contrastTextColour (slot.colour())
                                               : juce::Colour (inkWhileOff);
}

void SlotBar::mouseDown (const juce::MouseEvent& event)
{
    // The label passes its mouse events on in its own coordinates, but layOutBar starts it at the
    // bar's top, so y means the same for both.
    if (event.mods.isRightButtonDown())
        menu.updateFavoriteAndPasteItems (event.getScreenPosition());
    else if (event.mods.isLeftButtonDown() && event.y <= barHeight)
        slot.toggle (er3::SlotParam::enabled);
}
