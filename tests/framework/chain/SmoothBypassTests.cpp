/*
 * Feeds the bypass streams whose output is the fade weight itself, then checks the curve, length
 * and turning back of the fade and the cases that skip it. The bypass keeps its place in a fade
 * from one call to the next, so the order of the calls within a test matters. The last test counts
 * the runs of an update that watches a parameter.
 */
#include "framework/chain/SmoothBypass.h"

#include "framework/chain/SlowUpdate.h"
#include "support/MessagePump.h"
#include "support/StereoStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace dsp1d;
using namespace test;

namespace
{
/** With a silent dry signal and a wet one of 1, the output is the wet weight. */
Signal wetWeights (SmoothBypass<double>& bypass, int length, bool force = false)
{
    const auto process = [&] (auto block)
    {
        block.clear();
        bypass.pushDry (block);
        block.fill (1.0);
        bypass.process (block, block, force);
    };

    return streamInBlocks (stereoOnes (length), 200, process).right;
}

struct CountingUpdate : SlowUpdate
{
    // Stops here rather than leaving it to the base: once the base destructor runs, the counter
    // and this override are gone, and a late run would need both.
    ~CountingUpdate() override { stop(); }
    void slowUpdate() override { ++calls; }

    std::atomic<int> calls { 0 };
};
} // namespace

TEST (SmoothBypass, FadesAlongARaisedCosineAndTurnsBackFromWhereItIs)
{
    SmoothBypass<double> bypass ("Bypass", 2000);
    bypass.prepare (48000, 200, 2);
    EXPECT_EQ (wetWeights (bypass, 10)[0], 1.0);

    bypass.bypassParam->setBool (true);
    const auto fade = wetWeights (bypass, 720);

    // Blocks hold 200 frames, so a fade that restarted at a block edge would show: frame 359 gives
    // (1 + cos (pi / 2)) / 2 = 0.5, and frame 600 opens the fourth block.
    for (const int i : { 0, 71, 359, 600, 718 })
        EXPECT_NEAR (fade[(std::size_t) i], (1.0 + std::cos (std::numbers::pi * (i + 1) / 720.0)) / 2.0, 1e-12) << i;

    EXPECT_EQ (fade[719], 0.0);
    EXPECT_TRUE (bypass.isFullyBypassed());

    bypass.setBypassed (false);
    const double halfway = wetWeights (bypass, 360).back();
    // Near a weight of 0.5 one frame of the curve moves it by about 0.002, some 0.04 dB. A jump to
    // either end would be 6 dB or more.
    EXPECT_NEAR (toDb (wetWeights (bypass, 1, true)[0]), toDb (halfway), 0.2);
    EXPECT_EQ (wetWeights (bypass, 720).back(), 1.0);
}

TEST (SmoothBypass, FadesForFifteenMillisecondsAtTheRateOr44100)
{
    // A rate of -1 counts as 44100, where 15 ms are 661.5 frames, rounded up to 662.
    for (const auto& [rate, frames] : { std::pair (48000.0, 720), std::pair (-1.0, 662), std::pair (96000.0, 1440) })
    {
        SmoothBypass<double> bypass ("Bypass", 0);
        bypass.prepare (rate, 200, 2);
        wetWeights (bypass, 1);
        bypass.setBypassed (true);

        const auto fade = wetWeights (bypass, frames);
        EXPECT_GT (fade[static_cast<std::size_t> (frames - 2)], 0.0) << rate;
        EXPECT_EQ (fade.back(), 0.0) << rate;
    }
}

TEST (SmoothBypass, StartsDryWhenPreparedOrResetWhileBypassed)
{
    SmoothBypass<double> bypass ("Bypass", 0);
    bypass.bypassParam->setBool (true);
    bypass.prepare (48000, 200, 2);

    const auto input = stereoNoise (200);
    const auto output = streamInBlocks (input, 200,
                                        [&] (auto block)
                                        {
                                            bypass.pushDry (block);
                                            // Makes the wet signal so different that any trace of
                                            // it in the first frames breaks the exact match.
                                            block.scale (9.0);
                                            bypass.process (block, block);
                                        });
    EXPECT_EQ (maxDifference (output, input), 0.0);

    bypass.bypassParam->setBool (false);
    EXPECT_EQ (bypass.skipFade(), 1);
    EXPECT_EQ (wetWeights (bypass, 1)[0], 1.0);
}

TEST (SlowUpdateThreads, RunsOnceAtFirstAndThenOncePerChange)
{
    const auto param = AParam::create ("watched", ParamInfo::makePercent (0.0));
    CountingUpdate update;
    update.watchParam (param);
    update.runNow (true);
    update.runNow (true);
    EXPECT_EQ (update.calls, 1);

    update.schedule();
    param->setValue (0.5);
    ASSERT_TRUE (pumpUntil ([&] { return update.calls == 2; }));
    update.runNow (true);
    EXPECT_EQ (update.calls, 2);
}
