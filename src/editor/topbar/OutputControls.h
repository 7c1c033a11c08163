#pragma once

#include "editor/topbar/OutputMeter.h"
#include "editor/topbar/ParamToggle.h"
#include "gui/labels/FreeTypeLabel.h"
#include "gui/menus/PopUpMenu.h"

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
        juce::Component knob {};
    };

    void addToggle (ParamToggle& toggle, int width);
    void addEffect (Effect& effect);

    MvlProcessor& processor;
    ParamToggle doubler, stereoIn;
    OutputMeter meter;
    Effect room, nonLin;
    agui::FreeTypeLabel volumeLabel;
    juce::Component volumeKnob;
};
