#include "eq/nonlinear/MarnivaultCompressorKernel.h"
#include "eq/nonlinear/ShockleyRectifier.h"

#include "dsp/buffers/ABuffer.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <numbers>
#include <optional>

using namespace dsp1d;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128, oneSecond = 48000;

auto makeRectifier()
{
    return miniwl::makeRef<details::ShockleyRectifier<double>>();
}

struct Model
{
    explicit Model (double knob)
    {
        kernel->getNonlinearParam()->setNormalised (knob);
        kernel->prepare (sampleRate, blockSize);
    }

    /** Plays the signal on the left, with silence on the right. */
    test::Signal play (const test::Signal& left)
    {
        ABuffer<double> buffer (2, (int) left.size());
        std::ranges::copy (left, buffer.view().row (0));
        kernel->processBuffers (buffer.view(), buffer.view());

        EXPECT_LT (test::peak ({ buffer.view().row (1), left.size() }), 1e-12);
        return { buffer.view().row (0), buffer.view().row (0) + left.size() };
    }

    miniwl::RefPtr<MarnivaultCompressorKernel> kernel = miniwl::makeRef<MarnivaultCompressorKernel> ("Nonlinear Model");
};
} // namespace

TEST (NonlinearModel, LambertWInvertsItsDefinition)
{
    for (const auto w : { -0.9, -0.3, 0.0, 1e-8, 0.5, 1.0, 1.2, 12.0 })
        EXPECT_NEAR (lambertW0 (w * std::exp (w)), w, 1e-14 * std::abs (w)) << w;
}

TEST (NonlinearModel, TheRectifierHasADiodesKnee)
{
    const auto rectifier = makeRectifier();
    for (const auto& [x, expected] : { std::pair { -2.0, 0.0 },
                                       { -1.0, 0.0 },
                                       { -0.5, 0.000142 },
                                       { 0.0, 0.0888 },
                                       { 0.5, 0.5078 },
                                       { 1.0, 1.0008 },
                                       { 2.0, 2.0008 } })
        EXPECT_NEAR (rectifier->rectify (x), expected, 1e-4) << x;
}

TEST (NonlinearModel, TheCurveFollowsTheRatioUpToItsCeiling)
{
    details::ThresholdPrototype<double> curve;
    curve.setRectifier (makeRectifier());
    curve.setParams ({ .ratio = 2.0, .rectifierScale = 7.19, .limit = 8.62, .limitKnee = 1.57 });
    curve.setParams ({ .ratio = NAN });
    curve.rebuildTable();

    const auto& table = curve.getTable();
    EXPECT_NEAR (table.lookup (-4.0), 0.0, 1e-18);
    EXPECT_NEAR (table.lookup (NAN), 0.0, 1e-18);
    EXPECT_NEAR (table.lookup (10.0), -5.0, 0.005);
    EXPECT_NEAR (table.lookup (2.0 * 8.62), -8.62 + 1.57 / 4.0, 0.005);
    EXPECT_NEAR (table.lookup (1000.0), -8.62, 1e-6);
}

TEST (NonlinearModel, NewCurveSettingsFadeInUnlessReset)
{
    CurveCrossfader curves (10.0);
    curves.attachRectifier (makeRectifier());
    curves.prepare (sampleRate);

    curves.setParams ({ .ratio = 2.0 });
    for (int frame = 0; frame < 1000; ++frame)
        ASSERT_NEAR (curves.valueAt (bothChannels (40.0))[1], -20.0 * std::min (1.0, frame / 480.0), 0.005) << frame;

    curves.setParams ({ .ratio = 4.0 });
    curves.reset();
    EXPECT_NEAR (curves.valueAt (bothChannels (40.0))[0], -30.0, 0.005);
}

TEST (NonlinearModel, FittedCoefficientsMatchTheExponential)
{
    CurveLaw law (16.0);
    EXPECT_NEAR (TimeConstantFit (law, 250.0).coefficient (250.0), std::exp (-1.0 / 11025.0), 1e-12);
    EXPECT_EQ (TimeConstantFit (law, 250.0).coefficient (0.0), 0.0);

    law.setShape (0.229);
    for (const auto& [maxMs, ms] : { std::pair { 250.0, 18.34 }, { 250.0, 69.0 }, { 2500.0, 5.64 }, { 2500.0, 30.11 } })
    {
        TimeConstantFit fit (law, maxMs);
        fit.setSampleRate (sampleRate);
        EXPECT_NEAR (std::log (fit.coefficient (ms)) / (std::log (0.24027) * 1000.0 / (sampleRate * ms)), 1.0, 1e-4)
            << ms;
    }
}

TEST (NonlinearModel, CompressesSinesByTheReferenceAmounts)
{
    struct Case
    {
        double knob, frequency, levelDb, gainDb, tolerance;
    };

    for (const auto& c : { Case { 0.5, 100.0, 0.0, -0.188, 0.005 }, Case { 0.5, 1000.0, 0.0, -0.141, 0.005 },
                           Case { 1.0, 100.0, -12.0, -1.58, 0.03 }, Case { 1.0, 1000.0, 0.0, -3.11, 0.03 } })
    {
        const auto input = test::sine (oneSecond + 4800, c.frequency, sampleRate, std::pow (10.0, c.levelDb / 20.0));
        const auto output = Model (c.knob).play (input);
        const auto fundamental = [&] (const test::Signal& signal)
        { return std::abs (test::responseAt (std::span (signal).subspan (oneSecond), c.frequency, sampleRate)); };

        EXPECT_NEAR (test::toDb (fundamental (output) / fundamental (input)), c.gainDb, c.tolerance)
            << c.knob << " at " << c.frequency;
    }
}

TEST (NonlinearModel, AtZeroItPassesTheInput)
{
    const auto input = test::noise (oneSecond / 4);
    EXPECT_LT (test::maxDifference (Model (0.0).play (input), input), 1e-12);
}

TEST (NonlinearModel, RecoversFromAnOverflow)
{
    Model model (1.0);
    auto burst = test::noise (blockSize);
    burst[10] = INFINITY;
    EXPECT_TRUE (test::allFinite (model.play (burst)));
    EXPECT_GT (test::rms (model.play (test::noise (4800))), 0.1);
}

TEST (NonlinearModel, TurningTheKnobAllocatesNothing)
{
    Model model (0.5);
    ABuffer<double> buffer (2, blockSize);
    for (int block = 0; block < 50; ++block)
    {
        model.kernel->getNonlinearParam()->setNormalised (block / 50.0);
        const test::AllocationGuard guard;
        model.kernel->processBuffers (buffer.view(), buffer.view());
        ASSERT_EQ (guard.count(), 0);
    }
}

namespace
{
/** FNV-1a over the bits of every sample. */
std::uint64_t hashOf (const ABuffer<double>& buffer)
{
    std::uint64_t hash = 14695981039346656037ull;

    for (int channel = 0; channel < buffer.rows(); ++channel)
        for (int i = 0; i < buffer.length(); ++i)
            for (int byte = 0; byte < 8; ++byte)
                hash = (hash ^ ((std::bit_cast<std::uint64_t> (buffer[channel][i]) >> (8 * byte)) & 0xff))
                       * 1099511628211ull;

    return hash;
}

/** Loud and quiet passages, silences long enough for the gain to come to rest, and onsets within blocks. */
ABuffer<double> passages (double rate)
{
    const int second = static_cast<int> (rate);
    ABuffer<double> audio (2, 5 * second);
    const auto quietNoise = test::noise (audio.length(), 7, 1e-3);
    const auto loudNoise = test::noise (audio.length(), 8, 0.7);

    for (int i = 0; i < audio.length(); ++i)
    {
        const auto at = static_cast<std::size_t> (i);
        const auto tone = std::sin (2.0 * std::numbers::pi * 220.0 * i / rate);
        const bool loud = i < second / 2 || (i >= 3 * second + 37 && i < 3 * second + 8000);
        const bool quiet = i >= 2 * second && i < 3 * second;
        audio[0][i] = loud ? 0.8 * tone : quiet ? quietNoise[at] : 0.0;
        audio[1][i] = loud ? loudNoise[at] : quiet ? 0.5 * quietNoise[at] : i > 4 * second ? 1e-9 : 0.0;
    }

    return audio;
}
} // namespace

// Recorded from the model as it was before it learnt to skip its wait for a gain that holds still: the figures say that
// the shortcut changes no sample, at either rate, whatever the block lengths and wherever the gain starts to move.
// The model's tables are built with the C library's powers and exponentials, which may round a last bit otherwise on
// another processor or library version: there the figures would need recording again, and the side-by-side test
// below, which needs no recording, still holds.
TEST (NonlinearModel, SoundsBitForBitAsRecorded)
{
    struct Case
    {
        double rate;
        std::uint64_t hash;
    };

    const juce::ScopedNoDenormals noDenormals;

    for (const auto& c : { Case { 48000.0, 0x598055075af43d4cull }, Case { 96000.0, 0x458789c10b9de0a4ull } })
    {
        const auto kernel = miniwl::makeRef<MarnivaultCompressorKernel> ("Nonlinear Model");
        kernel->prepare (c.rate, blockSize);
        auto audio = passages (c.rate);

        for (int start = 0, call = 0; start < audio.length(); ++call)
        {
            if (start > 4 * static_cast<int> (c.rate) && call % 50 == 0)
                kernel->getNonlinearParam()->setNormalised (0.9);

            const int length =
                std::min ({ call % 3 == 0 ? 37 : blockSize, call % 7 == 0 ? 1 : blockSize, audio.length() - start });
            kernel->processBuffers (audio.slice (start, length), audio.slice (start, length));
            start += length;
        }

        EXPECT_EQ (hashOf (audio), c.hash) << c.rate;
    }
}

namespace
{
/** The inputs that could tell a block kept at the held gain from one worked out frame by frame: levels that sweep
    through the knee and cross it within blocks, onsets after silence, exact zeros, denormal dust and an overflow.
*/
ABuffer<double> acrossTheKnee (double rate)
{
    const int second = static_cast<int> (rate);
    ABuffer<double> audio (2, 7 * second);
    const auto dust = test::noise (audio.length(), 3, 1e-308);

    for (int i = 0; i < audio.length(); ++i)
    {
        const auto t = i / rate;
        const auto tone = std::sin (2.0 * std::numbers::pi * 187.0 * t);

        // Left: up from -100 dB to 0 dB over two seconds and back, then steps of 6 dB, each after a silence.
        const auto sweepDb = t < 4.0 ? -100.0 + 50.0 * (t < 2.0 ? t : 4.0 - t) : -1000.0;
        const int step = static_cast<int> ((t - 4.0) / 0.15);
        const bool stepOn = t >= 4.0 && (i - 4 * second) % (second * 15 / 100) < second / 10;
        const auto left = t < 4.0  ? std::pow (10.0, sweepDb / 20.0) * tone
                          : stepOn ? std::pow (10.0, (-66.0 + 6.0 * step) / 20.0) * tone
                                   : 0.0;

        // Right: exact zeros, the smallest numbers there are, denormal noise, a level that hovers, and one overflow.
        const auto right =
            t < 1.0   ? 0.0
            : t < 2.0 ? (i % 2 == 0 ? 4.9e-324 : -4.9e-324)
            : t < 3.0 ? dust[static_cast<std::size_t> (i)]
            : t < 6.0 ? std::pow (10.0, (-40.0 + 12.0 * std::sin (2.0 * std::numbers::pi * 0.7 * t)) / 20.0) * tone
                      : (i == 6 * second + 1001 ? INFINITY : 0.3 * tone);
        audio[0][i] = left;
        audio[1][i] = right;
    }

    return audio;
}
} // namespace

// Side by side in one process, so the expected samples come from this machine's own arithmetic: the model taking the
// shortcut while its gain holds still gives every bit that the model going frame by frame gives, at every rate, for
// calls of any length, with the knob moving, and with or without denormals flushed.
TEST (NonlinearModel, HoldingTheGainChangesNoSample)
{
    constexpr int lengths[] { 1,    2,    3,    5,    8,    13,   31,   32,   33,   63,  64,   65,
                              127,  128,  129,  255,  256,  257,  500,  511,  512,  513, 1000, 1023,
                              1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192 };
    constexpr double knobs[] { 0.5, 1.0, 0.0, 0.75, 0.51, 0.3 };

    struct Case
    {
        double rate;
        int prepared;
        bool flushDenormals;
    };

    for (const auto& [rate, prepared, flushDenormals] :
         { Case { 44100.0, 128, true }, Case { 44100.0, 8192, false }, Case { 48000.0, 8192, true },
           Case { 88200.0, 128, false }, Case { 96000.0, 8192, true }, Case { 176400.0, 8192, true },
           Case { 192000.0, 128, true }, Case { 192000.0, 8192, false } })
    {
        const auto input = acrossTheKnee (rate);
        auto fast = input, exact = input;
        const auto shortcut = miniwl::makeRef<MarnivaultCompressorKernel> ("Nonlinear Model");
        const auto frameByFrame = miniwl::makeRef<MarnivaultCompressorKernel> ("Nonlinear Model");
        frameByFrame->setHeldGainShortcut (false);

        for (const auto& kernel : { shortcut, frameByFrame })
            kernel->prepare (rate, prepared);

        const auto denormals = flushDenormals ? std::optional<juce::ScopedNoDenormals> (std::in_place) : std::nullopt;

        for (int start = 0, call = 0; start < input.length(); ++call)
        {
            if (call % 23 == 11)
                for (const auto& kernel : { shortcut, frameByFrame })
                    kernel->getNonlinearParam()->setNormalised (knobs[(call / 23) % std::size (knobs)]);

            const int length = std::min (lengths[(call * 7) % std::size (lengths)], input.length() - start);
            shortcut->processBuffers (fast.slice (start, length), fast.slice (start, length));
            frameByFrame->processBuffers (exact.slice (start, length), exact.slice (start, length));
            start += length;
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            int same = 0;
            while (same < input.length()
                   && std::bit_cast<std::uint64_t> (fast[channel][same])
                          == std::bit_cast<std::uint64_t> (exact[channel][same]))
                ++same;

            EXPECT_EQ (same, input.length()) << rate << " Hz, prepared for " << prepared << ", channel " << channel
                                             << (flushDenormals ? "" : ", denormals kept");
        }
    }
}
