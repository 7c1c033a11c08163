/*
 * Renders modules with stages attached, and a delay module, and compares the samples with curves
 * computed here. Where a stage's glide is tested, the module first runs at its old settings, then
 * a parameter is touched and the next output is checked frame by frame. The expected curve comes
 * from rampFraction and glideFraction, which thus fix the timing that the stages must meet. The
 * delay module is held to a crossfade over a much longer segment instead.
 */
#include "../chain/TestModules.h"
#include "framework/stages/EzDelayModule.h"
#include "framework/stages/ModuleDryWetEffect.h"
#include "framework/stages/ModuleLRMSMatrix.h"
#include "framework/stages/ModulePanner.h"
#include "framework/stages/ModulePhaseInvert.h"
#include "framework/stages/ModuleVolumeEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace dsp1d;
using namespace test;
using miniwl::makeRef;

namespace
{
constexpr int rampFrames = 397; // 9 ms at 44100 Hz

// Counts from 1, so frame 0 already yields 1/397 and frame 396 yields exactly 1; the min holds
// later frames there.
double rampFraction (int frame)
{
    return std::min (frame + 1, rampFrames) / static_cast<double> (rampFrames);
}

/** How far a glide has gone in its law: along a raised cosine in time, at rest at both ends. */
double glideFraction (int frame)
{
    return (1.0 - std::cos (std::numbers::pi * rampFraction (frame))) / 2.0;
}

class Stages : public testing::TestWithParam<BufferLayout>
{
protected:
    // Renders 64 frames at the old settings, so that a parameter set afterwards meets a running
    // module and has to glide.
    static void startRunning (Module& target)
    {
        target.prepare (44100, 256);
        runModule (target, stereoOnes (64));
    }

    static Stereo respondToOnes (Module& target) { return runModule (target, stereoOnes (500), 150); }

    // Gain 1 and no latency: the module alters nothing by itself, so differences between input and
    // output come from the stages.
    GainDelayModule module { 1.0, 0, GetParam() };
};

INSTANTIATE_TEST_SUITE_P (InBothLayouts, Stages, testing::ValuesIn (bothLayouts));
} // namespace

TEST_P (Stages, GainGlidesInDecibelsAlongARaisedCosine)
{
    auto knob = std::make_unique<ModuleGainKnob<double>> (24.0f, "Gain");
    const auto gain = knob->gainParam;
    module.addOutputEffect (0, makeRef<ModuleVolumeEffect<double>> (std::move (knob)));
    module.prepare (44100, 256);

    const auto input = stereoNoise (100);
    EXPECT_EQ (maxDifference (runModule (module, input), input), 0.0);

    gain->setValue (-6);
    const auto out = respondToOnes (module);

    // The glide is even in decibels, not in amplitude: -6 dB is 10^(-6/20) = 10^-0.3, and halfway
    // the gain is 10^-0.15, about 0.71, where an amplitude fade would give 0.75.
    for (int i = 0; i < 500; ++i)
        ASSERT_NEAR (out.right[i], std::pow (10.0, -0.3 * glideFraction (i)), 1e-6) << i;
}

TEST_P (Stages, AVolumeStageIsBusyForTheBlockInWhichItsKnobWasTouched)
{
    auto knob = std::make_unique<ModuleGainKnob<double>> (24.0f, "Gain");
    const auto gain = knob->gainParam;
    const auto stage = makeRef<ModuleVolumeEffect<double>> (std::move (knob));
    module.addOutputEffect (0, stage);
    startRunning (module);
    runModule (module, stereoOnes (64));
    ASSERT_TRUE (stage->isNeutral());

    // Back where it was before the block: the gain stays 1, but the stage must look again.
    gain->setValue (3);
    gain->setValue (0);
    const auto input = stereoNoise (64);
    EXPECT_EQ (maxDifference (runModule (module, input), input), 0.0);
    // Must be read between the two runs: the first block sees the touched knob, the second finds
    // nothing left to do.
    EXPECT_FALSE (stage->isNeutral());

    EXPECT_EQ (maxDifference (runModule (module, input), input), 0.0);
    EXPECT_TRUE (stage->isNeutral());
}

TEST_P (Stages, SoloBeatsItsOwnMuteAndSilencesTheRestOfTheGroup)
{
    const auto group = makeRef<ModuleSoloMute<double>::Manager>();
    const auto join = [&] (Module& member)
    {
        auto switches = std::make_unique<ModuleSoloMute<double>>();
        auto* const pointer = switches.get();
        // The group is set before the switches move into the stage; afterwards the raw pointer is
        // good only while member keeps that stage alive.
        switches->setManager (group);
        member.addOutputEffect (0, makeRef<ModuleVolumeEffect<double>> (std::move (switches)));
        startRunning (member);
        return pointer;
    };

    join (module);

    {
        // Scoped so that this member is destroyed with its solo still on; the check after the
        // brace shows that it no longer silences the group.
        GainDelayModule other;
        const auto* switches = join (other);
        switches->muteParam->setBool (true);
        // Index 396 is where the ramp fraction reaches 1, so the mute must already be exactly 0
        // there.
        EXPECT_EQ (respondToOnes (other).left[rampFrames - 1], 0.0);
        EXPECT_EQ (respondToOnes (module).left.back(), 1.0);

        switches->soloParam->setBool (true);
        EXPECT_EQ (respondToOnes (other).left.back(), 1.0);
        EXPECT_EQ (respondToOnes (module).left.back(), 0.0);
    }

    EXPECT_EQ (respondToOnes (module).left.back(), 1.0);
}

TEST_P (Stages, PanIsALinearBalanceAndGlidesLikeInversionAlongARaisedCosine)
{
    const auto panner = makeRef<ModulePanner<double>>();
    const auto inverter = makeRef<ModulePhaseInvert<double>>();
    module.addOutputEffect (0, inverter);
    module.addOutputEffect (0, panner);
    panner->panParam->setValue (-0.5);
    module.prepare (44100, 256);

    auto out = respondToOnes (module);
    // A value set before prepare applies from frame 0 without a glide: pan -0.5 gives left
    // min(1.5, 1) = 1 and right 0.5.
    EXPECT_EQ (std::pair (out.left[0], out.right[0]), std::pair (1.0, 0.5));

    panner->panParam->setValue (1);
    inverter->invertParam->setBool (true);
    out = respondToOnes (module);

    // From +1 to -1 through silence halfway, with neither end a corner.
    for (int i = 0; i < 500; ++i)
    {
        // Both glides start together and share their fraction: halfway, pan is -0.5 + 0.75 = 0.25
        // and polarity 0; at the end pan is 1 and polarity -1, so left is 0 and right is -1.
        const double pan = -0.5 + 1.5 * glideFraction (i), polarity = std::cos (std::numbers::pi * rampFraction (i));
        ASSERT_NEAR (out.left[i], polarity * std::min (1 - pan, 1.0), 1e-12) << i;
        ASSERT_NEAR (out.right[i], polarity * std::min (1 + pan, 1.0), 1e-12) << i;
    }
}

TEST_P (Stages, TheDrySignalWaitsForTheModulesLatency)
{
    GainDelayModule slow (3.0, 128, GetParam());
    slow.addEffectPair (0,
                        makeRef<ModuleDryWetEffect<double>> (std::make_unique<ModuleDryMix<double>> ("Dry Mix", 0.5)));
    slow.prepare (44100, 256);

    const auto input = stereoNoise (600);
    // Half the dry signal plus half the tripled one is 0.5 + 1.5 = 2, and they add up to a single
    // copy only if the dry path is also 128 frames late.
    EXPECT_LT (maxDifference (runModule (slow, input, 100), scaledAndDelayed (input, 2.0, 128)), 1e-12);
}

TEST_P (Stages, WetMixGlidesAlongARaisedCosineButNotFromAStaleValue)
{
    auto knob = std::make_unique<ModuleWetMix<double>> ("Room", 100);
    const auto mix = knob->mixParam;
    // With the level at 0 the wet signal is silent, so the output shows the dry share alone.
    module.level->setValue (0);
    module.addEffectPair (0, makeRef<ModuleDryWetEffect<double>> (std::move (knob)));
    startRunning (module);

    mix->setValue (0.5);
    const auto out = respondToOnes (module);

    for (int i = 0; i < 500; ++i)
        ASSERT_NEAR (out.left[i], 0.5 * glideFraction (i), 1e-12);

    // All dry, set while the module sleeps: waking it must not be heard.
    module.setBypassable (true, BypassMode::passInput, true);
    mix->setValue (0);
    respondToOnes (module);
    module.getModuleBypass()->bypassParam->setBool (false);
    // A glide from the stale 0.5 would pull the output below 1 at first.
    EXPECT_LT (maxDifference (runModule (module, stereoOnes (1500)), stereoOnes (1500)), 1e-12);
    EXPECT_EQ (module.softResets, 1);
}

TEST_P (Stages, AModuleInMidSideModeSeesMidAndSideAndGivesBackLeftAndRight)
{
    const auto matrix = makeRef<ModuleLRMSMatrix<double>>();
    module.addEffectPair (0, matrix);
    module.prepare (44100, 256);

    std::pair<double, double> seen;
    module.afterBlock = [&] (const auto& context) {
        seen = { context.getInputBuffer (0).channel (0)[0], context.getInputBuffer (0).channel (1)[0] };
    };
    const Stereo input { { 1.0 }, { 0.5 } };

    for (const bool on : { false, true })
    {
        matrix->midSideParam->setBool (on);
        EXPECT_EQ (maxDifference (runModule (module, input), input), 0.0);
        // Mid is (1 + 0.5) / 2 and side (1 - 0.5) / 2. These values are exact in binary, which
        // permits comparing without a tolerance.
        EXPECT_EQ (seen, on ? std::pair (0.75, 0.25) : std::pair (1.0, 0.5));
    }
}

TEST (EzDelayModule, CrossfadesToANewDelayAtTheNextSegmentButJumpsAfterAReset)
{
    constexpr int segment = 8820;

    struct Change
    {
        double fromMs, toMs;
        int fromFrames, toFrames;
    };

    for (const auto& change : { Change { 0, 10, 0, 441 }, Change { 10, 0, 441, 0 }, Change { 0, 50, 0, 2205 } })
    {
        EzDelayModule<double> delay ("delay");
        delay.delayTime->setValue (change.fromMs);
        delay.prepare (44100, 512);

        const auto input = stereoNoise (3 * segment);
        const auto before = scaledAndDelayed (input, 1.0, change.fromFrames);
        const auto after = scaledAndDelayed (input, 1.0, change.toFrames);
        const auto out = streamInBlocks (input, 500,
                                         [&] (auto block)
                                         {
                                             delay.processBuffers (block, block);
                                             // Set only after a block is done, so the first block
                                             // still uses the old delay; the change then waits for
                                             // frame 8820, which is no multiple of 500 and so
                                             // falls inside a block.
                                             delay.delayTime->setValue (change.toMs);
                                         });

        for (int i = 0; i < 3 * segment; ++i)
        {
            // Weight of the old delay: 1 up to frame 8820, 0.5 at 13230, 0 from 17640. Multiplying
            // by pi first keeps the division in double.
            const double old = (1 + std::cos (std::numbers::pi * std::clamp (i - segment, 0, segment) / segment)) / 2;
            ASSERT_NEAR (out.right[i], old * before.right[i] + (1 - old) * after.right[i], 1e-12) << change.fromMs << i;
        }

        // Once the fade is over, the new delay alone, to the bit.
        for (int i = 2 * segment; i < 3 * segment; ++i)
            ASSERT_EQ (out.left[i], after.left[i]) << change.fromMs << i;

        delay.delayTime->setValue (50);
        // After the reset there is neither a fade nor a remnant of earlier input, just a shift by
        // 2205 frames, which is not reported as latency.
        delay.reset (true);
        EXPECT_EQ (maxDifference (runModule (delay, input, 512), scaledAndDelayed (input, 1.0, 2205)), 0.0);
        EXPECT_EQ (delay.getLatencySamples(), 0);
    }
}

TEST (EzDelayModule, GivesTheLongestDelayThatANarrowerDescriptionAllows)
{
    EzDelayModule<double> delay ("delay");
    delay.delayTime->setInfo (ParamInfo::makeTimeMs (0.0, 0.0, 0.25, 5.0));
    delay.delayTime->setValue (5);
    // At 48000 Hz the 5 ms limit is 240 frames, which must be reached in full.
    delay.prepare (48000, 512);

    const auto input = stereoNoise (3000);
    EXPECT_EQ (maxDifference (runModule (delay, input, 512), scaledAndDelayed (input, 1.0, 240)), 0.0);
}
