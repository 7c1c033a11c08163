/*
 * Copies the main input to the output and turns what the framework asks of it into public fields
 * that a test can read. The hooks are private, so a test drives them through the base class and
 * then looks at the counters, the call list and the losses. The state carries one extra string,
 * and a single predicate decides both whether it is readable beforehand and whether it is taken
 * over on load.
 */
#pragma once

#include "core/Exception.h"
#include "framework/plugin/APlugin.h"

#include <functional>
#include <vector>

namespace test
{
/** Passes its main input through, and keeps a record of the hooks that were called. */
class TestPlugin : public dsp1d::APlugin<double, 1>
{
public:
    /** A call of `process` with its length, or of a MIDI hook with one of the negative marks. */
    using Call = std::pair<std::uint64_t, int>;
    static constexpr int midiMessage = -1, midiParam = -2;

    explicit TestPlugin (bool withMidi = false) : APlugin (withMidi, false, makeBusesProperties (2, 2, 2))
    {
        addSupportedChannelLayout (2, 2, 0);
        addParam (gain);
        addParam (mode);
        addParam (hidden, false);
        // `process` and the MIDI hooks append to this list; the first 64 entries fit without a new
        // allocation.
        calls.reserve (64);
    }

    const dsp1d::AParam::Ptr gain = dsp1d::AParam::create ("Gain", dsp1d::ParamInfo::makeDecibels (0, -24, 24));
    const dsp1d::AParam::Ptr mode = dsp1d::AParam::create ("Mode", dsp1d::ParamInfo::makeChannelModeChoice());
    const dsp1d::AParam::Ptr hidden = dsp1d::AParam::create ("Hidden", dsp1d::ParamInfo::makePercent (0));
    juce::String extra;

    /** A state whose extra entry holds this fails to read. */
    juce::String refusedExtra = "refused";

    /** What the last state or preset lost. */
    std::vector<dsp1d::StateLoad::Loss> lastLosses;

    std::vector<Call> calls;
    std::function<void()> onPrepare = [] {};
    double dspRate = 0.0;
    int dspInputs = 0, numPrepares = 0, numResets = 0;
    float midiValue = 0.0f;

private:
    void prepareDSP (double sampleRate, int, int numInputs, int) override
    {
        dspRate = sampleRate;
        dspInputs = numInputs;
        ++numPrepares;
        // Runs last, so that the callback already sees the new rate, input count and number of
        // prepares.
        onPrepare();
    }

    void process (Output output, Input input, std::uint64_t position) override
    {
        // The input may have more rows than the output; the surplus is not heard.
        output.copyFrom (input.sliceRows (0, output.rows));
        calls.emplace_back (position, output.length);
    }

    void handleMidiParam (int, float value, std::uint64_t position) override
    {
        midiValue = value;
        calls.emplace_back (position, midiParam);
    }

    void handleMidiMessage (const juce::MidiMessage&, std::uint64_t at) override
    {
        calls.emplace_back (at, midiMessage);
    }
    void resetDSP() override { ++numResets; }
    juce::AudioProcessorEditor* createUI() override { return new UI (*this); }
    juce::String getPluginName() const override { return "Test"; }
    void addStateExtras (dsp1d::DumpObj& state, bool, bool) override { state.setString ("extra", extra); }
    // A missing entry leaves `extra` as it is, while an unreadable one empties it and is reported
    // as a loss.
    void applyStateExtras (const dsp1d::DumpObj& state, bool, dsp1d::StateLoad& load) override
    {
        if (!state.containsKey ("extra"))
            return;

        if (extraReads (state))
            return state.get ("extra", extra);

        extra = {};
        load.lose (dsp1d::StateLoad::Part::extra, "extra");
    }

    bool stateExtrasReadWhole (const dsp1d::DumpObj& state) const override { return extraReads (state); }
    void stateLoaded (const dsp1d::StateLoad& load) override { lastLosses = load.getLosses(); }

    // A missing entry counts as readable. The type is checked first, so that only a string is
    // fetched and compared.
    bool extraReads (const dsp1d::DumpObj& state) const
    {
        return !state.containsKey ("extra")
               || (state.has<juce::String> ("extra") && state.get<juce::String> ("extra") != refusedExtra);
    }
};
} // namespace test
