#include "cabinet/slots/HandOffConvolver.h"
#include "cabinet/slots/HistorySize.h"
#include "cabinet/slots/SlotGroupInput.h"
#include "dsp/convolution/IRConvolver.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <span>
#include <thread>

using namespace dsp1d;
using namespace test;

namespace
{
constexpr double rate = 48000;
constexpr int blockSize = 64, fadeIn = 480, crossfade = 1920;

/** Plays `heard` through the convolver in blocks, while its group hears `shared`. */
Signal play (er3::HandOffConvolver& convolver, er3::SlotGroupInput& group, const Signal& heard, const Signal& shared,
             int from, int to)
{
    Signal output (heard.size());

    for (int start = from; start < to; start += blockSize)
    {
        const auto in = AudioBufferView<const double>::ofRow (heard.data() + start, blockSize);
        group.write (AudioBufferView<const double>::ofRow (shared.data() + start, blockSize));
        convolver.process (AudioBufferView<double>::ofRow (output.data() + start, blockSize), in, &group);
    }

    return output;
}

void setIR (er3::HandOffConvolver& convolver, const Signal& ir)
{
    std::vector<float> samples (ir.begin(), ir.end());
    convolver.setIR (AudioBufferView<const float>::ofRow (samples.data(), static_cast<int> (samples.size())), false);
}
/** Plays block `block` of `input` in both rows of `in`, as its group hears it, and returns the transforms it made. */
long long playCountingTransforms (er3::HandOffConvolver& convolver, er3::SlotGroupInput& group, const Signal& input,
                                  int block, ABuffer<double>& in, ABuffer<double>& out)
{
    for (int row = 0; row < in.rows(); ++row)
        std::copy_n (input.data() + block * in.length(), in.length(), in[row]);

    const auto before = convolver.transformsMade();
    group.write (in);
    convolver.process (out, in, &group);
    return convolver.transformsMade() - before;
}

/** A convolver in a slot group of its own, both prepared. */
struct SlotAlone
{
    explicit SlotAlone (const ProcessSpec& spec)
    {
        group.prepare (spec);
        convolver.prepare (spec, &group);
    }

    er3::SlotGroupInput group;
    er3::HandOffConvolver convolver;
};
} // namespace

TEST (HandOffConvolver, ANewResponseAfterARestartHearsTheInputAsTheConvolverDidAndNotAsTheSharedHistoryHasIt)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    SlotAlone alone (spec);
    auto& [group, convolver] = alone;
    setIR (convolver, decayingNoise (300, 1));

    // A slot that wakes up after a reset fades its input in, while the others go on hearing it whole.
    constexpr int restart = 40 * blockSize, length = restart + 80 * blockSize;
    const auto input = noise (length, 7);
    Signal heard (input.size(), 0.0);

    for (int i = restart; i < length; ++i)
        heard[i] =
            input[i] * (i - restart < fadeIn ? (1 - std::cos (std::numbers::pi * (i - restart) / fadeIn)) / 2 : 1);

    play (convolver, group, input, input, 0, restart);
    convolver.reset();
    play (convolver, group, heard, input, restart, restart + 6 * blockSize);

    // In single precision, as responses come.
    auto ir = decayingNoise (4000, 2);
    std::ranges::transform (ir, ir.begin(), [] (double x) { return static_cast<float> (x); });
    setIR (convolver, ir);
    const auto output = play (convolver, group, heard, input, restart + 6 * blockSize, length);

    const auto expected = convolve (heard, ir);
    const auto settled = static_cast<std::size_t> (restart + 8 * blockSize + crossfade);
    EXPECT_LT (maxDifference (std::span (output).subspan (settled), std::span (expected).subspan (settled)), 1e-7);
}

// The group writes a block to the shared history before its slots play it, and a response set meanwhile, from another
// thread, must not hear that block before the slot it is for plays it too: it would hear it twice, and lag behind the
// input by a block from then on.
TEST (HandOffConvolver, AResponseSetWhileTheSharedHistoryHoldsABlockNotYetPlayedHearsThatBlockOnce)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    constexpr int setAt = 40, total = (setAt + 80) * blockSize;
    const auto input = noise (total, 5);
    SlotAlone alone (spec);
    auto& [group, convolver] = alone;

    // In single precision, as responses come.
    std::array irs { decayingNoise (3000, 1), decayingNoise (3000, 2) };
    for (auto& ir : irs)
        std::ranges::transform (ir, ir.begin(), [] (double x) { return static_cast<float> (x); });

    setIR (convolver, irs[0]);
    Signal output (total);

    for (int start = 0; start < total; start += blockSize)
    {
        const auto in = AudioBufferView<const double>::ofRow (input.data() + start, blockSize);
        group.write (in);

        if (start == setAt * blockSize)
            setIR (convolver, irs[1]);

        convolver.process (AudioBufferView<double>::ofRow (output.data() + start, blockSize), in, &group);
    }

    const auto before = convolve (input, irs[0]), after = convolve (input, irs[1]);
    Signal expected (total);

    for (int i = 0; i < total; ++i)
    {
        const double w = std::clamp ((i - setAt * blockSize) / static_cast<double> (crossfade), 0.0, 1.0);
        expected[(std::size_t) i] = (1 - w) * before[(std::size_t) i] + w * after[(std::size_t) i];
    }

    EXPECT_LT (maxDifference (output, expected), 1e-7);
}

namespace
{
/** What a slot should play, told from what its convolver promises: a new response fades in over 40 ms from the first
    block after it is set, one set during a fade waits for the block after it, only the last of several is heard, and
    after a reset the latest plays at once, having heard silence before the reset.

    Slots that share `turns` take new responses over in turn, each 64 samples after the one before: until the block
    that holds its turn a response hears nothing, then it catches up on what it missed at twice the pace of the input,
    at least 128 samples a block, and fades in from the block whose start it has reached. One set meanwhile keeps the
    turn, having heard up to where it was set.
*/
class SwitchModel
{
public:
    SwitchModel (const Signal& input, const std::vector<Signal>& irs, int fadeLength, int* turns = nullptr)
        : input (input), irs (irs), fadeLength (fadeLength), turns (turns)
    {}

    void set (int ir)
    {
        if (ir == latest)
            return;

        latest = ir;
        offered = ir;
    }

    void reset()
    {
        current = latest;
        from = -1;
        offered = -1;
        incoming = -1;
        restartPending = true;
        fresh = true;
    }

    /** The expected output of the block [start, start + length). */
    Signal block (int start, int length)
    {
        if (restartPending)
            silentBefore = start;

        restartPending = false;

        if (offered >= 0 && fresh)
            current = std::exchange (offered, -1);
        else if (offered >= 0)
        {
            waitsForFade = from >= 0;

            if (from < 0 && incoming < 0)
            {
                // Turns that slots reset meanwhile have left behind keep their place, though never more than 16.
                if (turns != nullptr && *turns - start > 16 * 64)
                    *turns = start;

                turn = turns != nullptr ? std::max (*turns, start) : start;
                if (turns != nullptr)
                    *turns = turn + 64;
            }

            incoming = std::exchange (offered, -1);
            heardUntil = start;
        }

        if (incoming >= 0 && from < 0)
        {
            bool begins = waitsForFade;

            if (!begins && start + length > turn)
            {
                heardUntil = std::min (start, heardUntil + 2 * std::max (length, 64));
                begins = heardUntil == start;
            }

            if (begins)
            {
                from = current;
                current = std::exchange (incoming, -1);
                fadePos = 0;
            }
        }

        fresh = false;
        Signal out (static_cast<std::size_t> (length));

        for (int k = 0; k < length; ++k)
        {
            const double now = sampleOf (current, start + k);

            if (from < 0)
                out[static_cast<std::size_t> (k)] = now;
            else
            {
                const double w = std::min (fadePos + k, fadeLength) / static_cast<double> (fadeLength);
                out[static_cast<std::size_t> (k)] = (1 - w) * sampleOf (from, start + k) + w * now;
            }
        }

        if (from >= 0 && (fadePos += length) >= fadeLength)
            from = -1;

        return out;
    }

private:
    // -1 is an empty response, which passes the input through.
    double sampleOf (int ir, int t)
    {
        if (ir < 0)
            return input[static_cast<std::size_t> (t)];

        // A direct sum over what was heard since the last reset.
        const auto& h = irs[static_cast<std::size_t> (ir)];
        const int taps = std::min (static_cast<int> (h.size()), t - silentBefore + 1);
        double sum = 0;

        for (int j = 0; j < taps; ++j)
            sum += h[static_cast<std::size_t> (j)] * input[static_cast<std::size_t> (t - j)];

        return sum;
    }

    const Signal& input;
    const std::vector<Signal>& irs;
    const int fadeLength;
    int* const turns;
    int latest = -1, offered = -1, incoming = -1, current = -1, from = -1, fadePos = 0, silentBefore = 0;
    int turn = 0, heardUntil = 0;
    bool restartPending = true, fresh = true, waitsForFade = false;
};
} // namespace

// Blocks of any length, responses shorter and longer than each stage's start, set before, during and right after a
// fade, twice before a block, in several slots at once, while a slot waits for its turn, and resets anywhere: the
// output is the crossfade of two direct sums, and nothing allocates on the audio side.
TEST (HandOffConvolver, EverySwitchAtAnyBlockLengthIsTheCrossfadeOfTwoDirectSums)
{
    struct Case
    {
        double rate;
        int longestBlock;
        unsigned seed;
    };

    constexpr Case cases[] { { 48000, 64, 1 }, { 44100, 8192, 2 }, { 192000, 1000, 3 }, { 96000, 1, 4 } };
    constexpr int irLengths[] { 1, 300, 1024, 2048, 2049, 4096, 8192, 8193, 13000, 20000 };
    constexpr int total = 50000;

    std::vector<Signal> irs;

    for (unsigned seed = 20; const int length : irLengths)
    {
        // In single precision, as responses come.
        auto ir = decayingNoise (length, ++seed);
        std::ranges::transform (ir, ir.begin(), [] (double x) { return static_cast<float> (x); });
        irs.push_back (std::move (ir));
    }

    for (const auto& [rate, longestBlock, seed] : cases)
    {
        const ProcessSpec spec { rate, longestBlock, static_cast<int> (std::bit_ceil (unsigned (longestBlock))),
                                 ChannelLayout (ChannelLayout::mono) };
        const int fadeLength = static_cast<int> (std::lround (rate * 0.04));
        const auto input = noise (total, seed);
        std::mt19937 random (seed);
        const auto chance = [&] (int percent) { return std::uniform_int_distribution (0, 99) (random) < percent; };
        const auto anyIR = [&]
        { return std::uniform_int_distribution (0, static_cast<int> (irs.size()) - 1) (random); };

        // Slots side by side, as a group has them: one history and one transform of the input serve them all.
        struct Slot
        {
            explicit Slot (SwitchModel expected) : model (std::move (expected)) {}

            er3::HandOffConvolver convolver;
            SwitchModel model;
            Signal output = Signal (total);
            double worst = 0.0;
        };

        // All but the last are in a group and take their turns, which a lone convolver has none of.
        constexpr int slotCount = 3;
        er3::SlotGroupInput group;
        group.prepare (spec);
        std::vector<std::unique_ptr<Slot>> slots;
        int modelTurns = 0;
        const auto inGroup = [] (int i) { return i + 1 < slotCount; };

        for (int i = 0; i < slotCount; ++i)
        {
            auto& slot = *slots.emplace_back (
                std::make_unique<Slot> (SwitchModel (input, irs, fadeLength, inGroup (i) ? &modelTurns : nullptr)));
            slot.convolver.prepare (spec, inGroup (i) ? &group : nullptr);
        }

        const auto set = [&] (Slot& slot, int ir)
        {
            slot.model.set (ir);
            const std::vector<float> samples (irs[static_cast<std::size_t> (ir)].begin(),
                                              irs[static_cast<std::size_t> (ir)].end());
            slot.convolver.setIR (
                AudioBufferView<const float>::ofRow (samples.data(), static_cast<int> (samples.size())), false);
        };

        int heapCalls = 0;

        for (auto& slot : slots)
            set (*slot, anyIR());

        for (int start = 0; start < total;)
        {
            // As a preset does.
            const bool everySlot = chance (2);

            for (auto& slot : slots)
            {
                if (everySlot || chance (3))
                    set (*slot, anyIR());
                if (chance (1))
                    set (*slot, anyIR());
                if (chance (1))
                {
                    slot->convolver.reset();
                    slot->model.reset();
                }
            }

            const int length = std::min (std::uniform_int_distribution (1, longestBlock) (random), total - start);
            const auto in = AudioBufferView<const double>::ofRow (input.data() + start, length);
            group.write (in);

            for (int i = 0; i < slotCount; ++i)
            {
                auto& slot = slots[static_cast<std::size_t> (i)];
                const auto out = AudioBufferView<double>::ofRow (slot->output.data() + start, length);
                {
                    AllocationGuard guard;
                    slot->convolver.process (out, in, inGroup (i) ? &group : nullptr);
                    heapCalls += guard.count();
                }

                const auto played = std::span (slot->output)
                                        .subspan (static_cast<std::size_t> (start), static_cast<std::size_t> (length));
                slot->worst = std::max (slot->worst, maxDifference (played, slot->model.block (start, length)));
            }

            start += length;
        }

        double worst = 0.0;

        for (const auto& slot : slots)
            worst = std::max (worst, slot->worst);

        EXPECT_LT (worst, 1e-7) << "at " << rate << " Hz, blocks up to " << longestBlock;
        EXPECT_EQ (heapCalls, 0);
    }
}

// A new response is transformed, and hears the past input, on the thread that sets it: the audio thread only plays the
// two engines of the fade and catches the new one up on the blocks that came meanwhile, at most two at a time, so no
// block makes many more transforms than three steady ones would. Hearing the past there would take as many frames as
// the response is long.
TEST (HandOffConvolver, ANewResponseCostsTheAudioThreadNoMoreThanAFewBlocksOfTransforms)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::stereo) };
    constexpr int settleBlocks = 500, switchAt = 1000, blocks = 1500;
    const auto input = noise (blocks * blockSize, 9);

    for (const int taps : { 3000, 65536 })
    {
        SlotAlone alone (spec);
        auto& [group, convolver] = alone;
        std::array<ABuffer<float>, 2> irs;

        for (unsigned seed = 0; auto& ir : irs)
        {
            ir.resize (2, taps);
            for (int row = 0; row < 2; ++row)
                std::ranges::copy (decayingNoise (taps, 10 * ++seed), ir[row]);
        }

        convolver.setIR (irs[0], true);
        ABuffer<double> in (2, blockSize), out (2, blockSize);
        long long mostSteady = 0, mostAfterSwitch = 0;

        for (int block = 0; block < blocks; ++block)
        {
            if (block == switchAt)
                convolver.setIR (irs[1], true);

            const auto made = playCountingTransforms (convolver, group, input, block, in, out);

            if (block >= settleBlocks)
            {
                auto& most = block < switchAt ? mostSteady : mostAfterSwitch;
                most = std::max (most, made);
            }
        }

        ASSERT_GT (mostSteady, 0) << taps;
        EXPECT_LE (mostAfterSwitch, 3 * mostSteady) << taps << " taps, " << mostSteady << " a steady block at most";

        // And the new response plays, whole.
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < blockSize; ++i)
            {
                const int n = (blocks - 1) * blockSize + i;
                double expected = 0.0;
                for (int k = 0; k < taps; ++k)
                    expected += irs[1][row][k] * input[static_cast<std::size_t> (n - k)];
                EXPECT_NEAR (out[row][i], expected, 1e-6) << taps << " taps, row " << row << ", sample " << i;
            }
    }
}

// A response set during a fade waits, unheard, for that fade to end: until then it keeps up with the input at little
// cost, its frames' transforms taken from the engines that play, and makes of its own only the few of the frames whose
// results play after the fade.
TEST (HandOffConvolver, AResponseWaitingForAFadeToEndMakesFewTransforms)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::stereo) };
    constexpr int taps = 20000, fadeBlocks = crossfade / blockSize, waitFrom = 2;
    const auto input = noise (300 * blockSize, 9);

    std::vector<ABuffer<float>> irs;
    for (unsigned seed = 1; seed <= 3; ++seed)
    {
        auto& ir = irs.emplace_back (2, taps);
        for (int row = 0; row < 2; ++row)
            std::ranges::copy (decayingNoise (taps, 10 * seed + static_cast<unsigned> (row)), ir[row]);
    }

    // The transforms made in a fade after its first `waitFrom` blocks, with the third response set by then or not.
    const auto transformsInFade = [&] (bool nextWaits)
    {
        SlotAlone alone (spec);
        auto& [group, convolver] = alone;
        convolver.setIR (irs[0], true);

        ABuffer<double> in (2, blockSize), out (2, blockSize);
        long long counted = 0;

        for (int block = 0; block < 200 + fadeBlocks; ++block)
        {
            if (block == 200)
                convolver.setIR (irs[1], true);
            if (block == 200 + waitFrom && nextWaits)
                convolver.setIR (irs[2], true);

            const auto made = playCountingTransforms (convolver, group, input, block, in, out);

            if (block >= 200 + waitFrom)
                counted += made;
        }

        return counted;
    };

    const auto alone = transformsInFade (false), withNext = transformsInFade (true);
    ASSERT_GT (alone, 0);
    EXPECT_LT (withNext - alone, alone / 8)
        << alone << " transforms in the fade alone, " << withNext << " with the next";
}

// Slots that share their turns, all given new responses before the same block, take them over one after another,
// each from a block of its own, and each plays the crossfade of two direct sums; one set again while it waits for its
// turn replaces the waiting one, which is never heard.
TEST (HandOffConvolver, SlotsThatShareTheirTurnsFadeInOneAfterAnotherEachAsTheCrossfadeOfTwoDirectSums)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    constexpr int slotCount = 8, taps = 3000, setAt = 40, setAgainAt = setAt + 1, blocks = setAt + 80;
    constexpr int total = blocks * blockSize;
    const auto input = noise (total, 5);

    er3::SlotGroupInput group;
    group.prepare (spec);

    struct Slot
    {
        er3::HandOffConvolver convolver;
        Signal output = Signal (total);
        std::array<Signal, 3> irs; // The first, the next, and for the later half the one set again.
    };

    std::vector<std::unique_ptr<Slot>> slots;

    for (unsigned k = 0; k < slotCount; ++k)
    {
        auto& slot = *slots.emplace_back (std::make_unique<Slot>());
        for (unsigned which = 0; which < 3; ++which)
        {
            // In single precision, as responses come.
            slot.irs[which] = decayingNoise (taps, 10 * k + which + 1);
            std::ranges::transform (slot.irs[which], slot.irs[which].begin(),
                                    [] (double x) { return static_cast<float> (x); });
        }

        slot.convolver.prepare (spec, &group);
        setIR (slot.convolver, slot.irs[0]);
    }

    const auto setsAgain = [] (int k) { return k >= slotCount / 2; };
    int heapCalls = 0;

    for (int block = 0; block < blocks; ++block)
    {
        for (int k = 0; k < slotCount; ++k)
        {
            if (block == setAt)
                setIR (slots[(std::size_t) k]->convolver, slots[(std::size_t) k]->irs[1]);
            if (block == setAgainAt && setsAgain (k))
                setIR (slots[(std::size_t) k]->convolver, slots[(std::size_t) k]->irs[2]);
        }

        const auto in = AudioBufferView<const double>::ofRow (input.data() + block * blockSize, blockSize);
        group.write (in);

        for (auto& slot : slots)
        {
            AllocationGuard guard;
            slot->convolver.process (
                AudioBufferView<double>::ofRow (slot->output.data() + block * blockSize, blockSize), in, &group);
            heapCalls += guard.count();
        }
    }

    EXPECT_EQ (heapCalls, 0);
    int lastFadeStart = setAt - 1;

    for (int k = 0; k < slotCount; ++k)
    {
        const auto& slot = *slots[(std::size_t) k];
        const auto before = convolve (input, slot.irs[0]), after = convolve (input, slot.irs[setsAgain (k) ? 2 : 1]);

        // Its fade begins with the first block that leaves the first response's sound.
        int fadeStart = setAt;
        while (fadeStart < blocks
               && maxDifference (std::span (slot.output).subspan ((std::size_t) fadeStart * blockSize, blockSize),
                                 std::span (before).subspan ((std::size_t) fadeStart * blockSize, blockSize))
                      < 1e-7)
            ++fadeStart;

        EXPECT_GT (fadeStart, lastFadeStart) << "slot " << k;
        EXPECT_LE (fadeStart, setAt + 2 * slotCount) << "slot " << k;
        lastFadeStart = fadeStart;

        Signal expected (total);
        for (int i = 0; i < total; ++i)
        {
            const double w = std::clamp ((i - fadeStart * blockSize) / static_cast<double> (crossfade), 0.0, 1.0);
            expected[(std::size_t) i] = (1 - w) * before[(std::size_t) i] + w * after[(std::size_t) i];
        }

        EXPECT_LT (maxDifference (slot.output, expected), 1e-7) << "slot " << k;
    }
}

// The host's calls change length while a response plays: once they have settled, the slot takes over an engine planned
// for them, which changes nothing heard, in slots that share their input as a group's do and in one alone.
TEST (HandOffConvolver, APlanChangeWhilePlayingLeavesTheDirectSum)
{
    struct Phase
    {
        int callLength, calls;
    };

    struct Case
    {
        double rate;
        int taps;
        std::vector<Phase> phases;
    };

    constexpr int window = 1 << 15;
    const Case cases[] {
        { 48000, 24000, { { 128, window / 128 }, { 1024, window / 256 }, { 64, window / 32 } } },
        { 192000, 30000, { { 32, window / 16 }, { 512, window / 128 }, { 7, window / 4 } } },
        { 44100, 2000, { { 1000, window / 250 }, { 1, window } } },
    };

    for (const auto& [rate, taps, phases] : cases)
    {
        int longest = 0, total = 0;
        for (const auto& [length, calls] : phases)
        {
            longest = std::max (longest, length);
            total += length * calls;
        }

        const ProcessSpec spec { rate, longest, longest, ChannelLayout (ChannelLayout::mono) };
        // The first is in a group, the second alone.
        er3::SlotGroupInput group;
        group.prepare (spec);
        std::array<er3::HandOffConvolver, 2> slots;
        const auto groupOf = [&] (std::size_t i) { return i == 0 ? &group : nullptr; };

        auto ir = decayingNoise (taps, 5);
        std::ranges::transform (ir, ir.begin(), [] (double x) { return static_cast<float> (x); });

        for (std::size_t i = 0; i < slots.size(); ++i)
        {
            slots[i].prepare (spec, groupOf (i));
            setIR (slots[i], ir);
        }

        const auto input = noise (total, 6);
        const auto expected = convolve (input, ir);
        std::array<Signal, 2> outputs { Signal (input.size()), Signal (input.size()) };
        int position = 0, plannedFor = PartitionPlan::defaultCalls;

        for (const auto& [length, calls] : phases)
        {
            std::array<int, 2> replans {};

            // Each slot looks for a new plan now and then, as its group's thread does.
            for (int call = 0; call < calls; ++call, position += length)
            {
                const auto in = AudioBufferView<const double>::ofRow (input.data() + position, length);
                group.write (in);

                for (std::size_t i = 0; i < slots.size(); ++i)
                {
                    slots[i].process (AudioBufferView<double>::ofRow (outputs[i].data() + position, length), in,
                                      groupOf (i));

                    // Calls that drop pay the longer head's transforms until the plan follows them, so they settle
                    // after a few.
                    if (call == er3::HandOffConvolver::callsThatDrop - 1
                        && PartitionPlan::headPartitionFor (length) < PartitionPlan::headPartitionFor (plannedFor))
                    {
                        EXPECT_EQ (slots[i].settledCalls(), length) << "from calls of " << plannedFor;
                    }

                    if (call % 97 == 0)
                        replans[i] += slots[i].replan() ? 1 : 0;
                }
            }

            // Only calls that another head fits change the plan, once.
            const int wanted = PartitionPlan::make (taps, length) == PartitionPlan::make (taps, plannedFor) ? 0 : 1;
            EXPECT_EQ (slots[0].settledCalls(), length) << taps << " taps at " << rate;
            EXPECT_EQ (replans, (std::array { wanted, wanted })) << "calls of " << length;
            plannedFor = length;
        }

        const double level =
            std::sqrt (std::inner_product (expected.begin(), expected.begin() + total, expected.begin(), 0.0) / total);

        // Far below a burst 60 dB down: only the noise against denormals and rounding part them, so a new engine
        // that misses even the last few thousand taps' share of the past is caught.
        for (const auto& output : outputs)
            EXPECT_LT (maxDifference (std::span (output).first (static_cast<std::size_t> (total)),
                                      std::span (expected).first (static_cast<std::size_t> (total))),
                       1e-7 * level)
                << taps << " taps at " << rate;
    }
}

// A response of up to 3 s at the session's rate, as one of 65536 samples recorded at 48 kHz is at 96 or 192 kHz: the
// engine of a new plan hears as much of the past as the response is long, so the plan change leaves the direct sum.
TEST (HandOffConvolver, APlanChangeOfAResponseOfUpTo3sAtAnyRateLeavesTheDirectSum)
{
    constexpr int shortCalls = 128, longCalls = 1024;

    for (const auto& [rate, taps] : { std::pair { 48000.0, 144000 }, { 96000.0, 131072 }, { 192000.0, 262144 } })
    {
        const ProcessSpec spec { rate, longCalls, longCalls, ChannelLayout (ChannelLayout::mono) };
        SlotAlone alone (spec);
        auto& [group, convolver] = alone;

        // Sparse, so that the direct sum stays cheap, with taps on either side of 65536 and at the end.
        const std::pair<int, float> sparse[] { { 0, 0.5f },       { 1000, -0.3f },    { 50000, 0.3f },
                                               { 70000, -0.25f }, { taps / 2, 0.2f }, { taps - 1, 0.4f } };
        std::vector<float> ir (static_cast<std::size_t> (taps));
        for (const auto& [at, value] : sparse)
            ir[static_cast<std::size_t> (at)] = value;
        convolver.setIR (AudioBufferView<const float>::ofRow (ir.data(), taps), false);

        // Long enough before the change for the whole response to ring, and after it for the ringing to pass.
        const int before = taps + 2 * er3::HandOffConvolver::callsThatDrop * shortCalls, total = before + 2 * taps;
        const auto input = noise (total + longCalls, 4);
        Signal output (input.size());
        int replans = 0, position = 0;

        for (int call = 0; position < total; ++call)
        {
            const int length = position < before ? shortCalls : longCalls;
            const auto in = AudioBufferView<const double>::ofRow (input.data() + position, length);
            group.write (in);
            convolver.process (AudioBufferView<double>::ofRow (output.data() + position, length), in, &group);
            position += length;

            if (call % 16 == 0)
                replans += convolver.replan() ? 1 : 0;
        }

        EXPECT_EQ (replans, 1) << rate;
        double worst = 0.0;

        for (int n = 0; n < position; ++n)
        {
            double expected = 0.0;
            for (const auto& [at, value] : sparse)
                if (n >= at)
                    expected += value * input[static_cast<std::size_t> (n - at)];
            worst = std::max (worst, std::abs (output[static_cast<std::size_t> (n)] - expected));
        }

        // Beside rounding, only the noise against denormals, which grows with the partitions summed.
        EXPECT_LT (worst, 1e-6) << taps << " taps at " << rate;
    }
}

// A host that splits a block now and then, as at an automation point, keeps the plan its long calls settled on.
TEST (HandOffConvolver, ABlockSplitNowAndThenKeepsThePlan)
{
    constexpr int longCalls = 1024, window = 1 << 14, callsBetweenSplits = 3 * window / longCalls;
    const ProcessSpec spec { 48000, longCalls, longCalls, ChannelLayout (ChannelLayout::mono) };
    er3::HandOffConvolver slot;
    slot.prepare (spec);
    setIR (slot, decayingNoise (3000, 5));

    const auto input = noise (longCalls, 6);
    Signal output (input.size());
    const auto play = [&] (int start, int length)
    {
        slot.process (AudioBufferView<double>::ofRow (output.data() + start, length),
                      AudioBufferView<const double>::ofRow (input.data() + start, length));
    };

    for (int call = 0; call < 3 * window / longCalls; ++call)
        play (0, longCalls);

    ASSERT_EQ (slot.settledCalls(), longCalls);
    ASSERT_TRUE (slot.replan());

    for (int call = 1; call <= 4 * callsBetweenSplits; ++call)
    {
        if (call % callsBetweenSplits == 0)
        {
            play (0, 100);
            play (100, longCalls - 100);
        }
        else
            play (0, longCalls);

        EXPECT_EQ (slot.settledCalls(), longCalls) << call;
    }

    EXPECT_FALSE (slot.replan());
}

// A group prepared anew, as for a new rate, counts its input from 0 again, and the turns given in the count before
// hold no slot back: a response set a block after the new start fades in from the next block.
TEST (HandOffConvolver, TheTurnsOfTheCountBeforeAPrepareHoldNoSlotBack)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    constexpr int turnAt = 8, blocks = 40, total = blocks * blockSize;
    const auto input = noise (total, 7);
    auto first = decayingNoise (500, 8), next = decayingNoise (500, 9);

    // In single precision, as responses come.
    for (auto* ir : { &first, &next })
        std::ranges::transform (*ir, ir->begin(), [] (double x) { return static_cast<float> (x); });

    er3::SlotGroupInput group;
    er3::HandOffConvolver slot;
    Signal output (total);
    const auto playBlock = [&] (int block)
    {
        const auto in = AudioBufferView<const double>::ofRow (input.data() + block * blockSize, blockSize);
        group.write (in);
        slot.process (AudioBufferView<double>::ofRow (output.data() + block * blockSize, blockSize), in, &group);
    };

    // A turn taken late in a short count, then a prepare before it ends.
    group.prepare (spec);
    slot.prepare (spec, &group);
    setIR (slot, first);

    for (int block = 0; block <= turnAt; ++block)
    {
        if (block == turnAt)
            setIR (slot, next);
        playBlock (block);
    }

    group.prepare (spec);
    slot.prepare (spec, &group);
    setIR (slot, first);
    playBlock (0);
    setIR (slot, next);

    for (int block = 1; block < blocks; ++block)
        playBlock (block);

    const auto before = convolve (input, first), after = convolve (input, next);
    Signal expected (total);

    for (int i = 0; i < total; ++i)
    {
        const double w = std::clamp ((i - blockSize) / static_cast<double> (crossfade), 0.0, 1.0);
        expected[(std::size_t) i] = (1 - w) * before[(std::size_t) i] + w * after[(std::size_t) i];
    }

    EXPECT_LT (maxDifference (output, expected), 1e-7);
}

// Each engine reads its spectra in the way that suits what the whole group streams through the caches, so the group's
// count must follow every slot's latest response, and forget a slot that is prepared anew or gone.
TEST (HandOffConvolver, AGroupCountsTheSpectraThatItsSlotsLatestResponsesReadForEachSample)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    er3::SlotGroupInput group;
    group.prepare (spec);
    auto first = std::make_unique<er3::HandOffConvolver>();
    er3::HandOffConvolver second;
    first->prepare (spec, &group);
    second.prepare (spec, &group);

    // A head alone in partitions of 128, 2048 / 128 of them, each of 129 bins of two doubles, read once a partition.
    constexpr std::int64_t shortResponse = 2048 / 128 * 129 * 2 * 8 / 128;
    const auto response = decayingNoise (2048, 3);

    setIR (*first, response);
    EXPECT_EQ (group.spectraRead(), shortResponse);
    setIR (second, response);
    EXPECT_EQ (group.spectraRead(), 2 * shortResponse);
    setIR (*first, Signal {});
    EXPECT_EQ (group.spectraRead(), shortResponse);
    setIR (*first, response);
    second.prepare (spec, &group);
    EXPECT_EQ (group.spectraRead(), shortResponse);
    first.reset();
    EXPECT_EQ (group.spectraRead(), 0);
}

// A slot's engines have heard its group's input, in that group's count, and share that group's frames and turns: a
// block handed with another group, or with none where it has one, or with one where it has none, is not theirs to
// place. It plays silence, and the slot plays on from the next block as if that block had never come, at any call
// length, through its later stages too; the other slots of its group play on as if nothing had happened.
TEST (HandOffConvolver, ABlockHandedWithAnotherGroupThanItsOwnIsSilenceAndLeavesTheSlotPlayingOn)
{
    constexpr int total = 40000, refusedAt = 16000;
    const auto input = noise (total, 11);
    auto ir = decayingNoise (9000, 12);
    // In single precision, as responses come.
    std::ranges::transform (ir, ir.begin(), [] (double x) { return static_cast<float> (x); });
    const auto whole = convolve (input, ir);

    er3::SlotGroupInput own, other;
    enum class Prepared
    {
        withOwn,
        alone
    };
    const struct
    {
        const char* name;
        Prepared prepared;
        er3::SlotGroupInput* handed;
        int callLength;
    } cases[] { { "another group", Prepared::withOwn, &other, 64 },
                { "no group", Prepared::withOwn, nullptr, 64 },
                { "a group to a slot without", Prepared::alone, &own, 64 },
                { "another group, calls of 1", Prepared::withOwn, &other, 1 },
                { "another group, calls of 7", Prepared::withOwn, &other, 7 },
                { "another group, calls of 1000", Prepared::withOwn, &other, 1000 },
                { "another group, calls of 8192", Prepared::withOwn, &other, 8192 } };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        const int length = test.callLength, blocks = (total + length - 1) / length, refused = refusedAt / length;
        const ProcessSpec spec { rate, length, length, ChannelLayout (ChannelLayout::mono) };
        own.prepare (spec);
        other.prepare (spec);
        auto* const group = test.prepared == Prepared::withOwn ? &own : nullptr;
        // The slot that is handed the wrong group, and one beside it in its group that is handed its own.
        er3::HandOffConvolver convolver, beside (1);
        convolver.prepare (spec, group);
        beside.prepare (spec, group);
        setIR (convolver, ir);
        setIR (beside, ir);
        Signal output (total, 1.0), besideOutput (total, 1.0);

        for (int block = 0; block < blocks; ++block)
        {
            const int start = block * length, count = std::min (length, total - start);
            const auto in = AudioBufferView<const double>::ofRow (input.data() + start, count);
            own.write (in);
            other.write (in);
            convolver.process (AudioBufferView<double>::ofRow (output.data() + start, count), in,
                               block == refused ? test.handed : group);
            beside.process (AudioBufferView<double>::ofRow (besideOutput.data() + start, count), in, group);
        }

        // What the slot hears: the input without the refused block.
        const int from = refused * length, to = std::min (from + length, total);
        Signal heard (input.begin(), input.begin() + from);
        heard.insert (heard.end(), input.begin() + to, input.end());
        const auto direct = convolve (heard, ir);
        const auto part = [] (auto& signal, int start, int count) { return std::span (signal).subspan (start, count); };
        EXPECT_EQ (maxDifference (part (output, from, to - from), Signal (to - from, 0.0)), 0.0);
        EXPECT_LT (maxDifference (part (output, 0, from), part (direct, 0, from)), 1e-7);
        EXPECT_LT (maxDifference (part (output, to, total - to), part (direct, from, total - to)), 1e-7);
        EXPECT_LT (maxDifference (besideOutput, part (whole, 0, total)), 1e-7);
    }
}

// A slot that is not played, as when a host loads state after state while stopped, holds one engine at a time: each
// response that has not played gives way to the next before that one's engine is built.
TEST (HandOffConvolver, ResponsesSetWhileNothingPlaysHoldOneEngineAtATime)
{
    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    SlotAlone alone (spec);
    auto& [group, convolver] = alone;

    constexpr int length = 1 << 17;
    const auto engineHeld = [&]
    {
        const HeapPeak heap;
        setIR (convolver, decayingNoise (length, 1));
        return heap.peak();
    }();

    // Beyond the engine it holds, only the samples of the next response, as the test and the convolver hold them,
    // and not a second engine.
    const long long samples = length * static_cast<long long> (sizeof (float) + 2 * sizeof (double));
    const long long engine = engineHeld - samples;

    for (unsigned seed = 2; seed < 6; ++seed)
    {
        const HeapPeak heap;
        setIR (convolver, decayingNoise (length, seed));
        EXPECT_LT (heap.peak(), samples + engine / 2) << seed;
    }
}

// The group's history holds what a new engine hears, and a second for the thread that builds it to fall behind, in no
// more than the power of two above: at 768 kHz an instance's history is a large part of what it holds when idle.
TEST (HandOffConvolver, TheGroupsHistoryHoldsWhatANewEngineHearsAndASecondMore)
{
    for (const double sessionRate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 })
    {
        er3::SlotGroupInput group;
        group.prepare ({ sessionRate, blockSize, blockSize, ChannelLayout (ChannelLayout::stereo) });
        const auto needed = er3::HistorySize::heardSamples (sessionRate) + static_cast<std::int64_t> (sessionRate);

        EXPECT_EQ (group.history().channels(), 2);
        EXPECT_GE (group.history().capacity(), needed) << sessionRate;
        EXPECT_LT (group.history().capacity(), 2 * needed) << sessionRate;
    }
}

// An engine that cannot be built, after one that has given way to it unplayed, leaves the slot playing what it
// played; the next response is built as any other.
TEST (HandOffConvolver, AResponseThatCannotBeBuiltAfterOneNotYetPlayedLeavesWhatPlays)
{
    if (!LargeAllocationsFail::works)
        GTEST_SKIP() << "the allocator cannot be made to fail here";

    const ProcessSpec spec { rate, blockSize, blockSize, ChannelLayout (ChannelLayout::mono) };
    constexpr int length = 256, total = 200 * blockSize, failAt = 60 * blockSize, retryAt = 120 * blockSize;
    const auto input = noise (total, 3);
    SlotAlone alone (spec);
    auto& [group, convolver] = alone;

    // In single precision, as responses come.
    std::array irs { decayingNoise (length, 1), decayingNoise (length, 2), decayingNoise (length, 3) };
    for (auto& ir : irs)
        std::ranges::transform (ir, ir.begin(), [] (double x) { return static_cast<float> (x); });

    setIR (convolver, irs[0]);
    auto output = play (convolver, group, input, input, 0, failAt);
    setIR (convolver, irs[1]);

    {
        // More than the samples of the response, and less than the blocks an engine works in.
        const LargeAllocationsFail shortOfMemory (16 << 10);
        EXPECT_THROW (setIR (convolver, irs[2]), std::bad_alloc);
    }

    const auto afterFailure = play (convolver, group, input, input, failAt, retryAt);
    setIR (convolver, irs[1]);
    const auto afterRetry = play (convolver, group, input, input, retryAt, total);
    std::copy (afterFailure.begin() + failAt, afterFailure.begin() + retryAt, output.begin() + failAt);
    std::copy (afterRetry.begin() + retryAt, afterRetry.end(), output.begin() + retryAt);

    const auto first = convolve (input, irs[0]), retried = convolve (input, irs[1]);
    Signal expected (total);

    for (int i = 0; i < total; ++i)
    {
        const double w = std::clamp ((i - retryAt) / static_cast<double> (crossfade), 0.0, 1.0);
        expected[(std::size_t) i] = (1 - w) * first[(std::size_t) i] + w * retried[(std::size_t) i];
    }

    const auto settled = static_cast<std::size_t> (8 * blockSize + crossfade);
    EXPECT_LT (maxDifference (std::span (output).subspan (settled), std::span (expected).subspan (settled)), 1e-7);
}

// A thread that builds an engine so slowly that the input it hears is overwritten before it has heard it, here because
// the audio thread plays far faster than the input comes, lets the engine enter from silence: what it heard before it
// fell behind must not sound as if it had come just before what it hears next. Nor does the audio thread allocate.
TEST (HandOffConvolverThreads, AnEngineThatFallsBehindTheHistoryEntersFromSilence)
{
    constexpr int length = 144000, block = 4096;
    const ProcessSpec spec { rate, block, block, ChannelLayout (ChannelLayout::mono) };
    SlotAlone alone (spec);
    auto& [group, convolver] = alone;

    // The new response makes each output sample one input sample, or silence before the first it heard; it fades in
    // over one that is silent, so each output sample is that one scaled by a gain that rises to 1 and stays there.
    Signal ir (length);
    ir.back() = 1;
    const auto input = [] (std::int64_t n)
    {
        // Of no period that a jump in the input could hide behind.
        const auto hashed = (static_cast<std::uint64_t> (n) * 0x9E3779B97F4A7C15u) >> 40;
        return 0.25 + 0.5 * static_cast<double> (hashed) / static_cast<double> (1 << 24);
    };
    setIR (convolver, Signal (1, 0.0));

    std::atomic<bool> started { false }, built { false };
    std::int64_t faults = 0, whole = 0, allocations = 0;
    std::thread audio (
        [&]
        {
            std::vector<double> in (block), out (block);
            std::int64_t end = -1;

            for (std::int64_t position = 0; end < 0 || position < end; position += block)
            {
                for (int i = 0; i < block; ++i)
                    in[(std::size_t) i] = input (position + i);

                const auto view = AudioBufferView<const double>::ofRow (in.data(), block);
                {
                    const AllocationGuard guard;
                    group.write (view);
                    convolver.process (AudioBufferView<double>::ofRow (out.data(), block), view, &group);
                    allocations += guard.count();
                }
                started = true;

                // Time enough for it to catch up with a whole history, and then to play the response's length.
                if (end < 0 && built.load())
                    end = position + group.history().capacity() + length + 4 * block;

                for (int i = 0; i < block; ++i)
                {
                    const double y = out[(std::size_t) i], gain = y / input (position + i - length + 1);
                    const bool isWhole = std::abs (gain - 1) < 1e-6;
                    faults += std::abs (y) > 1e-6 && (gain > 1 + 1e-6 || gain < 0 || (whole > 0 && !isWhole)) ? 1 : 0;
                    whole += isWhole ? 1 : 0;
                }
            }
        });

    while (!started.load())
        std::this_thread::yield();

    setIR (convolver, ir);
    built = true;
    audio.join();

    EXPECT_GT (whole, length);
    EXPECT_EQ (faults, 0);
    EXPECT_EQ (allocations, 0);
}
