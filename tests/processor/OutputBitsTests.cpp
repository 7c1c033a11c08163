#include "processor/ProcessorFixture.h"
#include "support/BitHash.h"
#include "support/RecordInput.h"

#include <cstdio>
#include <functional>

namespace
{
using namespace test;

/** Plays the processor through a session and hashes what comes out, phase by phase. */
class OutputBits : public ProcessorFixture
{
public:
    using ProcessorFixture::processor;

    void loadEightResponses()
    {
        for (int slot = 0; slot < numCabSlots; ++slot)
        {
            const int taps = 600 + 700 * slot;
            const auto first = decayingNoise (taps, 40u + (unsigned) slot);
            const auto file = slot == 5   ? writeIR ("s5.wav", { first, decayingNoise (taps, 90u) })
                              : slot == 6 ? writeIR ("s6.wav", { first }, 44100.0)
                                          : writeIR ("s" + juce::String (slot) + ".wav", { first });
            controller.loadCabinetIr (slot, file);
            processor.getParam (cabParamIndex (slot, er3::SlotParam::enabled))->setBool (true);
        }
    }

    void prepare (double newRate, int maxBlock)
    {
        sessionRate = newRate;
        largestCall = maxBlock;
        processor.prepareToPlay (newRate, maxBlock);
    }

    /** Plays `frames` at least, in calls of the lengths above that fit, calling `automate (call)` before each. */
    void play (int frames, const std::function<void (int)>& automate = {})
    {
        for (int done = 0; done < frames; ++call)
        {
            if (automate)
                automate (call);

            // The group's own thread rebuilds the convolution for the calls that it has settled on whenever it next
            // looks; here it is rebuilt before every call, so that each plan takes over in the same call in every run.
            processor.getIrGroup().replanNow();

            const int length = std::min (
                steadyCall > 0 ? steadyCall : recordCallLengths[call % std::size (recordCallLengths)], largestCall);
            juce::AudioBuffer<double> block (2, length);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    block.setSample (channel, i, recordInputAt (channel, frame + i, sessionRate));

            // Its own thread would otherwise rebuild in the middle of a call, as soon as the call's first samples
            // settle the calls, and hear only part of it. It takes the edit lock first, which the audio road never
            // takes, so holding it here keeps that thread to the gaps between calls, where it finds what is above.
            const std::scoped_lock edits (processor.getEditLock());

            if (hostBypassed)
                processor.processBlockBypassed (block, noMidi);
            else
                processor.processBlock (block, noMidi);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                hash.add (dsp1d::AudioBufferView<const double>::ofRow (block.getReadPointer (channel), length));
            frame += length;
            done += length;
        }
    }

    /** The hash so far, and starts the next. */
    std::uint64_t phaseHash() { return std::exchange (hash, {}).value(); }

    void load (const juce::MemoryBlock& state) { restore (processor, state); }

    void setNormalised (int hostIndex, double value) { processor.getParam (hostIndex)->setNormalised (value); }

    bool hostBypassed = false;
    int steadyCall = 0; // When not 0, the length of every call.
    juce::MemoryBlock firstState;

private:
    double sessionRate = rate;
    int largestCall = 8192, call = 0;
    long frame = 0;
    BitHash hash;
    juce::MidiBuffer noMidi;
};

/** The controls of the cabinets, the mixer, the room, the nonlinear model, master gain and the doubler, in host
    order, each moved to a value of its own. Their listeners on the message thread do not run here.
*/
void moveControl (MvlProcessor& processor, int call)
{
    constexpr int firstEqParam = 163;
    const int index = call % firstEqParam;
    const auto value = std::fmod (0.618033988749895 * (call + 1), 1.0);
    processor.getParam (index)->setNormalised (value);
}

// Recorded from the plug-in before its chain learnt to copy and clear less: the figures say that none of that changed
// a sample, at any call length, through every control moved while playing, either bypass, solo and mute, state loads
// and new rates. A change that is meant to be heard, or one in the rounding of the convolution, needs them recorded
// again: the test prints the new ones.
TEST_F (OutputBits, TheWholeRoadSoundsBitForBitAsRecorded)
{
    struct Phase
    {
        const char* name;
        std::uint64_t hash;
        std::function<void (OutputBits&)> play;
    };

    const Phase phases[] {
        { "calls of every length", 0xd79b1d50a0c1b644ull, [] (OutputBits& t) { t.play (96000); } },
        { "bypass, host bypass, solo and mute", 0x4ff02733746e2b8aull,
          [] (OutputBits& t)
          {
              t.setNormalised (bypassParamIndex, 0.0);
              for (int slot = 0; slot < numCabSlots; ++slot)
              {
                  t.setNormalised (cabParamIndex (slot, er3::SlotParam::enabled), 1.0);
                  t.setNormalised (cabParamIndex (slot, er3::SlotParam::mute), 0.0);
                  t.setNormalised (cabParamIndex (slot, er3::SlotParam::solo), 0.0);
              }
              t.play (9000);
              t.setNormalised (bypassParamIndex, 1.0);
              t.play (9000);
              t.setNormalised (bypassParamIndex, 0.0);
              t.play (9000);
              t.hostBypassed = true;
              t.play (9000);
              t.hostBypassed = false;
              t.play (9000);
              t.setNormalised (cabParamIndex (2, er3::SlotParam::solo), 1.0);
              t.play (9000);
              t.setNormalised (cabParamIndex (3, er3::SlotParam::mute), 1.0);
              t.setNormalised (cabParamIndex (2, er3::SlotParam::solo), 0.0);
              t.play (9000);
          } },
        { "states loaded while playing", 0xb4738bfe38b14cf9ull,
          [] (OutputBits& t)
          {
              const auto now = stateOf (t.processor);
              t.load (t.firstState);
              t.play (30000);
              t.load (now);
              t.play (30000);
          } },
        { "every control moved", 0xea9875851ad4fea2ull,
          [] (OutputBits& t) { t.play (240000, [&] (int call) { moveControl (t.processor, call); }); } },
        // From the first state again, as the controls moved above leave no slot heard, and so none of the responses
        // that a new rate resamples.
        { "new rates", 0x2630d8ca291fc794ull,
          [] (OutputBits& t)
          {
              t.load (t.firstState);
              t.prepare (96000.0, 333);
              t.play (60000);
              t.prepare (44100.0, 8192);
              t.play (40000);
          } },
        // Calls that settle on one length have heads that follow it, which calls of every length in turn never get.
        // From the first state again, as the controls moved above leave few slots heard.
        { "calls that settle", 0x0b8398f98602d181ull,
          [] (OutputBits& t)
          {
              t.prepare (rate, 8192);
              t.load (t.firstState);

              for (const int length : { 512, 1024, 4096, 8192, 700 })
              {
                  t.steadyCall = length;
                  t.play (30000);
              }
              t.steadyCall = 0;
          } },
    };

    loadEightResponses();
    setNormalised (nonlinearParamIndex, 0.9);
    prepare (rate, 8192);
    firstState = stateOf (processor);

    bool same = true;

    for (const auto& phase : phases)
    {
        phase.play (*this);
        const auto hash = phaseHash();
        same = same && hash == phase.hash;
        std::printf ("  { \"%s\", 0x%016llxull },\n", phase.name, static_cast<unsigned long long> (hash));
    }

    EXPECT_TRUE (same);
}
} // namespace
