// The VST2 entry's own guards, each seen from a host that needs it: what JUCE's wrapper would do without the guard is
// what each test looks for.

#include "host/Vst2Effect.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace test;

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int numInputs = 4, numOutputs = 2;

thread_local bool inProcessCall = false;

template <typename Sample>
struct Channels
{
    explicit Channels (int frames) : samples (numInputs + numOutputs, std::vector<Sample> ((std::size_t) frames))
    {
        std::mt19937 random (1);
        for (int channel = 0; channel < numInputs + numOutputs; ++channel)
        {
            for (auto& x : samples[(std::size_t) channel])
                x = Sample ((int) (random() % 2001) - 1000) / 4000;
            (channel < numInputs ? inputs[(std::size_t) channel] : outputs[(std::size_t) (channel - numInputs)]) =
                samples[(std::size_t) channel].data();
        }
    }

    std::vector<std::vector<Sample>> samples;
    std::array<Sample*, numInputs> inputs {};
    std::array<Sample*, numOutputs> outputs {};
};
} // namespace

// JUCE's wrapper would play a call of no frames, asking the host for its time, and would copy the inputs of a call of
// fewer than none as if it were billions of frames long.
TEST (Vst2Entry, ACallOfNoFramesOrFewerWritesNothingAndAsksTheHostNothing)
{
    int askedDuringCalls = 0;
    const Vst2Effect effect (
        [&] (int) -> std::intptr_t
        {
            askedDuringCalls += inProcessCall;
            return 0;
        });
    effect.start (sampleRate, 512);

    const auto play = [&] (auto& channels, int frames)
    {
        inProcessCall = true;
        effect.process (channels.inputs.data(), channels.outputs.data(), frames);
        inProcessCall = false;
    };

    // A block that plays asks the host for its time, so the count sees what a call asks.
    Channels<float> block (512);
    play (block, 512);
    ASSERT_GT (askedDuringCalls, 0);

    for (const int frames : { 0, -1, -512, std::numeric_limits<int>::min() })
    {
        askedDuringCalls = 0;
        Channels<float> floats (512);
        Channels<double> doubles (512);
        const auto untouchedFloats = floats.samples;
        const auto untouchedDoubles = doubles.samples;
        play (floats, frames);
        play (doubles, frames);

        EXPECT_EQ (askedDuringCalls, 0) << frames;
        EXPECT_EQ (floats.samples, untouchedFloats) << frames;
        EXPECT_EQ (doubles.samples, untouchedDoubles) << frames;
    }
}

namespace
{
/** Outputs as hosts hand them over when they do not use every channel. */
enum class Outputs
{
    shared,
    secondNull,
    firstNull,
    sharedWithAnInput
};
} // namespace

// JUCE's wrapper makes channels of twice its block size in the middle of a call whose outputs are shared or missing,
// and with an announced size beyond what an int holds, twice that size wraps round.
TEST (Vst2Entry, SharedAndMissingOutputsAllocateNothingAtAnyAnnouncedSize)
{
    constexpr std::array<std::intptr_t, 7> announced { 1,
                                                       7,
                                                       8193,
                                                       std::numeric_limits<int>::max(),
                                                       (std::intptr_t { 1 } << 32) + 64,
                                                       std::intptr_t { 1 } << 32,
                                                       std::numeric_limits<std::intptr_t>::max() };
    const Vst2Effect effect;
    for (const auto size : announced)
    {
        effect.dispatch (vst2::effMainsChanged, 0, 0);
        effect.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
        effect.dispatch (vst2::effSetBlockSize, 0, size);
        effect.dispatch (vst2::effMainsChanged, 0, 1);

        for (const auto outputs :
             { Outputs::shared, Outputs::secondNull, Outputs::firstNull, Outputs::sharedWithAnInput })
            for (const int frames : { 1, 513, 8193 })
            {
                Channels<float> floats (frames);
                Channels<double> doubles (frames);
                const auto handOver = [&] (auto& channels)
                {
                    auto& out = channels.outputs;
                    switch (outputs)
                    {
                        case Outputs::shared: out[1] = out[0]; break;
                        case Outputs::secondNull: out[1] = nullptr; break;
                        case Outputs::firstNull: out[0] = nullptr; break;
                        case Outputs::sharedWithAnInput: out[1] = channels.inputs[1] = out[0]; break;
                    }
                    const AllocationGuard heap;
                    effect.process (channels.inputs.data(), out.data(), frames);
                    return heap.count();
                };
                EXPECT_EQ (handOver (floats), 0) << size << " " << (int) outputs << " " << frames;
                EXPECT_EQ (handOver (doubles), 0) << size << " " << (int) outputs << " " << frames;
            }
    }
}

// JUCE's wrapper, and the product behind it, take a block size as an int, and a larger one would wrap round to a
// small one, or to none. Each piece that the entry plays asks the host for its time once, and it plays what an effect
// announced the longest plays.
TEST (Vst2Entry, ABlockAsLongAsAnnouncedOrAsTheLongestPreparedPlaysInOnePiece)
{
    int timesAsked = 0;
    const Vst2Effect effect (
        [&] (int opcode) -> std::intptr_t
        {
            timesAsked += inProcessCall && opcode == vst2::audioMasterGetTime;
            return 0;
        });
    constexpr int longest = 8192;
    const Vst2Effect announcedTheLongest;
    const auto announce = [] (const Vst2Effect& announcing, std::intptr_t size)
    {
        announcing.dispatch (vst2::effMainsChanged, 0, 0);
        announcing.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
        announcing.dispatch (vst2::effSetBlockSize, 0, size);
        announcing.dispatch (vst2::effMainsChanged, 0, 1);
    };

    for (const auto& [size, pieces] : { std::pair<std::intptr_t, int> { 512, longest / 512 },
                                        { longest, 1 },
                                        { longest + 1, 1 },
                                        { std::numeric_limits<int>::max(), 1 },
                                        { std::intptr_t { 1 } << 32, 1 },
                                        { (std::intptr_t { 1 } << 32) + 64, 1 },
                                        { std::numeric_limits<std::intptr_t>::max(), 1 } })
    {
        announce (effect, size);
        announce (announcedTheLongest, longest);

        Channels<float> block (longest), expected (longest);
        timesAsked = 0;
        inProcessCall = true;
        effect.process (block.inputs.data(), block.outputs.data(), longest);
        inProcessCall = false;
        EXPECT_EQ (timesAsked, pieces) << size;

        announcedTheLongest.process (expected.inputs.data(), expected.outputs.data(), longest);
        EXPECT_EQ (block.samples[numInputs], expected.samples[numInputs]) << size;
    }
}

// JUCE's wrapper would write the editor's rectangle or a pin's description through a null pointer, and read the name
// of a capability from one.
TEST (Vst2Entry, ACallWithoutThePointerItNeedsIsAnsweredNoAndTheEffectPlaysOn)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 512);
    for (const int opcode :
         { vst2::effEditGetRect, vst2::effGetInputProperties, vst2::effGetOutputProperties, vst2::effCanDo })
        for (const int index : { 0, 1 })
            EXPECT_EQ (effect.dispatch (opcode, index, 0, nullptr), 0) << opcode << " " << index;

    Channels<float> block (512);
    effect.process (block.inputs.data(), block.outputs.data(), 512);
    effect.process (block.inputs.data(), block.outputs.data(), 512);
    const auto& left = block.samples[numInputs];
    EXPECT_TRUE (std::ranges::any_of (left, [] (float x) { return std::abs (x) > 1e-3f; }));
}

// The processor keeps its last good rate by itself; JUCE's wrapper keeps the host's word for it, and counts the
// tail in samples of that.
TEST (Vst2Entry, ARefusedRateLeavesTheTailCountedAtTheRateThatPlays)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 512);
    const int doubler = effect.findParam ("Doubler Enable");
    ASSERT_GE (doubler, 0);
    effect.setParameter (doubler, 1.0f);

    // A slot of the default state passes its input, and the doubler holds the right side back by 15 ms.
    const auto tail = [&] { return effect.dispatch (vst2::effGetTailSize); };
    ASSERT_EQ (tail(), 720);

    for (const float refused : { 1e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                 0.0f, -48000.0f, 7999.0f, 768001.0f })
    {
        effect.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, refused);
        EXPECT_EQ (tail(), 720) << refused;
        effect.dispatch (vst2::effMainsChanged, 0, 0);
        effect.dispatch (vst2::effMainsChanged, 0, 1);
        EXPECT_EQ (tail(), 720) << refused;
    }

    effect.dispatch (vst2::effMainsChanged, 0, 0);
    effect.start (96000.0f, 512);
    EXPECT_EQ (tail(), 1440);
}

// Each thread that saves gets a copy of the state of its own; one that ends must take its copy along, or a host
// that saves from a new thread each time would lose a copy of the state at every save.
TEST (Vst2EntryThreads, AThreadThatEndsTakesItsCopyOfTheStateAlong)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 256);
    const auto save = [&]
    {
        void* data = nullptr;
        return effect.dispatch (vst2::effGetChunk, 0, 0, &data);
    };
    const auto size = save();
    ASSERT_GT (size, 1000);

    // None is joined before the last has started, so that no two share an identity.
    constexpr int threads = 64;
    std::atomic<std::intptr_t> saved = 0;
    const auto before = heapHeld();
    {
        std::vector<std::jthread> savers;
        for (int thread = 0; thread < threads; ++thread)
            savers.emplace_back ([&] { saved += save(); });
    }

    EXPECT_EQ (saved, threads * size);
    EXPECT_LT (heapHeld() - before, 2 * size);
}
