#pragma once

#include "editor/controls/ParamToggle.h"
#include "editor/slots/SlotComponent.h"

/** What stands beside a slot's corner on the mixer pad: its name and weight, its IR's name, and mute and solo.
    A right click on the IR's name opens the slot's menu, and a double click asks for another file. */
class MixerVertexLabel final : public SlotComponent
{
public:
    /** The side of its vertex on which a label lies. */
    enum class Placement
    {
        top = 1,
        leftUpper = 2,
        rightUpper = 4,
        bottom = 8,
        leftLower = 16,
        rightLower = 32
    };

    /** The side that faces away from a polygon of `count` vertices, which are numbered clockwise from the top. */
    static Placement placementFor (int vertex, int count) noexcept;

    MixerVertexLabel (MvlProcessor& processor, int slotIndex);

    /** The weight runs from 0 to 1. */
    void showVertex (const juce::String& name, double weight);

    /** Moves to that side of a point in the parent, with the name nearest to the point. */
    void placeBeside (juce::Point<int> vertex, Placement placement);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    void refresh() override;
    void layoutForPlacement (Placement placement);

    ParamToggle muteButton, soloButton;
    agui::FreeTypeLabel nameLabel, weightLabel;
};
