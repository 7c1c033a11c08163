#pragma once

#include "editor/controls/KnobMenu.h"
#include "editor/controls/ParamToggle.h"
#include "editor/topbar/OutputMeter.h"
#include "gui/labels/FreeTypeLabel.h"

/** The right end of the top bar: Doubler, Stereo In, the meter, Room, NonLin and the volume. */
class OutputControls : public juce::Component
{
public:
    explicit OutputControls (MvlProcessor& processorToEdit);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** A stage with a switch and an amount. While it is off, its knob is locked and shows 0. */
    struct Effect
    {
        ParamToggle toggle;
        int amountIndex;
        juce::Colour colour;
        KnobWithLabel knob { KnobWithLabel::LabelMode::whileEditing };
    };

    void addToggle (ParamToggle& toggle, int width);
    void addKnob (KnobWithLabel& knob, int hostIndex);
    void addEffect (Effect& effect);

    MvlProcessor& processor;
    KnobMenu knobMenu;
    ParamToggle doubler, stereoIn;
    OutputMeter meter;
    Effect room, nonLin;
    agui::FreeTypeLabel volumeLabel;
    KnobWithLabel volumeKnob { KnobWithLabel::LabelMode::whileEditing };
};
