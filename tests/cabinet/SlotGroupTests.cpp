/*
 * Plays impulses and noise through a group of eight slots and compares the output with figures
 * worked out by hand, with a plain convolution or with a second group. The fixtures share one set
 * of helpers that load a slot, set its parameters and take a response from a reset group. The
 * shaping tests look at the processed responses too, to check that slots shaped on several threads
 * match a loader on its own and that one failure leaves the others working. The last tests run
 * state loads against the audio calls and measure allocations, waits and the block in which each
 * slot's fade begins.
 */
#include "CabinetFixtures.h"
#include "support/AllocationGuard.h"
#include "support/WaitGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace dsp1d;
using namespace test;
using er3::GroupParam;
using er3::SlotParam;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numSlots = 8;

// A group with its edit lock, prepared at 48 kHz. It is no test fixture itself, so that a test can
// hold two of them and carry a state from one to the other.
struct Cabinets
{
    explicit Cabinets (int blockSize = 128) { group.prepare (sampleRate, blockSize); }

    AParam& param (int slot, SlotParam type) { return *group.getSlotParam (slot, type); }
    void set (int slot, SlotParam type, double value) { param (slot, type).setValue (value); }
    void set (GroupParam type, double value) { group.getGroupParam (type)->setValue (value); }

    void load (int slot, const Signal& ir)
    {
        set (slot, SlotParam::enabled, 1);
        // Normalizing is off, so a response plays at the level it was given and the expected gains
        // can be written down directly.
        set (slot, SlotParam::normalize, 0);
        setIR (*group.getLoader (slot), { ir }, sampleRate);
    }

    /** From a reset, so with nothing gliding. */
    Stereo response (int length = 4000)
    {
        group.reset();
        return play (group, stereoImpulse (length));
    }

    /** Leaves "Bypass" alone. */
    void setEverything (int slot, double normalised)
    {
        // Types 0 and 1 are "Enabled" and "Bypass", so a slot must be switched on separately. Mute
        // and solo are among those set: at 0.7 both are on, and the slot is still heard because
        // solo overrides mute.
        for (int type = 2; type < er3::numSlotParams; ++type)
            param (slot, SlotParam (type)).setNormalised (normalised);
    }

    // Declared before the group, which is built with it, so it also outlives the group.
    const EditLock editLock = EditLock::create();
    er3::GuitarIRLoaderGroup group { "Speaker IR", numSlots, editLock };
};

struct SlotGroup : testing::Test, Cabinets
{};

// Hands the response on unchanged and counts how often the chain was run.
struct RunCounter final : ImpulseResponse::OfflineProcessor
{
    ABuffer<float> process (View input, float, float) override
    {
        ++runs;
        return ABuffer<float> (input);
    }

    int runs = 0;
};
} // namespace

TEST_F (SlotGroup, IsSilentUntilASlotIsOnWhichThenPassesItsInput)
{
    const auto input = stereoNoise (1000);
    EXPECT_EQ (peak (play (group, input).left), 0.0);

    set (0, SlotParam::enabled, 1);
    // The reset ends the glide from silence that switching on starts; without it the first samples
    // would be too quiet to equal the input. A slot that is on but has no response passes its
    // input at full weight.
    group.reset();
    EXPECT_LT (maxDifference (play (group, input), input), 1e-12);
}

TEST_F (SlotGroup, NamesItsParametersByTypeAndRefusesOthers)
{
    // The order is that of the enum, and it matters beyond the names: a slot's state stores its
    // parameters under these numbers, so "Pan" is "4" and "Gain" is "5".
    const juce::StringArray slotNames { "Enabled",   "Bypass",   "Phase Invert", "Mirt Mix",     "Pan",
                                        "Gain",      "Mute",     "Solo",         "IR Normalize", "Dry Mix",
                                        "Mutations", "Position", "Distance",     "IR Smooth",    "HP Freq.",
                                        "LP Freq.",  "Low",      "Mid",          "High",         "Phase Time" };
    const juce::StringArray groupNames { "Enable Stereo Mode", "X", "Y", "Room Enabled", "Room", "IR Data Flag" };

    for (int type = 0; type < slotNames.size(); ++type)
        EXPECT_EQ (param (2, SlotParam (type)).getName(), "IR2 " + slotNames[type]);

    for (int type = 0; type < groupNames.size(); ++type)
        EXPECT_EQ (group.getGroupParam (GroupParam (type))->getName(), groupNames[type]);

    // Loaders are named from one, while the parameters above carry the slot's index from zero:
    // slot 2 has "IR2 Enabled", but loader 7 is "Speaker IR8".
    EXPECT_EQ (group.getLoader (7)->getName(), "Speaker IR8");
    // An index just past either end, of a slot or of a type, gives null and not a neighbour's
    // parameter.
    EXPECT_FALSE (group.getLoader (8) || group.getLoader (-1) || group.getSlotParam (8, SlotParam::pan)
                  || group.getSlotParam (0, SlotParam (20)) || group.getGroupParam (GroupParam (6)));
}

TEST_F (SlotGroup, ASlotIsDelayedWeightedInvertedPannedAndOnlyThenMixedWithItsInput)
{
    load (0, impulse (8, 3));
    // A second slot that is on but silent. It only takes its share of the weight: at x = 0.25 slot
    // 0 keeps 0.75.
    load (5, Signal (8, 0.0));
    set (GroupParam::mixerX, 0.25);
    set (0, SlotParam::phaseTime, 1.0);
    set (0, SlotParam::phaseInvert, 1);
    set (0, SlotParam::pan, -0.5);
    set (0, SlotParam::gain, 20.0);
    set (0, SlotParam::dryMix, 0.2);

    // The wet gain is the inverted weight 0.75, times 10 for 20 dB, times 0.8 for what the dry mix
    // leaves: -6 on the left. Panning by -0.5 halves the right to -3. The peak at sample 3 moves
    // by 1 ms, or 48 samples, to 51. The dry 0.2 stays at sample 0 with none of this applied,
    // which shows that it is mixed in last.
    const double wet = -0.75 * 10.0 * 0.8;
    const auto expected = [] (double gain) { return mixOf (0.2, impulse (100), gain, impulse (100, 51)); };
    EXPECT_LT (maxDifference (response(), { expected (wet), expected (wet / 2) }), 1e-5);
}

TEST_F (SlotGroup, PassFiltersAreThreeDecibelsDownAtTheirCorners)
{
    // No response is loaded, so the slot passes the impulse through and the output is that of the
    // filters alone.
    set (3, SlotParam::enabled, 1);
    set (3, SlotParam::highPass, 100.0);
    set (3, SlotParam::lowPass, 5000.0);
    const auto output = response().right;

    // At 50 Hz, half the corner, a second-order Butterworth high-pass lets through 1/17 of the
    // power, which is -12.3 dB. This checks the slope as well as the corner.
    for (const auto& [hz, db] : { std::pair (50.0, -12.3), { 100.0, -3.0 }, { 700.0, 0.0 }, { 5000.0, -3.0 } })
        EXPECT_NEAR (toDb (std::abs (responseAt (output, hz, sampleRate))), db, 0.1) << hz;
}

TEST_F (SlotGroup, SoloSilencesTheOthersAndOverridesMute)
{
    for (int slot = 0; slot < 3; ++slot)
        load (slot, impulse (4, slot));

    // Each slot's impulse lies at its own index, so the output's first three samples tell which
    // slots are heard. The factor stays 1/3 throughout: a muted slot keeps its weight, and the
    // others do not get louder.
    const auto expectHeard = [this] (const Signal& slots)
    { EXPECT_LT (maxDifference (response().left, scaled (1.0 / 3, slots)), 1e-6); };

    set (1, SlotParam::mute, 1);
    expectHeard ({ 1, 0, 1 });
    // Slot 1 is still muted here, so it is heard only because solo wins. When solo goes off again
    // below, the mute must be back in force.
    set (1, SlotParam::solo, 1);
    expectHeard ({ 0, 1, 0 });
    set (1, SlotParam::solo, 0);
    expectHeard ({ 1, 0, 1 });
}

TEST_F (SlotGroup, StereoModeReachesTheSlots)
{
    const auto input = stereoNoise (300);
    load (4, impulse (4));
    // With stereo mode off the right output carries the left input. The right input differs, so a
    // slot that already ran in stereo would fail here.
    EXPECT_LT (maxDifference (play (group, input).right, input.left), 1e-6);

    set (GroupParam::stereoMode, 1);
    group.reset();
    EXPECT_LT (maxDifference (play (group, input), input), 1e-6);
}

TEST_F (SlotGroup, AlignmentMakesThePeaksCoincide)
{
    // The peaks are 48 samples apart and of opposite sign. Aligning has to delay slot 0 to sample
    // 58 and turn slot 1 over; only then do the two halves add up to one positive impulse of 1.
    load (0, impulse (1000, 10));
    load (1, scaled (-1.0, impulse (1000, 58)));
    group.alignSlots();
    EXPECT_LT (maxDifference (response().left, impulse (100, 58)), 1e-6);
}

TEST_F (SlotGroup, AStateRestoresTheSoundAndEmptiesTheSlotsThatWereEmpty)
{
    load (1, decayingNoise (900));
    setEverything (1, 0.7);
    set (GroupParam::roomEnabled, 1);
    set (GroupParam::room, 0.3);
    set (GroupParam::stereoMode, 1);
    set (GroupParam::mixerX, 0.1);
    // Slot 2 is on and soloed but has no response, so it passes its input. In the other group the
    // same slot holds one, which the state has to take away, or the two outputs would differ.
    set (2, SlotParam::enabled, 1);
    set (2, SlotParam::solo, 1);

    Cabinets other;
    other.load (2, decayingNoise (500, 2));
    // Slot 6 was never on in the saved group, so loading the state has to silence it too.
    other.load (6, decayingNoise (500, 3));
    other.group.loadState (group.saveState());

    EXPECT_GT (peak (response().left), 0.1);
    EXPECT_LT (maxDifference (other.response(), response()), 1e-6);
}

TEST_F (SlotGroup, AStateShapesAChangedSlotOnceAndAnUnchangedOneNotAtAll)
{
    load (0, decayingNoise (300));
    setEverything (0, 0.7);
    const auto state = group.saveState();

    Cabinets other;
    const auto counter = miniwl::makeRef<RunCounter>();
    other.group.getLoader (0)->irProcessorChain().addOfflineProcessor (counter);
    other.load (0, decayingNoise (200, 2));
    // Loading the slot above has already shaped it, so the count starts afresh before the state is
    // loaded.
    counter->runs = 0;

    other.group.loadState (state);
    // The state brings a new response and many new settings at once, yet they must be gathered
    // into a single run.
    EXPECT_EQ (counter->runs, 1);
    other.group.loadState (state);
    // Only the block size changes here. Shaping depends on the session rate, so nothing has to run
    // again.
    other.group.prepare (sampleRate, 256);
    EXPECT_EQ (counter->runs, 1);
}

namespace
{
using LoaderParam = er3::GuitarIRLoader::Param;

/** A slot's shaping and its response: mono or stereo, of its own length, at one file rate. The last shares the
    built-in IRs of two others. */
struct ShapedSlot
{
    // Values are normalised, from 0 to 1; a parameter that is not listed keeps its default.
    std::vector<std::pair<LoaderParam, double>> shaping;
    int channels, length;
};

// Seven entries for eight slots, so the last slot stays empty. They cover mono and stereo, a
// response of a single sample, and built-in IRs used by more than one slot: the last entry has the
// mutation of the second and the position and distance of the third.
const ShapedSlot slotsToShape[] {
    { {}, 1, 600 },
    { { { LoaderParam::mutations, 0.1 } }, 2, 500 },
    { { { LoaderParam::position, 0.4 }, { LoaderParam::distance, 0.6 } }, 1, 380 },
    { { { LoaderParam::mirtMix, 0.5 } }, 2, 240 },
    { { { LoaderParam::smooth, 0.5 } }, 1, 599 },
    { { { LoaderParam::normalize, 0.0 } }, 2, 1 },
    { { { LoaderParam::mutations, 0.1 },
        { LoaderParam::position, 0.4 },
        { LoaderParam::distance, 0.6 },
        { LoaderParam::smooth, 0.2 } },
      2,
      155 },
};

// Steps of ten keep the noise of all channels apart, since a channel adds its index to the seed:
// slot 0 uses 10 and 11, slot 1 uses 20 and 21.
unsigned seedOf (int slot)
{
    return 10u * static_cast<unsigned> (slot + 1);
}

// Gives a loader the settings and response of one entry. The slot is not switched on, as the tests
// that use this read the shaped response and do not play it.
void giveSlot (er3::GuitarIRLoader& loader, const ShapedSlot& slot, unsigned seed, float fileRate)
{
    for (const auto& [param, value] : slot.shaping)
        loader.getParam (param)->setNormalised (value);

    ABuffer<float> ir (slot.channels, slot.length);

    for (int channel = 0; channel < slot.channels; ++channel)
        std::ranges::transform (decayingNoise (slot.length, seed + static_cast<unsigned> (channel)), ir[channel],
                                [] (double x) { return static_cast<float> (x); });

    loader.editTogether ([&] { loader.irProcessorChain().setRawData (ir, fileRate); });
}

std::vector<Signal> rowsOf (AudioBufferView<const float> shaped)
{
    std::vector<Signal> rows;

    for (int row = 0; row < shaped.rows; ++row)
        rows.push_back (signalOf (shaped, row));

    return rows;
}

/** A loader on its own, with built-in IRs of its own. */
struct LoaderAlone
{
    explicit LoaderAlone (double sessionRate)
    {
        grid.prepare (sessionRate);
        mutations.prepare (sessionRate);
        loader.prepare (sessionRate, 128);
    }

    std::vector<Signal> shape (const ShapedSlot& slot, unsigned seed, float fileRate)
    {
        // One loader shapes every entry in turn, so what the one before has set must go first; an
        // entry with no shaping of its own would otherwise inherit it.
        for (const auto& param : loader.irProcessorChain().getOfflineParams())
            param->revertToDefault();

        giveSlot (loader, slot, seed, fileRate);
        return rowsOf (loader.irProcessorChain().getProcessed());
    }

    er3::GuitarCabinetPosAndDis::SharedIRs grid;
    er3::GuitarCabinetMutation::SharedIRs mutations;
    er3::GuitarIRLoader loader { grid, mutations, "Alone" };
};

std::vector<Signal> shapedIn (er3::GuitarIRLoaderGroup& group, int slot)
{
    return rowsOf (group.getLoader (slot)->irProcessorChain().getProcessed());
}

/** Counts its runs, and the threads they were made on. Each takes a while, as a long response's shaping does. */
struct ThreadCounter final : ImpulseResponse::OfflineProcessor
{
    ABuffer<float> process (View input, float, float) override
    {
        // The wait comes before the lock, so that several slots can wait at the same time. Inside
        // the lock it would make them take turns.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        const std::scoped_lock lock (counting);
        ++runs;
        threads.insert (std::this_thread::get_id());
        return ABuffer<float> (input);
    }

    inline static std::mutex counting;
    inline static std::set<std::thread::id> threads;
    int runs = 0;
};
} // namespace

// The slots of a state, and of a new session rate, are shaped side by side, with the built-in IRs that they share:
// each to the bits that a loader on its own shapes, whatever the shaping, length, channels and rates.
TEST (SlotGroupShapingThreads, EverySlotOfAStateOrANewRateIsShapedToTheBitsOfALoaderOnItsOwn)
{
    // The rate of the files, that of the session they load into, and the next session's.
    constexpr std::array<double, 3> rates[] { { 1000, 44100, 96000 },
                                              { 48000, 96000, 44100 },
                                              { 96000, 48000, 192000 } };

    for (const auto [fileRate, loadedAt, preparedAt] : rates)
    {
        Cabinets source, target;
        // Both groups run at the load's session rate from the start, so the first comparison sees
        // what the state load shaped, with no change of rate after it.
        source.group.prepare (loadedAt, 128);
        target.group.prepare (loadedAt, 128);

        for (int slot = 0; slot < std::ssize (slotsToShape); ++slot)
            giveSlot (*source.group.getLoader (slot), slotsToShape[slot], seedOf (slot), (float) fileRate);

        target.group.loadState (source.group.saveState());

        for (const double rate : { loadedAt, preparedAt })
        {
            // The first pass checks the state load alone and the second the change of rate. The
            // table has the rate rise, from 44100 to 96000, and fall, from 96000 to 44100.
            if (rate != loadedAt)
                target.group.prepare (rate, 128);

            // A new loader for each rate, so that nothing it shaped at the last rate can play a
            // part in the reference.
            LoaderAlone alone (rate);

            // Exact equality, not a tolerance: an order of threads that changed even the rounding
            // would show up.
            for (int slot = 0; slot < std::ssize (slotsToShape); ++slot)
                EXPECT_EQ (shapedIn (target.group, slot),
                           alone.shape (slotsToShape[slot], seedOf (slot), (float) fileRate))
                    << "slot " << slot << " of " << fileRate << " Hz at " << rate << " Hz";

            // The state has no response for the last slot, and shaping the others must not give it
            // one.
            EXPECT_TRUE (shapedIn (target.group, numSlots - 1).empty());
        }
    }
}

// Each slot is shaped once, for a state that changes it and for a new rate, and not all on one thread.
TEST (SlotGroupShapingThreads, AStateOrANewRateShapesEverySlotOnceAndOnSeveralThreads)
{
    // With a single core the shaping cannot be expected to spread over several threads.
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core";

    Cabinets source, target;
    std::vector<miniwl::RefPtr<ThreadCounter>> counters;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        source.load (slot, decayingNoise (400, static_cast<unsigned> (slot + 1)));
        counters.push_back (miniwl::makeRef<ThreadCounter>());
        target.group.getLoader (slot)->irProcessorChain().addOfflineProcessor (counters.back());
    }

    // Reads each counter and sets it back to zero, so that every call tells only what ran since
    // the last one.
    const auto runs = [&]
    {
        std::vector<int> counted;

        for (const auto& counter : counters)
            counted.push_back (std::exchange (counter->runs, 0));

        return counted;
    };

    // Throws away what the setup may have counted, so that the load starts from zero like the set
    // of threads below.
    runs();
    ThreadCounter::threads.clear();
    target.group.loadState (source.group.saveState());
    EXPECT_EQ (runs(), std::vector<int> (numSlots, 1));
    EXPECT_GT (ThreadCounter::threads.size(), 1u);

    ThreadCounter::threads.clear();
    target.group.prepare (2 * sampleRate, 128);
    EXPECT_EQ (runs(), std::vector<int> (numSlots, 1));
    EXPECT_GT (ThreadCounter::threads.size(), 1u);
}

// The threads hand each response they shape to its convolver; the rebuild after them plays what the chain gives by
// then, though a setting moved in between.
TEST (SlotGroupShapingThreads, TheRebuildAfterTheThreadsPlaysWhatTheChainGivesThen)
{
    LoaderAlone alone (sampleRate);
    auto& loader = alone.loader;
    // The shaping call takes a list of loaders; here it is a list of one.
    er3::GuitarIRLoader* const loaders[] { &loader };
    const auto ir = floatRows ({ decayingNoise (700, 5) });

    const auto played = [&]
    {
        loader.reset();
        return play (loader, stereoImpulse (700)).left;
    };

    for (const bool moved : { false, true })
    {
        loader.editTogether (
            [&]
            {
                // The same samples are declared at another file rate in each round, so the second
                // round has a new response to shape and not the one already there.
                loader.irProcessorChain().setRawData (ir, moved ? 44100.0f : 96000.0f);
                er3::GuitarIRLoader::shapeSideBySide (loaders, er3::GuitarIRLoader::preparedRate, true);

                // The setting moves after the threads are done but inside the same group of edits.
                // What they handed over is out of date by then, and playing it would differ from
                // what the chain gives below.
                if (moved)
                    loader.getParam (LoaderParam::mutations)->setNormalised (0.2);
            });

        const auto shaped = signalOf (loader.irProcessorChain().getProcessed());
        EXPECT_LT (maxDifference (played(), shaped), 1e-6) << moved;
    }
}

// Memory that runs short while a shaping thread shapes one slot of a state, or of a new rate, ends neither the process
// nor the load or prepare of the others: they play their new responses, and that slot plays on what it played.
TEST (SlotGroupShapingThreads, ASlotThatFailsToShapeOnItsThreadPlaysOnAsItWasAndTheOthersLoad)
{
    // Passes the response on until `failing` is set, then throws from inside the shaping, as an
    // allocation there would.
    struct ShortOfMemory final : ImpulseResponse::OfflineProcessor
    {
        ABuffer<float> process (View input, float, float) override
        {
            if (failing)
                throw std::bad_alloc();

            return ABuffer<float> (input);
        }

        bool failing = false;
    };

    constexpr int failing = 3;
    Cabinets source, target;
    const auto shortOfMemory = miniwl::makeRef<ShortOfMemory>();
    // Added before the slot is loaded, and harmless at first, so the slot has a sound of its own
    // to keep when shaping fails later.
    target.group.getLoader (failing)->irProcessorChain().addOfflineProcessor (shortOfMemory);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        // Lengths and seeds differ from slot to slot and between the two groups, so a slot that
        // kept its old response or got its neighbour's cannot pass for a loaded one.
        source.load (slot, decayingNoise (300 + 40 * slot, static_cast<unsigned> (slot + 1)));
        target.load (slot, decayingNoise (250, static_cast<unsigned> (slot + 20)));
    }

    // Hears one slot at a time. All eight are on in both groups, so a slot has the same weight in
    // each and the outputs can be compared directly.
    const auto soloed = [] (Cabinets& cabinets, int slot)
    {
        for (int other = 0; other < numSlots; ++other)
            cabinets.set (other, SlotParam::solo, other == slot ? 1 : 0);

        return cabinets.response();
    };

    const auto before = soloed (target, failing);
    shortOfMemory->failing = true;
    // The caller still learns of the failure, but only after the other slots have been given their
    // responses, as the first round below shows.
    EXPECT_THROW (target.group.loadState (source.group.saveState()), std::bad_alloc);

    for (const double rate : { sampleRate, 2 * sampleRate })
    {
        if (rate != sampleRate)
        {
            source.group.prepare (rate, 128);
            // Slot 3 still fails to shape at this point. Unlike the load, the prepare has to go
            // through without throwing, or the test would end here.
            target.group.prepare (rate, 128);
        }

        for (int slot = 0; slot < numSlots; ++slot)
        {
            // The failed slot is compared sample for sample with its output from before, at the
            // doubled rate too: it goes on with the very response it had, not one fitted to the
            // new rate.
            const auto expected = slot == failing ? before : soloed (source, slot);
            EXPECT_LT (maxDifference (soloed (target, slot), expected), 1e-9) << slot << " at " << rate;
        }
    }
}

TEST_F (SlotGroup, ACopiedSlotBringsItsResponseAndAllButTheExcludedSettings)
{
    load (0, decayingNoise (300));
    setEverything (0, 0.7);
    const auto copy = group.writeSlotState (0, { SlotParam::mute, SlotParam::solo });
    // Twenty parameters less the two that are left out.
    EXPECT_EQ (copy.getObject ("Params").getKeys().size(), 18);

    Cabinets other;
    other.group.readSlotState (5, copy);
    // The source slot has mute and solo on, the copy neither. They still sound alike, because each
    // is the only slot switched on in its group and so has the full weight.
    EXPECT_FALSE (other.param (5, SlotParam::mute).isOn());
    EXPECT_LT (maxDifference (other.response(), response()), 1e-6);

    DumpObj values, onlyParams;
    // Under "4", the pan, stands text and no number, so it must keep its 0.7, while "5", the gain,
    // is taken. The state holds no response, and the slot has to keep the one it has.
    values.setString ("4", "not a number");
    values.setDouble ("5", 0.25);
    onlyParams.setDumpObj ("Params", values);
    group.readSlotState (0, onlyParams);
    // Slot indices run from 0 to 7, so reading into slot 8 has to change nothing; writing slot -1
    // below gives an empty state.
    group.readSlotState (numSlots, onlyParams);

    EXPECT_EQ (param (0, SlotParam::pan).getNormalised(), 0.7);
    EXPECT_EQ (param (0, SlotParam::gain).getNormalised(), 0.25);
    EXPECT_FALSE (group.getLoader (0)->irProcessorChain().isEmpty());
    EXPECT_EQ (group.writeSlotState (-1).getKeys().size(), 0);
}

TEST_F (SlotGroup, ResettingASlotKeepsItEnabledMutedAndSoloed)
{
    set (0, SlotParam::enabled, 1);
    setEverything (0, 0.7);
    group.resetSlot (0);

    const std::set kept { SlotParam::enabled, SlotParam::mute, SlotParam::solo };

    for (int number = 0; number < er3::numSlotParams; ++number)
    {
        const auto type = SlotParam (number);
        // Slot 1 was never touched and shows the defaults. A parameter of slot 0 must differ from
        // it exactly if it is one of the three kept, so both a lost setting and a leftover one
        // fail.
        EXPECT_EQ (param (0, type).getNormalised() != param (1, type).getNormalised(), kept.contains (type)) << number;
    }
}

TEST (SlotGroupThreads, EditsAndStateLoadsNeverInterruptTheAudioOrMakeItAllocate)
{
    // The calls rise and drop, so that the group's thread fits the slots' plans to them meanwhile.
    constexpr int longCalls = 1024, shortCalls = 32, longCallsInARow = 48, shortCallsInARow = 512;
    Cabinets cabinets (longCalls);
    auto& group = cabinets.group;

    // The dry part is there whatever the slot plays, so a block that is not positive has been dropped.
    cabinets.load (0, Signal (50, 0.0));
    // The dry mix gives a steady 0.5 on an input of ones. A block counts as dropped at 0.4 or
    // less, which leaves room for the faint slot 1.
    cabinets.set (0, SlotParam::dryMix, 0.5);
    cabinets.set (GroupParam::roomEnabled, 1);

    // Slot 1 stays faint however the state loads and the edits interleave: normalised, its noise could cancel that.
    cabinets.set (1, SlotParam::normalize, 0);
    const auto state = group.saveState();

    std::atomic<int> blocks { 0 };
    int droppedBlocks = 0, heapCalls = 0;

    std::jthread audio (
        [&] (const std::stop_token& stop)
        {
            // The buffer is made before the guard starts to count, so only the loop's own
            // allocations are seen.
            ABuffer<double> samples (2, longCalls);
            const AllocationGuard guard;

            for (; !stop.stop_requested(); ++blocks)
            {
                // Of every 560 blocks the first 48 are 1024 samples long and the other 512 are 32
                // samples long.
                const bool rising = blocks % (longCallsInARow + shortCallsInARow) < longCallsInARow;
                const auto block = samples.slice (0, rising ? longCalls : shortCalls);
                block.fill (1.0);
                group.processBuffers (block, block);
                droppedBlocks += block[0][0] > 0.4 ? 0 : 1;
            }

            heapCalls = guard.count();
        });

    // Each round waits until four more blocks have been played, so the edits are spread over the
    // audio and not all done before it gets going. It therefore needs the audio thread to be
    // running.
    const auto repeat = [&] (auto edit)
    {
        for (int round = 0; round < 30; ++round)
        {
            edit (round);

            for (const int seen = blocks; blocks < seen + 4;)
                std::this_thread::yield();
        }
    };

    // State loads run on a second thread while this one edits, so both kinds of change also meet
    // each other and not only the audio.
    std::jthread host ([&] { repeat ([&] (int) { group.loadState (state); }); });

    repeat (
        [&] (int round)
        {
            // The response is all zeros at 50, 2050, 4050 or 6050 samples, so the engine changes
            // size while the expected output stays the same.
            cabinets.load (0, Signal ((std::size_t) (50 + 2000 * (round % 4)), 0.0));
            cabinets.load (1, scaled (1e-4, decayingNoise (100, (unsigned) round)));
            cabinets.set (1, SlotParam::position, round % 3 * 0.3);
            cabinets.set (1, SlotParam::mid, round % 2);
            cabinets.set (GroupParam::stereoMode, round % 2);
            group.getSpaceMixer().update();
        });

    // The order matters: the host's rounds wait for blocks to be played, so the audio may stop
    // only after them. The plain counters are read once the audio thread has been joined.
    host.join();
    audio.request_stop();
    audio.join();

    EXPECT_EQ (droppedBlocks, 0);
    EXPECT_EQ (heapCalls, 0);
}

namespace
{
// Longer than the head, so that the tail takes part, and of one length, so that the running engines take them over.
constexpr int irLength = 5000;
constexpr int fadeSamples = 1920; // 40 ms

/** What the mixer gives each slot while all eight play. */
std::vector<double> weightsOfAllSlots()
{
    Cabinets cabinets;

    for (int slot = 0; slot < numSlots; ++slot)
        cabinets.load (slot, impulse (1));

    auto& mixer = cabinets.group.getSpaceMixer();
    mixer.update();
    std::vector<double> weights;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        // With all eight slots on, the active vertices are in slot order, so a weight's index is
        // its slot.
        EXPECT_EQ (mixer.getActiveVertex (slot)->getName(), juce::String (slot + 1));
        weights.push_back (mixer.getActiveVertex (slot)->getGain());
        // The test of the fades divides by these weights, so none may be near zero.
        EXPECT_GT (weights.back(), 0.01);
    }

    return weights;
}

/** All eight slots playing responses of one shape, and a state that gives each of them another of that shape. */
struct NewResponsesEverywhere : Cabinets
{
    template <typename ResponseOf>
    NewResponsesEverywhere (int blockSize, ResponseOf responseOf)
    {
        Cabinets next;

        for (int slot = 0; slot < numSlots; ++slot)
        {
            load (slot, responseOf (slot, false));
            newIRs.push_back (responseOf (slot, true));
            next.load (slot, newIRs.back());
        }

        state = next.group.saveState();
        group.prepare (sampleRate, blockSize);
    }

    /** Plays the input in blocks from a reset, and loads the state before block `loadAt`. */
    Signal playLoading (const Stereo& input, int blockSize, int loadAt)
    {
        group.reset();
        int block = 0;
        return streamInBlocks (input, blockSize,
                               [&] (auto samples)
                               {
                                   // The load runs between two blocks on the thread that plays
                                   // them, so it falls at the same sample each time: at `loadAt`
                                   // times the block size.
                                   if (block++ == loadAt)
                                       group.loadState (state);

                                   group.processBuffers (samples, samples);
                               })
            .left;
    }

    std::vector<Signal> newIRs;
    DumpObj state;
};
} // namespace

TEST (SlotGroupTakeOvers, AfterAStateChangeOfAllSlotsEachEndsOnItsNewResponse)
{
    constexpr int blockSize = 64, loadAt = 20;
    const auto weights = weightsOfAllSlots();
    NewResponsesEverywhere cabinets (blockSize, [] (int slot, bool next)
                                     { return decayingNoise (irLength, (unsigned) (slot + (next ? 100 : 1))); });

    // The last slot's turn comes seven blocks after the first one's, and it catches up for as many before it fades.
    const int settled = (loadAt + 2 * numSlots) * blockSize + fadeSamples;
    // Everything has settled after (20 + 16) * 64 + 1920 = 4224 samples. The 3000 that follow are
    // the ones compared.
    const auto input = stereoNoise (settled + 3000);
    const auto output = cabinets.playLoading (input, blockSize, loadAt);
    Signal expected (input.left.size(), 0.0);

    // The reference convolves the whole input, including what came before the load at sample 1280.
    // A response of 5000 samples still reaches back there at sample 4224, so a new engine that had
    // not caught up on the earlier input would fail.
    for (std::size_t slot = 0; slot < numSlots; ++slot)
        expected = mixOf (1.0, expected, weights[slot], convolve (input.left, cabinets.newIRs[slot]));

    const auto from = [&] (const Signal& x)
    { return Signal (x.begin() + settled, x.begin() + (long) input.left.size()); };
    EXPECT_LT (relativeError (from (output), from (expected)), 1e-6);
}

TEST (SlotGroupTakeOvers, ASwitchOfAllSlotsNeitherAllocatesNorWaitsOnTheAudioThread)
{
    // The 60 blocks after the load are twice a fade's length. The last slot may start 16 blocks
    // after it and fades for 30, so all of the fades lie within the count.
    constexpr int blockSize = 64, loadAt = 10, blocks = loadAt + 2 * fadeSamples / blockSize;
    NewResponsesEverywhere cabinets (blockSize, [] (int slot, bool next)
                                     { return decayingNoise (irLength, (unsigned) (slot + (next ? 100 : 1))); });
    int block = 0, heapCalls = 0, waits = 0;

    streamInBlocks (stereoNoise (blocks * blockSize), blockSize,
                    [&] (auto samples)
                    {
                        if (block++ == loadAt)
                            cabinets.group.loadState (cabinets.state);

                        // The guards begin after the state load, which may allocate and wait; only
                        // the processing is held to doing neither.
                        const test::AllocationGuard allocations;
                        const test::WaitGuard wait;
                        cabinets.group.processBuffers (samples, samples);
                        heapCalls += allocations.count();
                        waits += wait.count();
                    });

    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (waits, 0);
}

TEST (SlotGroupTakeOvers, AStateChangeOfAllSlotsFadesThemInOneToABlockInShortBlocksAndAllAtOnceInLongOnes)
{
    // On a constant input each response is a bare gain, so while a slot fades, its share of the output climbs at a
    // constant rate. Slot k's is made 2^k units, so the rise of the slope in each block spells out which slots began
    // their fades in it.
    constexpr double unit = 1e-3;
    constexpr int loadAt = 4;
    const auto weights = weightsOfAllSlots();

    // Slots take new engines over in turn, 64 samples apart, so that no short block carries the work of eight at once;
    // each one catches up on what came before its turn, and begins its fade within twice as many blocks.
    for (const auto& [blockSize, mostPerBlock] : { std::pair { 64, 1 }, std::pair { 1024, 8 } })
    {
        NewResponsesEverywhere cabinets (blockSize,
                                         [&] (int slot, bool next)
                                         {
                                             // Dividing by the slot's weight cancels the mixer, so
                                             // the output itself rises by 2^k units: slot 3 adds
                                             // 0.008 in total, whatever its weight is.
                                             const double rise = std::ldexp (unit, slot) / weights[(std::size_t) slot];
                                             return scaled (next ? 0.2 + rise : 0.2, impulse (irLength));
                                         });

        // The window also has to close before any fade ends, as the slope would then fall. A fade
        // lasts 30 short blocks, of which 16 are looked at, or not quite two long ones, of which
        // one is.
        const int withinBlocks = blockSize == 64 ? 2 * numSlots : 1;
        const auto output =
            cabinets.playLoading (stereoOnes ((loadAt + withinBlocks + 1) * blockSize), blockSize, loadAt);
        const auto slopeIn = [&] (int block)
        {
            // The slope is taken between the first and last sample of a block, which are one step
            // fewer apart than the block has samples.
            const auto first = (std::size_t) (block * blockSize);
            return (output[first + (std::size_t) blockSize - 1] - output[first]) / (blockSize - 1);
        };

        std::set<int> started;
        int mostSeen = 0;

        for (int block = loadAt; block < loadAt + withinBlocks; ++block)
        {
            // The slope grows by 2^k units per fade length for each slot k that begins. If slots 0
            // and 2 start together, the result is 5, and all eight at once give 255. A fade that
            // began inside a block would leave a fraction, which the next check would catch.
            const double rise = (slopeIn (block) - slopeIn (block - 1)) * fadeSamples / unit;
            const auto slots = std::lround (rise);
            EXPECT_NEAR (rise, (double) slots, 1e-3) << blockSize << ", block " << block;
            int count = 0;

            for (int slot = 0; slot < numSlots; ++slot)
                if ((slots >> slot & 1) != 0)
                {
                    // The insert fails if the slot has begun before, so each slot may fade in only
                    // once.
                    EXPECT_TRUE (started.insert (slot).second) << slot;
                    ++count;
                }

            mostSeen = std::max (mostSeen, count);
        }

        EXPECT_EQ (started.size(), (std::size_t) numSlots) << blockSize;
        // The most is checked exactly: short blocks never start two slots together, and the long
        // block starts all eight.
        EXPECT_EQ (mostSeen, mostPerBlock) << blockSize;
    }
}
