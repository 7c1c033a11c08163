#include "cabinet/slots/HandOffConvolver.h"
#include "cabinet/slots/SlotGroupInput.h"
#include "support/BitHash.h"
#include "support/RecordInput.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

using namespace dsp1d;
using namespace test;

namespace
{
constexpr int largestCall = 8192;

ABuffer<float> response (int taps, int rows, unsigned seed)
{
    ABuffer<float> ir (rows, taps);

    for (int row = 0; row < rows; ++row)
        std::ranges::transform (decayingNoise (taps, seed + static_cast<unsigned> (row)), ir[row],
                                [] (double x) { return static_cast<float> (x); });

    return ir;
}

/** Three slots of a group and one without, with long responses whose later stages cut their transforms into passes,
    played in calls of every length and in calls that settle, through new responses and restarts, all hashed.
*/
class SlotEngines
{
public:
    explicit SlotEngines (double sessionRate) : rate (sessionRate)
    {
        const ProcessSpec spec { rate, largestCall, largestCall, ChannelLayout (ChannelLayout::stereo) };
        group.prepare (spec);

        for (auto& slot : grouped)
            slot.prepare (spec, &group);

        alone.prepare (spec);
    }

    /** Slot 0 and the one alone hear the left input, slot 1 both, slot 2 the left through both rows. */
    void setResponses (unsigned seed)
    {
        grouped[0].setIR (response (70000, 1, seed), false);
        grouped[1].setIR (response (150000, 2, seed + 10), true);
        grouped[2].setIR (response (20000, 2, seed + 20), false);
        alone.setIR (response (150000, 1, seed + 30), false);
    }

    /** Plays `frames` at least, in calls of `steady` samples or of every length, calling `before (call)` first. */
    void play (int frames, int steady = 0, const std::function<void (int)>& before = {})
    {
        for (int done = 0; done < frames; ++call)
        {
            if (before)
                before (call);

            // The group's thread would replan between some calls; here it looks before each.
            for (auto& slot : grouped)
                slot.replan();

            alone.replan();

            const int length = steady > 0 ? steady : recordCallLengths[call % std::size (recordCallLengths)];
            ABuffer<double> in (2, length), out (2, length);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    in[channel][i] = recordInputAt (channel, frame + i, rate);

            group.write (in);

            for (std::size_t slot = 0; slot < grouped.size(); ++slot)
                if (slot != asleep)
                {
                    grouped[slot].process (out, in, &group);
                    hash.add (out);
                }

            alone.process (out, in);
            hash.add (out);
            frame += length;
            done += length;
        }
    }

    std::uint64_t phaseHash() { return std::exchange (hash, {}).value(); }

    const double rate;
    er3::SlotGroupInput group;
    std::array<er3::HandOffConvolver, 3> grouped;
    er3::HandOffConvolver alone;
    std::size_t asleep = grouped.size(); // A slot that the group does not play meanwhile.

private:
    int call = 0;
    std::int64_t frame = 0;
    BitHash hash;
};
} // namespace

// Recorded before the engine was cut into the classes it has now: the figures say that no redesign changed a sample
// of a long response, in any of its stages, their passes and their step layouts, at rates from 44.1 to 192 kHz. A
// change that is meant to change the rounding needs them recorded again: the test prints the new ones.
TEST (SlotEngineBits, LongResponsesSoundBitForBitAsRecorded)
{
    struct Phase
    {
        const char* name;
        std::function<void (SlotEngines&)> play;
    };

    const Phase phases[] {
        { "calls of every length", [] (SlotEngines& t) { t.play (60000); } },
        // Each settles a head of its own, and with it a layout of the stages' steps.
        { "calls that settle",
          [] (SlotEngines& t)
          {
              for (const int length : { 128, 256, 512, 1024, 64, 8192 })
                  t.play (40000, length);
          } },
        // The second response waits for the first one's fade to end, unheard, and then fades in itself.
        { "new responses during a fade",
          [] (SlotEngines& t)
          {
              t.play (30000, 0,
                      [&] (int call)
                      {
                          if (call == 4)
                              t.setResponses (100);
                          if (call == 9)
                              t.setResponses (200);
                      });
              t.play (60000);
          } },
        // A slot that the group leaves out for a while, then resets, starts from silence where the others are.
        { "a restart away from where a slot stopped",
          [] (SlotEngines& t)
          {
              t.asleep = 2;
              t.play (20000, 300);
              t.grouped[2].reset();
              t.alone.reset();
              t.asleep = t.grouped.size();
              t.play (50000, 300);
          } },
    };

    struct Session
    {
        double rate;
        std::array<std::uint64_t, std::size (phases)> hashes;
    };

    // The first rate again: a render does not depend on what the process rendered before.
    const Session sessions[] {
        { 44100.0, { 0x5bb073ca0377d49eull, 0xb79b6f3dde86ab76ull, 0x7b3fed9938f00be7ull, 0x42802de3d12c3aecull } },
        { 96000.0, { 0x89d6fb477f1f7445ull, 0xcd00910b4be0ffb9ull, 0x8a6efc7ecc428b88ull, 0x831e5222d90da59dull } },
        { 192000.0, { 0xc2720bf527282bd0ull, 0x380da38b4de4cac7ull, 0x3eee985375057753ull, 0x0d50b2cb94f1199bull } },
        { 44100.0, { 0x5bb073ca0377d49eull, 0xb79b6f3dde86ab76ull, 0x7b3fed9938f00be7ull, 0x42802de3d12c3aecull } },
    };

    bool same = true;

    for (const auto& session : sessions)
    {
        SlotEngines engines (session.rate);
        engines.setResponses (1);
        std::printf ("  { %.1f, { ", session.rate);

        for (std::size_t phase = 0; phase < std::size (phases); ++phase)
        {
            phases[phase].play (engines);
            const auto hash = engines.phaseHash();
            same = same && hash == session.hashes[phase];
            std::printf ("0x%016llxull, ", static_cast<unsigned long long> (hash));
        }

        std::printf ("} },\n");
    }

    EXPECT_TRUE (same);
}
