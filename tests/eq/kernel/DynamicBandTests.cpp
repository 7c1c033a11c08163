#include "KernelFixture.h"

#include "eq/dynamics/DynamicBandMix.h"

using namespace dsp1d;
using namespace test;

namespace
{
/** A flat bell at 1 kHz that comes down by up to 12 dB, decibel for decibel, above -20 dBFS. */
class DynamicBand : public testing::Test, protected Eq
{
protected:
    DynamicBand()
    {
        set ({ { Id::dynamicOn, 1 },
               { Id::threshold, -20 },
               { Id::aboveRange, -12 },
               { Id::aboveRatio, 1 },
               { Id::relationMix, 0 } });
    }

    void set (std::initializer_list<std::pair<Id, double>> values)
    {
        for (const auto& [id, value] : values)
            band.getParam (id)->setValue (value);
    }

    double curveAt1k (bool staticOnly)
    {
        float value = 1, frequency = 1000;
        band.multiplyResponse (&value, &frequency, 1, staticOnly);
        return toDb (value);
    }

    ZEQBandSlot& band = addBell (2, 1000, 0);
};
} // namespace

TEST_F (DynamicBand, FollowsTheLevelAboveTheThresholdAndShowsIt)
{
    for (const auto& [levelDb, gainDb] : { std::pair (-30, 0), { -14, -6 }, { -2, -12 }, { 60, -12 } })
    {
        EXPECT_NEAR (gainOfSine (levelDb), gainDb, 0.1);
        EXPECT_NEAR (curveAt1k (false), gainDb, 0.1);
    }

    EXPECT_NEAR (curveAt1k (true), 0, 1e-4);
}

TEST_F (DynamicBand, PassesThroughZeroDecibelsAndCountsTheStaticGainBelowTheThreshold)
{
    set ({ { Id::gain, 4 }, { Id::belowRange, 6 }, { Id::belowRatio, 1 } });

    // 5 dB under the threshold is half of a depth of 4 + 6 dB.
    for (const auto& [levelDb, gainDb] : { std::pair (-25, 7), { -18, 2 }, { -16, 0 }, { -11, -5 } })
        EXPECT_NEAR (gainOfSine (levelDb), gainDb, 0.1);
}

TEST_F (DynamicBand, ARelativeDetectorIgnoresTheOverallLevel)
{
    // A steady detector equals its reference, which reads as -12 dB: 8 dB over the threshold.
    set ({ { Id::relationMix, 1 } });
    const double quiet = gainOfSine (-50);
    kernel.reset();
    EXPECT_NEAR (gainOfSine (-30), quiet, 0.1);
    EXPECT_NEAR (quiet, -8, 0.5);
}

TEST_F (DynamicBand, FadesOutWhenSwitchedOffAndStartsAfreshWhenSwitchedOnAgain)
{
    gainOfSine (-2);
    set ({ { Id::dynamicOn, 0 } });
    EXPECT_LT (gainOfSine (-2, 480), -3.0);
    EXPECT_NEAR (gainOfSine (-2, 4800), 0, 0.01);
    gainOfSine (-2, 480);

    set ({ { Id::dynamicOn, 1 } });
    EXPECT_NEAR (gainOfSine (-30, 480), 0, 0.01);
}

TEST_F (DynamicBand, ListensToTheChosenChannelOfTheSideChain)
{
    set ({ { Id::detectorUsesSideChain, 1 }, { Id::detectorChannel, static_cast<int> (ChannelPick::right) } });
    EXPECT_NEAR (gainOfSine (-14), -6, 0.1) << "without a side chain it listens to the input";

    const auto quiet = sine (48000, 1000, rate, 0.001), loud = sine (48000, 1000, rate);

    for (const int loudChannel : { 0, 1 })
    {
        ABuffer<double> side (2, 48000);
        std::ranges::copy (loud, side[loudChannel]);
        kernel.reset();

        const auto output =
            streamInBlocks ({ quiet, quiet }, 48000, [&] (auto block) { kernel.process (block, side); });
        EXPECT_NEAR (toDb (peak (std::span (output.left).last (480)) / 0.001), loudChannel == 1 ? -12 : 0, 0.1);
    }
}

TEST_F (DynamicBand, MonitorsItsDetectorOrOnlyItsChange)
{
    kernel.setMonitorBand (2, MonitorMode::dynamicChange);
    EXPECT_LT (gainOfSine (-30), -200);
    EXPECT_NEAR (gainOfSine (-2), toDb (1 - std::pow (10.0, -12.0 / 20)), 0.1);

    kernel.setMonitorBand (2, MonitorMode::detector);
    EXPECT_NEAR (gainOfSine (-2), 0, 0.1);
    set ({ { Id::detectorFreeMode, 1 }, { Id::detectorFrequency, 50 } });
    EXPECT_LT (gainOfSine (-2), -20);
}

TEST_F (DynamicBand, LookaheadDelaysTheAudioSoThatTheGainIsDownBeforeAnOnset)
{
    set ({ { Id::attack, 1 } });
    kernel.getLookahead().enableParam->setBool (true);
    const auto burst = sine (2000, 1000, rate);

    for (const double leadMs : { 0.0, 20.0 })
    {
        kernel.getLookahead().timeParam->setValue (leadMs);
        kernel.prepare (rate, 2, blockSize);
        const auto output = run ({ burst, burst }).right;

        EXPECT_LT (peak (std::span (output).first (960)), 1e-12);
        const double secondCycle = peak (std::span (output).subspan (960 + 48, 48));
        EXPECT_EQ (secondCycle<0.3, leadMs> 0) << secondCycle;
    }
}

TEST (DynamicBandMix, WeighsThePathsSoThatTheCentreHasTheWantedGain)
{
    using Weights = DynamicBandMix::Paths<double>;
    const auto factor = [] (double db) { return std::pow (10.0, db / 20.0); };

    // Between two paths of factors a and b, the share of b that gives the factor c.
    const auto share = [&] (double aDb, double bDb, double cDb)
    { return (factor (cDb) - factor (aDb)) / (factor (bDb) - factor (aDb)); };

    struct Case
    {
        double aboveDb, belowDb, staticDb, position;
        Weights expected;
    };

    for (const auto& c : {
             // Both ends on the side of the static gain: only the two designs.
             Case { 9, 0, 3, 0, { .still = 1 } },
             Case { 9, 0, 3, 1, { .above = 1 } },
             Case { 9, 0, 3, -1, { .below = 1 } },
             Case { 9, 0, 3, 0.5, { .above = share (3, 9, 6), .still = 1 - share (3, 9, 6) } },
             // From a cut up to a boost, the dry signal is the 0 dB design.
             Case { 6, 0, -6, 0.5, { .dry = 1 } },
             Case { 6, 0, -6, 0.75, { .above = share (0, 6, 3), .dry = 1 - share (0, 6, 3) } },
             Case { 6, 0, -6, 0.25, { .still = 1 - share (-6, 0, -3), .dry = share (-6, 0, -3) } },
             // From a boost down to a cut.
             Case { 0, -6, 6, -0.5, { .dry = 1 } },
             Case { 0, -6, 6, -0.25, { .still = share (0, 6, 3), .dry = 1 - share (0, 6, 3) } },
             Case { 0, -6, 6, -0.75, { .below = 1 - share (-6, 0, -3), .dry = share (-6, 0, -3) } },
             // A range of 0 dB leaves nothing to blend.
             Case { 4, 4, 4, 0.7, { .still = 1 } },
             Case { 4, 4, 4, -0.7, { .still = 1 } },
         })
    {
        // The mix takes its factors from a table, which is good to a few parts in a billion.
        const auto w = DynamicBandMix (c.aboveDb, c.belowDb, c.staticDb).weightsAt (c.position);
        const auto where = testing::Message()
                           << c.aboveDb << "/" << c.belowDb << "/" << c.staticDb << " at " << c.position;

        EXPECT_NEAR (w.above, c.expected.above, 1e-8) << where;
        EXPECT_NEAR (w.below, c.expected.below, 1e-8) << where;
        EXPECT_NEAR (w.still, c.expected.still, 1e-8) << where;
        EXPECT_NEAR (w.dry, c.expected.dry, 1e-8) << where;
    }
}
