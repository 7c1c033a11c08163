/*
 * Checks the kernel from end to end in the time it takes to stream noise, impulses and sines
 * through it: band filters and their placement, fades, auto gain, output stages, monitoring,
 * display curves and the absence of allocations. Expected values come from the closed form of the
 * bell or from a second kernel fed with the same input. A change to a running kernel takes effect
 * gradually, so the tests either let enough samples pass, reset the kernel, or check the
 * transition itself.
 */
#include "KernelFixture.h"
#include "support/AllocationGuard.h"

#include <gmock/gmock.h>

#include <random>

using namespace dsp1d;
using namespace test;

namespace
{
// The length of a fade at 48 kHz: 40 ms, or 0.04 · 48000 samples. At 44100 Hz the same time is
// 1764 samples.
constexpr int fadeSamples = 1920;

Signal mixOf (const Stereo& signal, double leftGain, double rightGain)
{
    // Gains of 1 and 1 give the sum of the channels, 1 and -1 their difference, and 1 and 0 the
    // left alone. The sum and difference are not halved. The right channel must be at least as
    // long as the left.
    auto mix = signal.left;

    for (std::size_t i = 0; i < mix.size(); ++i)
        mix[i] = leftGain * signal.left[i] + rightGain * signal.right[i];

    return mix;
}
} // namespace

TEST (ZEQKernel, WithNoBandItPassesAudioEvenBeforeItIsPrepared)
{
    ZEQKernel kernel (false, 24, 40.0);
    // The kernel is used here without prepare, with a block of 1000 samples, and must hand the
    // input through.
    const auto input = stereoNoise (1000);
    EXPECT_LT (maxDifference (streamInBlocks (input, 1000, [&] (auto block) { kernel.process (block); }), input),
               1e-12);

    EXPECT_NEAR (kernel.getBand (12).getParam (Id::frequency)->getValue(), 463.828, 1e-3);
    EXPECT_EQ (kernel.getFadeSettings().samples, 1764);
    kernel.prepare (-1, 2, 64);
    EXPECT_EQ (kernel.getFadeSettings().samples, 1764) << "an unknown rate counts as 44100 Hz";
    kernel.prepare (Eq::rate, 2, 64);
    EXPECT_EQ (kernel.getFadeSettings().samples, fadeSamples);
    EXPECT_EQ (kernel.getParam (ZEQKernel::masterVolumeId)->getName(), "Master Vol.");
    // An id that belongs to no parameter yields a null pointer.
    EXPECT_EQ (kernel.getParam (10), nullptr);
}

TEST (ZEQKernel, ABellFollowsItsClosedFormAndTheGainScale)
{
    Eq eq;
    eq.addBell (0, 1000, 12);
    EXPECT_LT (distanceFromBell (eq.impulseResponse().right, 1000, 12), 0.05);

    // The scale multiplies the band's decibels: -0.5 turns the boost of 12 dB into a cut of 6 dB.
    eq.kernel.getParam (ZEQKernel::gainScaleId)->setValue (-0.5);
    // Clears the state left by the first impulse, so that the second response starts afresh with
    // the new scale.
    eq.kernel.reset();
    EXPECT_LT (distanceFromBell (eq.impulseResponse().left, 1000, -6), 0.05);
}

TEST (ZEQKernel, APlacedBandChangesOnlyItsOwnShareOfTheSignal)
{
    const auto input = stereoNoise (2000);
    Eq everywhere;
    everywhere.addBell (0, 1000, 12);
    // The reference is the same bell on both channels. Filtering is linear, so the filtered mid or
    // side signal is simply the sum or difference of these two outputs.
    const auto filtered = everywhere.run (input);

    struct Case
    {
        ChannelMode::Id placement;
        double pan, firstWeight, secondWeight;
    };

    // The two weights belong to left and right, or to mid and side. A positive pan lowers the
    // first and a negative one the second: -0.5 on a stereo band gives 1 and 0.5. A band on a
    // single channel keeps its full weight, as the 0.7 on the left one shows.
    for (const auto& c : { Case { ChannelMode::left, 0.7, 1, 0 },
                           { ChannelMode::right, 0, 0, 1 },
                           { ChannelMode::stereo, -0.5, 1, 0.5 },
                           { ChannelMode::mid, 0, 1, 0 },
                           { ChannelMode::side, 0, 0, 1 },
                           { ChannelMode::midSide, 0, 1, 1 },
                           { ChannelMode::midSide, 0.5, 0.5, 1 } })
    {
        Eq eq;
        eq.addBell (3, 1000, 12, c.placement).getParam (Id::panWidth)->setValue (c.pan);
        const auto output = eq.run (input);

        const auto expectShare = [&] (double left, double right, double weight)
        {
            // The dry part has the share 1 - weight and the filtered part the share weight, both
            // taken from the same channel or from the same sum or difference.
            const auto expected =
                mixOf ({ mixOf (input, left, right), mixOf (filtered, left, right) }, 1 - weight, weight);
            EXPECT_LT (maxDifference (mixOf (output, left, right), expected), 1e-12) << c.placement;
        };

        const bool midSide = ChannelMode::needsMidSide (c.placement);
        // Looks at left and then right, or at left + right and then left - right for the
        // placements that work in mid and side.
        expectShare (1, midSide ? 1 : 0, c.firstWeight);
        expectShare (midSide ? 1 : 0, midSide ? -1 : 1, c.secondWeight);
    }
}

TEST (ZEQKernel, AMonoKernelLeavesOutTheBandsOfTheRightAndSideChannels)
{
    Eq eq;
    eq.addBell (0, 1000, 12, ChannelMode::mid);
    eq.addBell (1, 200, 9, ChannelMode::right);
    eq.addBell (2, 5000, 9, ChannelMode::side);
    // With one channel the mid signal is the signal itself, so the mid bell stays. The other two
    // bands would bend the curve at 200 Hz and 5 kHz if they ran.
    eq.kernel.prepare (Eq::rate, 1, 64);

    auto response = impulse (8192);
    eq.kernel.process (AudioBufferView<double>::ofRow (response.data(), 8192));
    EXPECT_LT (distanceFromBell (response, 1000, 12), 0.05);
}

TEST (ZEQKernel, ABandFadesOutWhenSwitchedOffAndInWhenAdded)
{
    const auto input = stereoNoise (2 * fadeSamples);
    // The twin keeps its band on and gets the same input throughout, so it supplies the filtered
    // signal that the fading kernel should be mixing from.
    Eq eq, alwaysOn;
    auto& band = eq.addBell (0, 1000, 12);
    alwaysOn.addBell (0, 1000, 12);
    // Twice the fade length lets the new bands fade in completely before the switch is thrown.
    eq.run (input);
    alwaysOn.run (input);

    band.getParam (Id::enabled)->setBool (false);
    const auto output = eq.run (input), filtered = alwaysOn.run (input);

    for (std::size_t i = 0; i < input.left.size(); ++i)
    {
        // A raised cosine that goes from 0 to 1 over the fade and then stays there. Halfway, at
        // sample 960, it is 0.5 and the output is the mean of the filtered and the dry signal.
        const double g =
            (1.0 - std::cos (std::numbers::pi * std::min (static_cast<double> (i) / fadeSamples, 1.0))) / 2.0;
        ASSERT_NEAR (output.left[i], (1 - g) * filtered.left[i] + g * input.left[i], 1e-9) << i;
    }

    // This band has never run.
    eq.addBell (5, 1000, 12);
    // Band 0 is off by now, so the gain comes from band 5 alone. After 512 of 1920 samples the
    // fade has reached about 0.17, which keeps the boost below 4 dB; the longer run that follows
    // shows the full 12 dB.
    EXPECT_LT (eq.gainOfSine (0, 512), 4.0);
    EXPECT_NEAR (eq.gainOfSine (0), 12.0, 0.05);
}

TEST (ZEQKernel, AutoGainOffsetsTheWeightedMeanOfTheCurve)
{
    const double hertz[] { 20,  30,   40,   50,   60,   80,   100,  150,  200,  300,  400,  500,   600,   700,
                           800, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000, 8000, 9000, 12000, 16000, 200000 };
    // The weights add up to 32.5, the divisor used below, so the result is a true mean: a curve of
    // 3 dB throughout would give 3 dB.
    const double weights[] { .7,  .7, 1,   1.2, 1.4, 1.4, 1.5,  1.8, 1.65, 1.6, 1.4, 1.3, 1.2, 1.1,
                             1.1, 1,  1.3, 1.5, 1.5, 1.3, 1.15, 1,   .9,   .9,  .8,  .7,  .7,  .7 };

    Eq eq;
    eq.kernel.getParam (ZEQKernel::autoGainId)->setBool (true);

    // The three gains take different paths: a plain boost, a cut deep enough to meet the floor of
    // -9 dB per point, and a bell so small that its mean stays under 0.1 dB and no offset is
    // applied.
    for (const float gainDb : { 12.0f, -20.0f, 0.2f })
    {
        double meanDb = 0;

        for (std::size_t i = 0; i < std::size (hertz); ++i)
            meanDb += weights[i] / 32.5 * std::max (toDb (std::abs (bellAt (hertz[i], 1000, gainDb))), -9.0);

        // Resets the same band on each pass, so the bells do not add up.
        eq.addBell (0, 1000, gainDb);
        EXPECT_NEAR (eq.gainOfSine (0), gainDb - (std::abs (meanDb) < 0.1 ? 0 : meanDb), 0.01);
    }
}

TEST (ZEQKernel, TheOutputStagesApplyTheirLaws)
{
    struct Case
    {
        AParam::Ptr param;
        double value, left, right;
    };

    Eq eq;
    const auto& width = eq.kernel.getStereoWidth();
    // At width 0 both sides carry the mid signal, (1 + 0.5) / 2 = 0.75, raised by a factor of
    // 2^(1/3) to about 0.945.
    const double mono = 1.5 / std::pow (2.0, 2.0 / 3.0);

    // The input is a constant 1 on the left and 0.5 on the right, so mid is 0.75 and side 0.25.
    // Width 2 leaves twice the side signal, 0.5 and -0.5, and a side volume of 0 leaves the mid on
    // both channels. A pan of 0.75 cuts the left to a quarter and does not touch the right.
    for (const auto& c : { Case { eq.kernel.getParam (ZEQKernel::masterVolumeId), 2, 2, 1 },
                           { eq.kernel.getParam (ZEQKernel::masterVolumeId), 0, 0, 0 },
                           { eq.kernel.getParam (ZEQKernel::panId), 0.75, 0.25, 0.5 },
                           { eq.kernel.getParam (ZEQKernel::invertPhaseId), 1, -1, -0.5 },
                           { width.widthParam, 0, mono, mono },
                           { width.widthParam, 2, 0.5, -0.5 },
                           { width.sideVolumeParam, 0, 0.75, 0.75 } })
    {
        c.param->setValue (c.value);
        const auto output = eq.run ({ Signal (2400, 1.0), Signal (2400, 0.5) });
        // The last of 2400 samples is read, when the change of the parameter has settled.
        EXPECT_NEAR (output.left.back(), c.left, 1e-9) << c.param->getName();
        EXPECT_NEAR (output.right.back(), c.right, 1e-9) << c.param->getName();
        // Puts the parameter back, so that the next case starts from the defaults.
        c.param->revertToDefault();
    }
}

TEST (ZEQKernel, TheMonitorPlaysABandsRegionAndChannelOnBothSides)
{
    Eq eq;
    eq.addBell (3, 1000, 0, ChannelMode::right);
    eq.kernel.setMonitorBand (3, MonitorMode::region);
    // Band and mode share one integer, with the band number 3 in the high byte.
    EXPECT_EQ (eq.kernel.getMonitorState(), 0x0301);
    eq.run (stereoNoise (1024));
    eq.kernel.reset();

    // The band listens to the right channel, so the noise on the left must not be heard. Both
    // outputs carry the impulse through the region filter, which passes 1 kHz and holds back 50
    // Hz.
    const auto output = eq.run ({ noise (8192), impulse (8192) });
    EXPECT_LT (maxDifference (output.left, output.right), 1e-12);
    EXPECT_NEAR (toDb (std::abs (responseAt (output.left, 1000, Eq::rate))), 0, 0.1);
    EXPECT_LT (toDb (std::abs (responseAt (output.left, 50, Eq::rate))), -20);

    // There are 24 bands, so 200 names none of them and the monitor goes off. The run after it
    // covers the transition back. The last comparison relies on stereoNoise returning the same
    // samples for the same length.
    eq.kernel.setMonitorBand (200, MonitorMode::region);
    eq.run (stereoNoise (2 * fadeSamples));
    EXPECT_LT (maxDifference (eq.run (stereoNoise (500)), stereoNoise (500)), 1e-12);
}

TEST (ZEQKernel, ACurveExistsForEachChannelThatDiffers)
{
    using View = ZEQKernel::BandView;
    Eq eq;

    const auto curveAt1k = [&] (View view) -> std::optional<long>
    {
        // Starts at 0 on purpose: getCombinedResponse writes its result into the value, whereas a
        // function that multiplied into it would leave 0. The result is in hundredths of a
        // decibel, so 300 is 3 dB.
        float value = 0, frequency = 1000;
        return eq.kernel.getCombinedResponse (&value, &frequency, 1, false, view)
                   ? std::optional (std::lround (100 * toDb (value)))
                   : std::nullopt;
    };

    eq.addBell (0, 1000, 3, ChannelMode::midSide);
    // A band on both mid and side treats left and right alike, so one curve describes everything
    // and there is none for the left by itself.
    EXPECT_EQ (curveAt1k (View::all), 300);
    EXPECT_EQ (curveAt1k (View::left), std::nullopt);

    auto& left = eq.addBell (1, 1000, 5, ChannelMode::left);
    // Now the channels differ: the left has 3 + 5 = 8 dB and the right 3 dB, so neither a common
    // curve nor one for mid exists.
    EXPECT_EQ (curveAt1k (View::all), std::nullopt);
    EXPECT_EQ (curveAt1k (View::left), 800);
    EXPECT_EQ (curveAt1k (View::right), 300);
    EXPECT_EQ (curveAt1k (View::mid), std::nullopt);

    left.getParam (Id::enabled)->setBool (false);
    // A band that is switched off adds no gain, but the left still has a curve of its own.
    EXPECT_EQ (curveAt1k (View::left), 300);
}

TEST (ZEQKernel, NeverAllocatesWhileEveryBandIsAutomatedInAnyPhaseMode)
{
    // The fixed seed makes each run change the same parameters to the same values.
    std::mt19937 random (3);
    std::uniform_real_distribution<double> anyValue;

    for (const auto mode : { PhaseMode::minimum, PhaseMode::analog, PhaseMode::mix, PhaseMode::linear })
    {
        Eq eq;
        eq.kernel.getParam (ZEQKernel::autoGainId)->setBool (true);
        eq.kernel.getLookahead().enableParam->setBool (true);
        // Comes last because it prepares the kernel, which then already has auto gain and
        // lookahead switched on.
        eq.setPhaseMode (mode);

        const auto automate = [&] (auto block)
        {
            for (int band = 0; band < 24; ++band)
                for (const auto& param : eq.kernel.getBand (band).getParamList())
                    if (random() % 4 == 0)
                        param->setNormalised (anyValue (random));

            // Starts after the parameters are set, so that an allocation made by setting them does
            // not count, just those made by process.
            const AllocationGuard guard;
            eq.kernel.process (block);
            ASSERT_EQ (guard.count(), 0);
        };

        EXPECT_TRUE (allFinite (streamInBlocks (stereoNoise (12000), 120, automate).left));
    }
}
