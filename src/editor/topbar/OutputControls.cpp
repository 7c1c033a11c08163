/*
 * Builds the controls at the right end of the bar, binds them to host parameters and lays them
 * out. The constructor passes each toggle and knob through addToggle, addKnob or addEffect, which
 * size it and make it visible. resized() then packs them from the right edge leftwards, and
 * paint() draws a bracket from the bounds that resized() has set, to tie the Room and NonLin
 * toggles to their knobs.
 */
#include "editor/topbar/OutputControls.h"

#include "processor/HostParams.h"
#include "processor/MvlProcessor.h"
#include "skin/SkinResources.h"

namespace
{
constexpr int toggleHeight = 24, controlGap = 10;
constexpr int knobSize = 35, valueWidth = 60, labelHeight = 20, valueGap = 5;

const SkinResources& skin()
{
    return SkinResources::instance();
}

/** A bracket under a toggle and a knob, from the middle of one to the middle of the other. */
void paintBracket (juce::Graphics& g, juce::Rectangle<int> toggle, juce::Rectangle<int> knob, juce::Colour colour)
{
    constexpr int clearance = 3, depth = 5;

    const auto top = toggle.getBottom() + clearance, bottom = top + depth;
    // The knob's component also has room for the value text on its left, so its centre is not the
    // middle of the knob. That middle is measured from the right edge instead: 35 / 2 gives 17
    // pixels in from it.
    const auto left = toggle.getCentreX(), right = knob.getRight() - knobSize / 2;

    g.setColour (colour.withAlpha (0.25f));
    g.drawVerticalLine (left, float (top), float (bottom));
    g.drawVerticalLine (right, float (top), float (bottom));
    g.drawHorizontalLine (bottom, float (left), float (right));
}
} // namespace

OutputControls::OutputControls (MvlProcessor& processorToEdit)
    : processor (processorToEdit),
      doubler (processor, doublerEnableParamIndex, skin().makeDoublerText(), skin().makeDoublerBackground()),
      stereoIn (processor, irGroupParamIndex (er3::GroupParam::stereoMode), skin().makeStereoInText(),
                skin().makeStereoInBackground()),
      meter (processor.getOutputMeter(), processor.getSettings()),
      room { { processor, irGroupParamIndex (er3::GroupParam::roomEnabled), skin().makeRoomText(),
               skin().makeRoomBackground() },
             irGroupParamIndex (er3::GroupParam::room),
             juce::Colour (SkinResources::roomColour) },
      nonLin { { processor, nonlinearEnableParamIndex, skin().makeNonLinText(), skin().makeNonLinBackground() },
               nonlinearParamIndex,
               juce::Colour (SkinResources::nonLinColour) }
{
    addToggle (doubler, 70);
    addToggle (stereoIn, 70);

    meter.setSize (100, 14);
    addAndMakeVisible (meter);

    addEffect (room);
    addEffect (nonLin);

    volumeLabel.setText ("Vol");
    volumeLabel.setJustification (agui::TextJustification::centred);
    volumeLabel.setTextColour (SkinResources::lightTextColour());
    volumeLabel.setSize (40, labelHeight);
    addAndMakeVisible (volumeLabel);
    // Added after the label, so that it lies in front and its value text can cover "Vol".
    addKnob (volumeKnob, masterGainParamIndex);
}

void OutputControls::addToggle (ParamToggle& toggle, int width)
{
    toggle.setSize (width, toggleHeight);
    addAndMakeVisible (toggle);
}

void OutputControls::addKnob (KnobWithLabel& knob, int hostIndex)
{
    knob.layout (knobSize, valueWidth, labelHeight, valueGap, KnobWithLabel::Placement::left, false);
    knob.bind (processor, hostIndex);
    knobMenu.attachTo (knob);
    addAndMakeVisible (knob);
}

void OutputControls::addEffect (Effect& effect)
{
    // The toggle goes in before the knob, which must lie in front for its value text to cover the
    // toggle.
    addToggle (effect.toggle, 50);
    addKnob (effect.knob, effect.amountIndex);
    effect.knob.setColour (effect.colour);

    // The reference stays valid because the effect is a member that owns the toggle holding this
    // callback.
    effect.toggle.onParamChanged = [&effect]
    {
        const auto isOff = !effect.toggle.getToggleState();
        effect.knob.setKnobDisabled (isOff);

        if (isOff)
            effect.knob.getKnob().setValue (0.0f);
    };
    // Run once by hand, so that the knob starts out locked or free to match the toggle without
    // waiting for a first change.
    effect.toggle.onParamChanged();
}

void OutputControls::paint (juce::Graphics& g)
{
    for (const auto* effect : { &room, &nonLin })
        paintBracket (g, effect->toggle.getBounds(), effect->knob.getBounds(), effect->colour);
}

void OutputControls::resized()
{
    // A knob's value appears to its left only while it is turned, and then covers the toggle or label there.
    constexpr int rightMargin = 6, knobDrop = 2, knobRoom = knobSize + controlGap;

    auto right = getWidth() - rightMargin;

    // `right` is the edge that the next control ends at, and `width` is how far it then moves,
    // which for a knob is less than the component's own width. In a bar 600 wide the volume knob
    // ends at 594 and takes 45, the label spans 509 to 549, and the NonLin knob ends at 499.
    const auto place = [&] (juce::Component& control, int width, int drop = 0)
    {
        control.setTopRightPosition (right, (getHeight() - control.getHeight()) / 2 + drop);
        right -= width;
    };
    const auto placeWithGap = [&] (juce::Component& control) { place (control, control.getWidth() + controlGap); };

    place (volumeKnob, knobRoom, knobDrop);
    placeWithGap (volumeLabel);

    // Placement runs from right to left, so NonLin comes first here to stand to the right of Room.
    for (auto* effect : { &nonLin, &room })
    {
        place (effect->knob, knobRoom, knobDrop);
        placeWithGap (effect->toggle);
    }

    placeWithGap (meter);
    placeWithGap (stereoIn);
    placeWithGap (doubler);
}
