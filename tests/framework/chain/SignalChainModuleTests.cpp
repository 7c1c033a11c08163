/*
 * Checks a single module and what it works with: sample buffers in two layouts, the context handed
 * to processing, the per-block parameter values, bypassing, locking and saved state. The buffer
 * tests write numbers that name their channel and frame, so a mix-up in a conversion is visible.
 * The module tests run a gain and delay module on constant or noise input and compare the output
 * with values worked out by hand, and some also count processed blocks or allocations.
 */
#include "TestModules.h"
#include "core/Exception.h"
#include "framework/stages/ModulePanner.h"
#include "support/AllocationGuard.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <thread>

using namespace dsp1d;
using namespace test;
using miniwl::makeRef;

TEST (ChainBuffer, PairsHoldNeighbouringChannelsAndConvertBackExactly)
{
    ChainBufferPool pool;
    pool.allocate (2, 5, 100);
    const auto buffer = pool.take (1, 5, 3, BufferLayout::planar);
    // Slot 1 is taken rather than slot 0, since its start also depends on the size of the slot
    // before it.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.samples().data()) % 64, 0u);

    for (int c = 0; c < 5; ++c)
        for (int i = 0; i < 3; ++i)
            buffer.asPlanar()[c][i] = 10 * c + i;

    // Pair 1 joins channels 2 and 3, so frame 2 holds 10 * 2 + 2 and 10 * 3 + 2. The fifth channel
    // has no partner and sits in the third pair.
    EXPECT_EQ (buffer.asInterleavedPairs()[1][2], (MyComplex<double> { 22, 32 }));
    // Asking for pairs converted the samples, and the pool's own handle reports the new layout
    // too.
    EXPECT_EQ (pool[1].layout(), BufferLayout::pairs);

    for (const auto layout : { BufferLayout::pairs, BufferLayout::planar })
    {
        buffer.convertLayout (layout);

        for (int c = 0; c < 5; ++c)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ (buffer.channel (c)[i], 10 * c + i);
    }
}

TEST (ChainBuffer, ACopyIntoTheOtherLayoutKeepsEveryChannelAndLeavesTheSourceAsItWas)
{
    ChainBufferPool pool;
    pool.allocate (2, 5, 7);

    for (const auto from : { BufferLayout::planar, BufferLayout::pairs })
    {
        const auto to = from == BufferLayout::planar ? BufferLayout::pairs : BufferLayout::planar;
        const auto source = pool.take (0, 5, 7, BufferLayout::planar);
        const auto copy = pool.take (1, 5, 7, to);

        for (int c = 0; c < 5; ++c)
            for (int i = 0; i < 7; ++i)
                source.asPlanar()[c][i] = 10 * c + i;

        // Converted only after the planar writing, so both rounds copy the same numbers and differ
        // just in the direction of the conversion.
        source.convertLayout (from);
        copy.copyFrom (source);
        EXPECT_EQ (source.layout(), from);
        EXPECT_EQ (copy.layout(), to);

        for (int c = 0; c < 5; ++c)
            for (int i = 0; i < 7; ++i)
                ASSERT_EQ (copy.channel (c)[i], 10 * c + i) << c << " " << i;
    }
}

TEST (SignalChainContext, PassesEachInputToItsOutputAndSilencesTheRest)
{
    // With two inputs and three outputs, the third output gets silence; with three inputs and one
    // output, the surplus inputs are dropped.
    const struct
    {
        int numInputs, numOutputs;
        std::vector<double> expectedOutputs;
    } cases[] = { { 2, 3, { 1, 2, 0 } }, { 3, 1, { 1 } }, { 0, 2, { 0, 0 } } };

    for (const auto& [numInputs, numOutputs, expected] : cases)
    {
        ChainBufferPool pool;
        pool.allocate (numInputs + numOutputs, 2, 4);
        std::vector<ChainBuffer> inputs, outputs;

        for (int port = 0; port < numInputs; ++port)
        {
            inputs.push_back (pool.take (port, 2, 4, port % 2 == 0 ? BufferLayout::planar : BufferLayout::pairs));
            // One constant per port reads the same in either layout, so the result depends only on
            // which port was copied.
            std::ranges::fill (inputs.back().samples(), port + 1.0);
        }

        for (int port = 0; port < numOutputs; ++port)
        {
            outputs.push_back (pool.take (numInputs + port, 2, 4, BufferLayout::planar));
            // A leftover -7 would show an output that was neither copied to nor silenced.
            std::ranges::fill (outputs.back().samples(), -7.0);
        }

        SignalChainContext (4, inputs, outputs).passThrough();

        for (int port = 0; port < numOutputs; ++port)
            EXPECT_THAT (outputs[static_cast<std::size_t> (port)].samples(),
                         testing::Each (expected[static_cast<std::size_t> (port)]))
                << numInputs << " to " << numOutputs << ", port " << port;
    }
}

// A new value becomes visible at the next `refresh`, not when the parameter is set: after setting
// 8 the map still returns 5. The first refresh marks everything as changed, and so does the first
// one after `clearEntries`, although no value has moved since.
TEST (ModuleParamMap, HoldsOneValuePerBlockAndMarksAChangeForOneBlock)
{
    const auto a = AParam::create ("a", ParamInfo::makeLinear (5, 0, 10, ""));
    const auto b = AParam::create ("b", ParamInfo::makePercent (0.0));
    ModuleParamMap map;
    map.insertAll (ParamList { a, b });

    const auto marksOfNextBlock = [&]
    {
        map.refresh();
        return std::pair (map.paramChanged (*a), map.paramChanged (*b));
    };

    EXPECT_EQ (marksOfNextBlock(), std::pair (true, true));
    EXPECT_FALSE (map.isOn (*a));

    a->setValue (8);
    EXPECT_EQ (map.getValue (*a), 5);
    EXPECT_EQ (marksOfNextBlock(), std::pair (true, false));
    EXPECT_EQ (map.getValue (*a), 8);
    EXPECT_EQ (marksOfNextBlock(), std::pair (false, false));

    map.clearEntries();
    EXPECT_EQ (marksOfNextBlock(), std::pair (true, true));
    EXPECT_THROW (map.getValue (*AParam::create ("stranger", ParamInfo::makePercent (0.0))), miniwl::MErrorCode);
}

TEST (SignalChainModule, BypassCrossfadesAlongARaisedCosineBothWays)
{
    for (const auto layout : bothLayouts)
    {
        for (const auto mode : { BypassMode::passInput, BypassMode::silence })
        {
            GainDelayModule module (6.0, 0, layout);
            module.level->setValue (0.5);
            module.setBypassable (true, mode);
            module.prepare (48000, 100);
            // What is heard once fully bypassed: the ones of the input, or nothing.
            const double dry = mode == BypassMode::passInput ? 1.0 : 0.0;
            runModule (module, stereoOnes (100), 100);

            for (const bool bypassed : { true, false })
            {
                module.getModuleBypass()->bypassParam->setBool (bypassed);
                const auto out = runModule (module, stereoOnes (1000), 100);

                for (int i = 0; i < 1000; ++i)
                {
                    // The fade takes 480 frames, 10 ms at 48 kHz, and then stays at its end.
                    // Halfway, at frame 240, both parts weigh 0.5, which gives 3 * 0.5 + 0.5 = 2
                    // when the input is passed. The 3 is the gain 6 times the level 0.5.
                    const double falling = (1 + std::cos (std::numbers::pi * std::min (i, 480) / 480)) / 2;
                    const double wet = bypassed ? falling : 1 - falling;
                    ASSERT_NEAR (out.right[i], 3 * wet + dry * (1 - wet), 1e-12) << i;
                }
            }

            EXPECT_EQ (module.softResets, 1);
            // One block before the bypass, five for the 480 frames of fading out in blocks of 100,
            // and all ten after waking. Once faded out, the module is no longer run.
            EXPECT_EQ (module.blocks, 1 + 5 + 10);
        }
    }
}

TEST (SignalChainModule, StartsBypassedWithoutAFadeAndKeepsItsSideChainWhenWaking)
{
    GainDelayModule module (2.0, 0, BufferLayout::planar, 2);
    module.setBypassable (true, BypassMode::passInput, false, false);
    module.prepare (48000, 64);

    ABuffer<double> in (4, 64), out (2, 64);
    in.view().fill (1.0);
    // Rows 2 and 3 are the second input port, the side chain; its 7 tells it apart from the main
    // input's 1.
    in.view().sliceRows (2, 2).fill (7.0);

    module.processBuffers (out, in);
    EXPECT_EQ (out[0][0], 1.0);
    EXPECT_EQ (module.blocks, 0);

    double sideChain = 0;
    module.afterBlock = [&] (const auto& context) { sideChain = context.getInputPlanar (1)[1][0]; };
    module.getModuleBypass()->enabledParam->setBool (true);

    // Covers the first block after waking, which must not allocate either.
    const AllocationGuard guard;
    module.processBuffers (out, in);
    EXPECT_EQ (guard.count(), 0);
    EXPECT_EQ (sideChain, 7.0);

    // The input now has only the two main rows, and the missing side chain has to read as silence,
    // not as the 7 of the block before.
    module.processBuffers (out, in.view().sliceRows (0, 2));
    EXPECT_EQ (sideChain, 0.0);
}

TEST (SignalChainModule, TakesBlocksLongerThanPreparedInEitherLayout)
{
    for (const auto layout : { BufferLayout::planar, BufferLayout::pairs })
    {
        GainDelayModule module (0.5, 3, layout);
        module.prepare (44100, 32);
        const auto input = stereoNoise (1000);
        // All 1000 frames come in one call although only 32 were prepared. A difference of exactly
        // 0 shows that the delay of 3 frames carries on wherever the call is split.
        EXPECT_EQ (maxDifference (runModule (module, input, 1000), scaledAndDelayed (input, 0.5, 3)), 0.0);
    }
}

TEST (SignalChainModuleThreads, IsSilentWhileUnpreparedOrLocked)
{
    GainDelayModule module;
    EXPECT_EQ (peak (runModule (module, stereoOnes (64)).left), 0.0);
    module.prepare (44100, 64);

    {
        const ModuleLock lock (module.getLock());
        // The thread is joined while the lock is still held, so this would never return if
        // processing waited for the lock instead of giving silence.
        std::thread ([&] { EXPECT_EQ (peak (runModule (module, stereoOnes (64)).left), 0.0); }).join();
    }

    EXPECT_EQ (peak (runModule (module, stereoOnes (64)).left), 1.0);
}

TEST (SignalChainModule, StateHoldsItsOwnItsBypassesAndItsStagesParameters)
{
    const auto build = []
    {
        auto module = makeRef<GainDelayModule>();
        module->setBypassable (true);
        module->addOutputEffect (0, makeRef<ModulePanner<double>>(), true);
        return module;
    };

    const auto saved = build(), loaded = build();

    for (const auto& param : saved->getStateParams())
        param->setNormalised (0.25);

    // Keeps the bypass out of the state, while the list passed to `saveState` leaves out the
    // level. Two of the four parameters remain.
    saved->getModuleBypass()->bypassParam->setStateExcluded (true);
    const auto state = saved->saveState (ParamList { saved->level });
    EXPECT_THAT (state.getObject ("Params").getKeys(), testing::UnorderedElementsAre ("Enabled", "Output Pan"));

    loaded->loadState (state);
    std::vector<double> values;

    for (const auto& param : loaded->getStateParams())
        values.push_back (param->getNormalised());

    // The first and third values are the level and the bypass, which were not saved and keep their
    // defaults; the other two take the saved 0.25.
    EXPECT_THAT (values, testing::ElementsAre (1.0, 0.25, 0.0, 0.25));

    DumpObj damaged;
    EXPECT_THROW (loaded->loadState (damaged), miniwl::MErrorCode);
    // An entry that is there with the wrong type fails with another kind of exception than a
    // missing one.
    damaged.setDouble ("Params", 1.0);
    EXPECT_THROW (loaded->loadState (damaged), int);
}
