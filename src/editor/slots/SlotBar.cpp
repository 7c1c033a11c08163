#include "editor/slots/SlotBar.h"

#include "skin/SkinResources.h"

SlotBar::SlotBar (CabSlot shownSlot, const ItemRightMenu::Groups& menuItems, agui::CornerRadii buttonRadii)
    : SlotComponent (shownSlot, menuItems),
      powerButtonRadii (buttonRadii),
      powerButton (slot.processor, slot.hostIndex (er3::SlotParam::enabled), {}, {})
{
    powerButton.setTriggeredOnMouseDown (false);
    powerButton.setSize (powerButtonWidth, barHeight);
    powerButton.onParamChanged = [this] { repaint(); };
    powerButton.mouseEnterHook = powerButton.mouseExitHook = [this] (const juce::MouseEvent&) { hoverChanged(); };
    addAndMakeVisible (powerButton);
    addFileNameLabel (nameLabel);
}

void SlotBar::refresh()
{
    const auto& skin = SkinResources::instance();
    const auto colour = slot.colour();

    const auto buttonBackground = skin.makeSlotColourTag (colour);
    buttonBackground->setCornerRadii (powerButtonRadii);
    powerButton.setBackground (buttonBackground);
    powerButton.setITag (skin.makePowerIcon (colour));

    nameLabel.setTextColour (SkinResources::contrastTextColour (colour));
    nameLabel.setText (slot.irName());
}

void SlotBar::layOutBar (int right)
{
    constexpr int gap = 1, textMargin = 6;

    barArea = juce::Rectangle (right, barHeight).withTrimmedLeft (powerButtonWidth + gap);
    nameLabel.setBounds (barArea.reduced (textMargin, 0));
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

void SlotBar::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        menu.showAt (event.getScreenPosition());
    else if (event.mods.isLeftButtonDown() && event.y <= barHeight)
        slot.toggle (er3::SlotParam::enabled);
}
