/*
 * Binds a drop-down to a slot's mutations parameter both ways: the follower shows the parameter's
 * value, and a choice by menu or wheel goes to the controller through onChange. Item ids are the
 * value's index plus firstId, so index 2 shows as id 3 and is sent back as 2.
 */
#include "editor/slots/MutationChoice.h"

namespace
{
constexpr int firstId = 1;
}

MutationChoice::MutationChoice (const CabSlot& slot)
    : follower ([this] (dsp1d::AParam& param)
                { setSelectedId (firstId + param.getIndex(), juce::dontSendNotification); })
{
    constexpr int fontSize = 11;
    constexpr juce::uint32 borderColour = 0xff979797;

    auto& look = getMenuModel();
    look.fontSize = fontSize;
    look.justification = agui::TextJustification::centred;
    look.subMenuArrow = nullptr;
    look.borderColour = juce::Colour (borderColour);

    const auto param = slot.param (er3::SlotParam::mutations);
    const auto& labels = param->getInfo()->getLabels();

    for (int i = 0; i < labels.size(); ++i)
        addItem (firstId + i, labels[i]);

    getProperties().set (MvlProcessor::UI::paramIndexProperty, param->getHostIndex());
    onChange = [this, &controller = slot.processor.getController(), hostIndex = param->getHostIndex()]
    { controller.setParamInt (hostIndex, getSelectedId() - firstId); };

    // Comes after the items are added, so that the first refresh finds the current value's item.
    follower.listenTo (param);
    follower.refreshAll();
}

void MutationChoice::onMouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    constexpr float wheelScale = 0.2f;

    const auto lastId = firstId + getPopUpMenu().getNumItems() - 1;
    const auto id = std::clamp (getSelectedId() + wheelStepper.takeSteps (wheelScale * wheel.deltaY), firstId, lastId);

    // At either end the clamp gives back the same id and nothing is sent; otherwise the
    // notification runs onChange, which sets the parameter.
    if (id != getSelectedId())
        setSelectedId (id, juce::sendNotificationSync);
}
