#include "processor/ProcessorFixture.h"

#include <cstdio>
#include <functional>

namespace
{
using namespace test;

constexpr double toneHz = 110.0, toneGain = 0.25118864315095796; // -12 dBFS

/** A session's rate and the host's block length. */
struct Setting
{
    double rate;
    int blockSize;

    int samples (double ms) const { return (int) std::lround (ms * rate / 1000.0); }

    /** 20 ms: how long a burst is looked for after a change, and the steady output taken before and after it. */
    int window() const { return samples (20.0); }

    /** The mixer's glide of 2205 samples may begin up to one 10 ms switch check and one block late, and its end must
        not click either. */
    int wholeChange() const { return window() + 2205 + samples (10.0) + blockSize; }

    /** Longer than the IRs, every glide and every EQ fade. */
    int settleTime() const { return samples (500.0) + blockSize; }
};

void PrintTo (const Setting& setting, std::ostream* out)
{
    *out << setting.rate << " Hz in blocks of " << setting.blockSize;
}

// A host's usual setting, a high rate in very short blocks, and a block longer than every glide.
const Setting settings[] { { 48000.0, 128 }, { 96000.0, 7 }, { 48000.0, 4096 } };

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
    TonePlayer (MvlProcessor& p, Setting s) : processor (p), setting (s), rate (s.rate) {}

    void play (int length)
    {
        const int blockSize = setting.blockSize;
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

    /** Plays `length` samples at least, calling `automate (time in seconds)` before every block. */
    void play (int length, const std::function<void (double)>& automate)
    {
        for (const int end = now() + length; now() < end;)
        {
            automate ((now() - startOfAutomation) / rate);
            play (setting.blockSize);
        }
    }

    int now() const { return (int) output[0].size(); }
    void startAutomation() { startOfAutomation = now(); }

    MvlProcessor& processor;
    const Setting setting;
    const double rate;
    bool hostBypassed = false;
    Signal output[2];

private:
    long phase = 0;
    int startOfAutomation = 0;
};

/** The loudest sound above 2 kHz in the `span` after `change`, in dB under the loudest output from the `window`
    before it up to `settled`: the steady output before and after, or the tone on its way through a change and back.
*/
double burstDb (const Signal (&output)[2], const Signal (&highs)[2], int change, int settled, int span, int window)
{
    double burst = 0.0, loudest = 0.0;

    for (int channel = 0; channel < 2; ++channel)
    {
        burst = std::max (burst, peakOf (highs[channel], change, span));
        loudest = std::max (loudest, peakOf (output[channel], change - window, settled - change + window));
    }

    return toDb (burst / loudest);
}

struct Change
{
    const char* control;
    double value;
};

/** Plays a tone through three cabinet-like slots, makes changes while it plays, and measures each one's burst. */
class SwitchClicks : public ProcessorFixture, public testing::WithParamInterface<Setting>
{
protected:
    void SetUp() override
    {
        for (int slot = 0; slot < 3; ++slot)
        {
            // A strong start that falls by 60 dB over 4096 taps, and less treble than white noise.
            const auto ir = convolve (decayingNoise (4096, 20u + (unsigned) slot), Signal { 0.25, 0.5, 0.25 });
            controller.loadCabinetIr (
                slot, writeIR ("cab" + juce::String (slot) + ".wav", { Signal (ir.begin(), ir.begin() + 4096) }));
        }
    }

    void start()
    {
        processor.getParam (nonlinearEnableParamIndex)->setBool (false);
        processor.prepareToPlay (setting.rate, setting.blockSize);
        player.play (setting.settleTime());
    }

    void apply (const juce::String& control, double value)
    {
        if (control == "host bypass")
            player.hostBypassed = value != 0.0;
        else
            set (control, value);
    }

    /** Makes a change, which may take time, and lets it settle. */
    void measure (std::string label, const std::function<void()>& makeChange)
    {
        const int change = player.now();
        makeChange();
        const int span = player.now() - change + setting.wholeChange();
        player.play (setting.settleTime());
        events.push_back ({ std::move (label), change, player.now(), span });
    }

    void measure (const Change& change)
    {
        measure ((juce::String (change.control) + " = " + juce::String (change.value)).toStdString(),
                 [this, change] { apply (change.control, change.value); });
    }

    /** Prints every burst, and checks that the measure hears far below them and hears what it should. */
    void checkBursts()
    {
        const int window = setting.window();
        const Signal highs[] { above2kHz (player.output[0], setting.rate), above2kHz (player.output[1], setting.rate) };
        const auto& floor = events.front();
        const double floorDb = burstDb (player.output, highs, floor.change, floor.settled, floor.span, window);

        std::printf ("  %-40s %17s %17s\n", "burst above 2 kHz", "within 20 ms", "within the change");

        for (const auto& event : events)
        {
            const double db = burstDb (player.output, highs, event.change, event.settled, window, window);
            const double wholeDb = burstDb (player.output, highs, event.change, event.settled, event.span, window);
            std::printf ("  %-40s %14.1f dB %14.1f dB\n", event.label.c_str(), db, wholeDb);

            if (&event != &floor)
            {
                EXPECT_LT (wholeDb, -60.0) << event.label;
            }
        }

        // The measure hears far below the limit, it hears a jump, and it lets a clean crossfade pass.
        EXPECT_LT (floorDb, -90.0);

        const auto measureOf = [&] (auto gainAfter)
        {
            Signal spliced[] { player.output[0], player.output[1] };

            for (auto& channel : spliced)
                for (int i = floor.change; i < floor.settled; ++i)
                    channel[(std::size_t) i] *= gainAfter (i - floor.change);

            const Signal splicedHighs[] { above2kHz (spliced[0], setting.rate), above2kHz (spliced[1], setting.rate) };
            return burstDb (spliced, splicedHighs, floor.change, floor.settled, window, window);
        };

        const int fadeLength = setting.samples (10.0);
        EXPECT_GT (measureOf ([] (int) { return -1.0; }), -20.0);
        EXPECT_LT (
            measureOf ([=] (int i) { return i < fadeLength ? std::cos (std::numbers::pi * i / fadeLength) : -1.0; }),
            -80.0);
    }

    struct Event
    {
        std::string label;
        int change, settled, span;
    };

    const Setting setting = GetParam();
    TonePlayer player { processor, setting };
    std::vector<Event> events;
};

TEST_P (SwitchClicks, NoSwitchOrGlideLeavesABurstAbove2kHzWithin60DbOfTheOutput)
{
    // A band that the EQ's bypass switches in and out, and a room that is heard once it is on.
    for (const auto& [control, value] :
         { Change { "EQ Band1 Used", 1 }, Change { "EQ Band1 Enabled", 1 }, Change { "EQ Band1 Freq.", 110 },
           Change { "EQ Band1 Gain", 6 }, Change { "Room", 1 } })
        set (control, value);

    start();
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
        { "Room", 0 },
        { "Room", 1 },
        { "Room Enabled", 0 },
        { "Doubler Enable", 1 },
        { "Doubler Enable", 0 },
        { "Master Gain", 24 },
        { "Master Gain", 0 },
        { "Cab IR0 Gain", 24 },
        { "Cab IR0 Gain", 0 },
        { "Cab IR1 Pan", 1 },
        { "Cab IR1 Pan", 0 },
        { "Cab IR2 Dry Mix", 1 },
        { "Cab IR2 Dry Mix", 0 },
    };

    for (const auto& change : table)
        measure (change);

    // A change back in the middle of its glide, and a switch that automation flips at every block.
    for (const auto& [control, value] :
         { Change { "Bypass", 1 }, Change { "host bypass", 1 }, Change { "Cab IR0 Phase Invert", 1 },
           Change { "Cab IR0 Mute", 1 }, Change { "Cab IR1 Solo", 1 }, Change { "Master Gain", 24 },
           Change { "Cab IR0 Gain", 24 }, Change { "Cab IR1 Pan", 1 }, Change { "Cab IR2 Dry Mix", 1 } })
    {
        measure (std::string (control) + " back mid-glide",
                 [&]
                 {
                     apply (control, value);
                     player.play (setting.samples (3.0));
                     apply (control, 0);
                 });
    }

    for (const char* control : { "Bypass", "host bypass", "Cab IR0 Phase Invert", "Cab IR0 Mute", "Cab IR1 Solo" })
        measure (std::string (control) + " every block",
                 [&]
                 {
                     for (int block = 1; block <= 20; ++block)
                     {
                         apply (control, block % 2);
                         player.play (setting.blockSize);
                     }
                 });

    // Automation sweeping the room once through its range, and a slot's gain up and down, five times a second.
    set ("Room Enabled", 1);
    player.play (setting.settleTime());

    for (const auto& [control, low, high] : { std::tuple { "Room", 0.0, 1.0 }, { "Cab IR0 Gain", -24.0, 24.0 } })
        measure (std::string (control) + " swept at 5 Hz",
                 [&, control = control, low = low, high = high]
                 {
                     player.startAutomation();
                     player.play (setting.samples (200.0),
                                  [&] (double t)
                                  {
                                      const double swing = (1.0 - std::cos (2.0 * std::numbers::pi * 5.0 * t)) / 2.0;
                                      set (control, high - (high - low) * swing);
                                  });
                     set (control, high);
                 });

    set ("Room Enabled", 0);
    player.play (setting.settleTime());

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
        player.play (setting.settleTime());
        measure ("A/B to A", [&] { processor.swapAB(); });
        measure (std::string ("A/B to B") + bypassed, [&] { processor.swapAB(); });
    }

    checkBursts();
}

TEST_P (SwitchClicks, AnEqBandMovedUnderAStrongBoostLeavesNoBurstWithin60DbOfTheOutput)
{
    const auto band = [] (int number, const char* param) { return "EQ Band" + juce::String (number) + " " + param; };

    set ("EQ Bypass", 0);

    for (const auto& [control, value] : { Change { "Used", 1 }, Change { "Enabled", 1 }, Change { "Freq.", 2700 },
                                          Change { "Gain", 30 }, Change { "Q", 1 } })
        set (band (1, control), value);

    start();
    measure ("no change (floor)", [] {});

    for (const auto& [control, value] :
         { Change { "Freq.", 3100 }, Change { "Freq.", 2700 }, Change { "Gain", 18 }, Change { "Gain", 30 },
           Change { "Q", 8 }, Change { "Q", 40 }, Change { "Q", 1 }, Change { "Gain", -30 }, Change { "Gain", 30 } })
        measure ({ band (1, control).toRawUTF8(), value });

    // Dragged across an octave for 100 ms, a new target at every block.
    measure ("Band1 Freq. dragged",
             [&]
             {
                 player.startAutomation();
                 player.play (setting.samples (100.0),
                              [&] (double t) { set (band (1, "Freq."), 2700.0 * std::pow (2.0, t / 0.1)); });
             });

    // Every band at +6 dB, spread over the guitar's range: one of them moved.
    for (int number = 2; number <= 24; ++number)
        for (const auto& [control, value] :
             { Change { "Used", 1 }, Change { "Enabled", 1 }, Change { "Gain", 6 }, Change { "Q", 1 } })
            set (band (number, control), value);

    set (band (1, "Gain"), 6);
    player.play (setting.settleTime());

    for (const double hz : { 3500.0, 2700.0 })
        measure ({ band (1, "Freq.").toRawUTF8(), hz });

    checkBursts();
}

TEST_P (SwitchClicks, AToneMatchTurnedWhileTheTonePlaysLeavesNoBurstWithin60DbOfTheOutput)
{
    // A target far darker than the source, so that the match boosts the tone by most of its range.
    Signal dark = noise (16384, 6);
    double lowPassed = 0.0;

    for (auto& sample : dark)
        sample = lowPassed = 0.97 * lowPassed + sample;

    processor.getEqMatcher().setSourceFromAudio (floatRows ({ noise (16384, 5) }), (float) setting.rate);
    processor.getEqMatcher().setTargetFromAudio (floatRows ({ dark }), (float) setting.rate);
    processor.getEqMatchParam (er3::EQMatcher::Param::enabled)->setBool (true);
    processor.getEqMatchParam (er3::EQMatcher::Param::depth)->setNormalised (0.9);

    start();
    measure ("no change (floor)", [] {});

    for (const auto& change :
         { Change { "EQMatch Depth", 0 }, Change { "EQMatch Depth", 0.9 }, Change { "EQMatch Range", 36 },
           Change { "EQMatch Range", 0 }, Change { "EQMatch Range", 18 }, Change { "EQMatch Smooth", 1 },
           Change { "EQMatch Smooth", 0 }, Change { "EQMatch Low Thr.", 300 }, Change { "EQMatch Low Thr.", 50 } })
        measure (change);

    checkBursts();
}

INSTANTIATE_TEST_SUITE_P (Settings, SwitchClicks, testing::ValuesIn (settings));
} // namespace
