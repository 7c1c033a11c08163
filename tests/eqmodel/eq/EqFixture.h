/*
 * Gives EQ tests a live processor, short ways to its parameters, and two measures of an edit: the
 * gestures now open and the undo steps it left. It listens to the processor, so begin and end
 * calls move openGestures up and down. Tests add bands with given(), act, and then count.
 */
#pragma once

#include "processor/ProcessorFixture.h"
#include "support/MessagePump.h"

#include <gmock/gmock.h>

namespace test
{
/** A new processor with its EQ switched on, and a host that counts the gestures that are open. */
class EqFixture : public testing::Test, private juce::AudioProcessorListener
{
protected:
    using Id = dsp1d::BandParamId;
    using Type = dsp1d::EQFilterType;
    using Channel = dsp1d::ChannelMode;
    using Source = equi::EditController::Source;
    using Settings = equi::Settings;

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    EqFixture()
    {
        // Switching the bypass is a change too, so the history is cleared after it, before a test
        // starts counting.
        eqBypass().setBool (false);
        processor.resetHistory (true);
        processor.addListener (this);
    }

    ~EqFixture() override { processor.removeListener (this); }

    dsp1d::AParam& eqBypass() const { return *processor.getEqParam (dsp1d::ZEQKernel::bypassId); }
    dsp1d::AParam& param (int band, Id id) const { return *model.bandParams (band)[id]; }
    double value (int band, Id id) const { return param (band, id).getValue(); }

    /** Leaves no undo step. */
    int given (float hz, float gainDb, Type type = Type::bell, Channel::Id placement = Channel::stereo)
    {
        const int band = controller.addBand (hz, gainDb, type, placement);
        processor.resetHistory (true);
        return band;
    }

    // Undoes everything while counting, then redoes it all, so the values end where they were.
    int undoSteps()
    {
        int steps = 0;

        while (processor.undo())
            ++steps;

        while (processor.redo())
        {}

        return steps;
    }

    // The order matters: the folder is there before the processor and outlives it, and the
    // references below are taken from a processor already built.
    TemporaryDataFolder data;
    MvlProcessor processor;
    equi::EqViewModel& model = processor.getEqViewModel();
    equi::EditController& controller = processor.getEqEditController();
    Settings& settings = model.settings();
    int openGestures = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++openGestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { --openGestures; }
};
} // namespace test
