#pragma once

#include "editor/slots/CabSlot.h"
#include "gui/menus/ComboBox.h"
#include "gui/values/ParamFollower.h"
#include "gui/values/WheelStepper.h"

/** The drop-down of a slot's mutations. The wheel steps through them, and stops at the ends. */
class MutationChoice final : public agui::ComboBox
{
public:
    explicit MutationChoice (const CabSlot& slot);

private:
    void onMouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    agui::WheelStepper wheelStepper { .reversed = true };
    agui::ParamFollower follower;
};
