/*
 * These tests feed short stereo signals to a level meter and check its readings in decibels: the
 * fall of level and held peak, their decay without audio, and reading while another thread plays.
 * Time passes only as samples are played or as reads are marked, so no test has to wait for a
 * clock.
 */
#include "eq/metering/LevelMeter.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace
{
constexpr int rate = 48000;
constexpr auto silent = -std::numeric_limits<float>::infinity();

/** The fall of a release with a time constant of 300/pi ms. */
constexpr double dbPerMs = -20.0 * std::numbers::log10e * std::numbers::pi / 300.0;

struct MeterSource : testing::Test
{
    MeterSource()
    {
        meter.prepare (rate, 2);
        meter.setMode (LevelMeter::active);
    }

    // The channels lie one after the other: all samples of the left, then all of the right.
    void play (double left, double right, int length)
    {
        std::vector<double> samples (size_t (length), left);
        samples.resize (2 * size_t (length), right);
        meter.process (dsp1d::AudioBufferView<const double> { samples.data(), length, 2, length, 0 });
    }

    void pause (int ms) { play (0.0, 0.0, rate / 1000 * ms); }

    LevelMeter meter;
};

using MeterSourceThreads = MeterSource;
} // namespace

TEST_F (MeterSource, ItReadsEachChannelAndTheirLinearMean)
{
    EXPECT_EQ (LevelMeter().getLevelDb (0), silent);
    EXPECT_EQ (meter.getLevelDb (0), silent);

    // The mean is taken of magnitudes before decibels: (0.5 + 0.1) / 2 = 0.3, about -10.5 dB.
    // Channel 7 of two reads as the right one.
    play (-0.5, 0.1, 1);
    EXPECT_NEAR (meter.getLevelDb (0), -6.0206, 0.001);
    EXPECT_NEAR (meter.getPeakHoldDb (7), -20.0, 0.001);
    EXPECT_NEAR (meter.getLevelDb (LevelMeter::meanOfChannels), 20.0 * std::log10 (0.3), 0.001);
}

TEST_F (MeterSource, TheLevelFallsAtOnceAndThePeakAfterItsHold)
{
    play (1.0, 1.0, 1);
    pause (100);
    EXPECT_NEAR (meter.getLevelDb (0), 100 * dbPerMs, 0.01);

    // After 1499 ms the peak still holds. At 1600 ms it has fallen for 100 ms, which puts the hold
    // at 1500 ms.
    pause (1399);
    EXPECT_EQ (meter.getPeakHoldDb (0), 0.0f);
    pause (101);
    EXPECT_NEAR (meter.getPeakHoldDb (0), 100 * dbPerMs, 0.01);

    pause (600);
    EXPECT_EQ (meter.getLevelDb (0), silent);
}

TEST_F (MeterSource, TheReadingsFallByThemselvesOnceTheAudioStops)
{
    play (1.0, 1.0, 1);

    // Five reads without new audio change nothing. The sixth gives about -3.03 dB and the seventh
    // -6.06 dB.
    for (int refresh = 1; refresh <= 7; ++refresh)
    {
        meter.markRead();
        EXPECT_NEAR (meter.getLevelDb (0),
                     std::max (0, refresh - 5) * 20.0 * std::log10 (std::exp (-std::numbers::pi / 9.0)), 0.001);
    }

    play (1.0, 1.0, 1);
    meter.markRead();
    EXPECT_EQ (meter.getLevelDb (0), 0.0f);
}

TEST_F (MeterSource, NeitherAnInactiveMeterNorAnInfiniteSampleLeavesALevel)
{
    play (std::numeric_limits<double>::infinity(), std::nan (""), 1);
    pause (11000);
    EXPECT_EQ (meter.getLevelDb (LevelMeter::meanOfChannels), silent);

    meter.setMode (LevelMeter::inactive);
    play (1.0, 1.0, 1);
    EXPECT_EQ (meter.getLevelDb (0), silent);
}

TEST_F (MeterSourceThreads, AReaderSeesOnlyLevelsThatWereMeasured)
{
    play (0.5, 0.5, 1);

    // The jthread stops and joins when it leaves scope, even after a failed assertion, so it
    // cannot outlive the meter.
    const std::jthread audio (
        [this] (std::stop_token stop)
        {
            while (!stop.stop_requested())
                play (0.5, 0.5, 64);
        });

    for (int i = 0; i < 20000; ++i)
        ASSERT_NEAR (meter.getPeakHoldDb (i % 2), -6.0206, 0.001);
}
