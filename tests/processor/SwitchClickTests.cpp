#include "processor/ProcessorFixture.h"

#include <cstdio>
#include <functional>

namespace
{
using namespace test;

constexpr int blockSize = 128;
constexpr int window = 960; // 20 ms at 48 kHz

// The mixer's glide of 2205 samples may begin up to one 10 ms switch check late, and its end must not click either.
constexpr int wholeChange = window + 2205 + 480;
constexpr int settleTime = 24000;                                // longer than the IRs and every glide
constexpr double toneHz = 110.0, toneGain = 0.25118864315095796; // -12 dBFS

/** An eighth-order Butterworth high-pass at 2 kHz: the bilinear transform of the analog poles' second-order pairs. */
Signal above2kHz (Signal x, double sampleRate)
{
    constexpr int order = 8;
    const double k = std::tan (std::numbers::pi * 2000.0 / sampleRate);

    for (int pair = 1; pair <= order / 2; ++pair)
    {
        const double q = 1.0 / (2.0 * std::sin ((2 * pair - 1) * std::numbers::pi / (2 * order)));
        const double norm = 1.0 / (1.0 + k / q + k * k);
        const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        for (auto& sample : x)
        {
            const double y = norm * (sample - 2.0 * x1 + x2) - a1 * y1 - a2 * y2;
            x2 = std::exchange (x1, sample);
            y2 = std::exchange (y1, y);
            sample = y;
        }
    }

    return x;
}

double peakOf (const Signal& signal, int start, int length)
{
    return peak (std::span (signal).subspan ((std::size_t) start, (std::size_t) length));
}

/** A tone that plays on through every change, and a record of what came out. */
class TonePlayer
{
public:
    TonePlayer (MvlProcessor& p, double sampleRate) : processor (p), rate (sampleRate) {}

    void play (int length)
    {
        juce::AudioBuffer<double> block (2, blockSize);
        juce::MidiBuffer noMidi;

        for (int done = 0; done < length; done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i, ++phase)
                for (int channel = 0; channel < 2; ++channel)
                    block.setSample (channel, i, toneGain * std::sin (2.0 * std::numbers::pi * toneHz * phase / rate));

            if (hostBypassed)
                processor.processBlockBypassed (block, noMidi);
            else
                processor.processBlock (block, noMidi);

            for (int channel = 0; channel < 2; ++channel)
                output[channel].insert (output[channel].end(), block.getReadPointer (channel),
                                        block.getReadPointer (channel) + blockSize);
        }
    }

    int now() const { return (int) output[0].size(); }

    MvlProcessor& processor;
    const double rate;
    bool hostBypassed = false;
    Signal output[2];

private:
    long phase = 0;
};

/** The loudest sound above 2 kHz in the `span` after `change`, in dB under the louder of the steady outputs in the
    20 ms before it and in the 20 ms up to `settled`.
*/
double burstDb (const Signal (&output)[2], const Signal (&highs)[2], int change, int settled, int span = window)
{
    double burst = 0.0, steady = 0.0;

    for (int channel = 0; channel < 2; ++channel)
    {
        burst = std::max (burst, peakOf (highs[channel], change, span));
        steady = std::max ({ steady, peakOf (output[channel], change - window, window),
                             peakOf (output[channel], settled - window, window) });
    }

    return toDb (burst / steady);
}

struct Change
{
    const char* control;
    double value;
};

using SwitchClicks = ProcessorFixture;

TEST_F (SwitchClicks, NoSwitchLeavesABurstAbove2kHzWithin60DbOfTheOutput)
{
    for (int slot = 0; slot < 3; ++slot)
    {
        // Cabinet-like: a strong start that falls by 60 dB over 4096 taps, and less treble than white noise.
        const auto ir = convolve (decayingNoise (4096, 20u + (unsigned) slot), Signal { 0.25, 0.5, 0.25 });
        controller.loadCabinetIr (
            slot, writeIR ("cab" + juce::String (slot) + ".wav", { Signal (ir.begin(), ir.begin() + 4096) }));
    }

    // A band that the EQ's bypass switches in and out, and a room that is heard once it is on.
    for (const auto& [control, value] :
         { Change { "EQ Band1 Used", 1 }, Change { "EQ Band1 Enabled", 1 }, Change { "EQ Band1 Freq.", 110 },
           Change { "EQ Band1 Gain", 6 }, Change { "Room", 50 } })
        set (control, value);

    startLinear (blockSize);
    TonePlayer player (processor, rate);
    player.play (settleTime);

    struct Event
    {
        std::string label;
        int change, settled;
    };

    std::vector<Event> events;
    const auto measure = [&] (std::string label, const std::function<void()>& makeChange)
    {
        const int change = player.now();
        makeChange();
        player.play (settleTime);
        events.push_back ({ std::move (label), change, player.now() });
    };

    measure ("no change (floor)", [] {});

    const Change table[] {
        { "Bypass", 1 },
        { "Bypass", 0 },
        { "host bypass", 1 },
        { "host bypass", 0 },
        { "Cab IR0 Phase Invert", 1 },
        { "Cab IR0 Phase Invert", 0 },
        { "Cab IR2 Phase Invert", 1 },
        { "Cab IR2 Phase Invert", 0 },
        { "Cab IR0 Mute", 1 },
        { "Cab IR0 Mute", 0 },
        { "Cab IR1 Solo", 1 },
        { "Cab IR1 Solo", 0 },
        { "Cab IR5 Solo", 1 }, // an empty slot: every other one falls silent
        { "Cab IR5 Solo", 0 },
        { "Cab IR2 Enabled", 0 },
        { "Cab IR2 Enabled", 1 },
        { "X", 0.7 }, // between audible weights
        { "X", 0.5 },
        { "X", 0.9 }, // onto an edge: the third slot falls silent
        { "X", 0.5 },
        { "X", 0.785 }, // near that edge: the third slot nearly falls silent
        { "X", 0.5 },
        { "Y", 0.0 }, // onto the first corner: the other two fall silent
        { "Y", 0.5 },
        { "EQ Bypass", 0 },
        { "EQ Bypass", 1 },
        { "Room Enabled", 1 },
        { "Room Enabled", 0 },
        { "Doubler Enable", 1 },
        { "Doubler Enable", 0 },
    };

    const auto apply = [&] (const juce::String& control, double value)
    {
        if (control == "host bypass")
            player.hostBypassed = value != 0.0;
        else
            set (control, value);
    };

    for (const auto& [control, value] : table)
        measure ((juce::String (control) + " = " + juce::String (value)).toStdString(),
                 [&, control, value] { apply (control, value); });

    // A switch back in the middle of its glide, and one that automation flips at every block.
    for (const char* control : { "Bypass", "host bypass", "Cab IR0 Phase Invert", "Cab IR0 Mute", "Cab IR1 Solo" })
    {
        measure (std::string (control) + " back mid-glide",
                 [&]
                 {
                     apply (control, 1);
                     player.play (2 * blockSize);
                     apply (control, 0);
                 });
        measure (std::string (control) + " every block",
                 [&]
                 {
                     for (int block = 1; block <= 20; ++block)
                     {
                         apply (control, block % 2);
                         player.play (blockSize);
                     }
                 });
    }

    // Setting B differs from setting A in every control of the table: first in all but "Bypass", so that the slots'
    // switches are heard, then in that too.
    processor.pushHistory();
    processor.copyToOtherSlot();

    for (const auto& [control, value] :
         { Change { "Cab IR0 Phase Invert", 1 }, Change { "Cab IR1 Mute", 1 }, Change { "Cab IR2 Solo", 1 },
           Change { "Cab IR0 Enabled", 0 }, Change { "X", 0.2 } })
        set (control, value);

    for (const char* bypassed : { "", " bypassed" })
    {
        if (*bypassed != 0)
            set ("Bypass", 1);

        processor.pushHistory();
        player.play (settleTime);
        measure ("A/B to A", [&] { processor.swapAB(); });
        measure (std::string ("A/B to B") + bypassed, [&] { processor.swapAB(); });
    }

    const Signal highs[] { above2kHz (player.output[0], rate), above2kHz (player.output[1], rate) };
    const double floorDb = burstDb (player.output, highs, events[0].change, events[0].settled, wholeChange);

    std::printf ("  %-36s %17s %17s\n", "burst above 2 kHz", "within 20 ms", "within the glide");

    for (const auto& event : events)
    {
        const double db = burstDb (player.output, highs, event.change, event.settled);
        const double wholeDb = burstDb (player.output, highs, event.change, event.settled, wholeChange);
        std::printf ("  %-36s %14.1f dB %14.1f dB\n", event.label.c_str(), db, wholeDb);

        if (&event != &events.front())
        {
            EXPECT_LT (wholeDb, -60.0) << event.label;
        }
    }

    // The measure hears far below the limit, it hears a jump, and it lets a clean crossfade pass.
    EXPECT_LT (floorDb, -90.0);

    const int at = events[0].change;
    const auto measureOf = [&] (auto gainAfter)
    {
        Signal spliced[] { player.output[0], player.output[1] };

        for (auto& channel : spliced)
            for (int i = at; i < events[0].settled; ++i)
                channel[(std::size_t) i] *= gainAfter (i - at);

        const Signal splicedHighs[] { above2kHz (spliced[0], rate), above2kHz (spliced[1], rate) };
        return burstDb (spliced, splicedHighs, at, events[0].settled);
    };

    constexpr int fadeLength = 480;
    EXPECT_GT (measureOf ([] (int) { return -1.0; }), -20.0);
    EXPECT_LT (measureOf ([] (int i) { return i < fadeLength ? std::cos (std::numbers::pi * i / fadeLength) : -1.0; }),
               -80.0);
}
} // namespace
