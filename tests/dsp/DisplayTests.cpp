/*
 * Checks the display side of the signal code: frame capture, the live spectrum curve, the
 * frequency and decibel axes, the maps between bins and points, and the drawn impulse response.
 * The spectrum tests share a fixture that configures one kernel, then pushes audio in hops and
 * redraws after each, so kernel and curve carry over from step to step. The axis and map tests
 * need no audio and compare with formulas or numbers worked out by hand.
 */
#include "Rows.h"

#include "dsp/display/DbAxis.h"
#include "dsp/display/FreqAxis.h"
#include "dsp/display/IRDisplayScale.h"
#include "dsp/display/SpectrumDisplayKernel.h"
#include "support/Signals.h"

#include <thread>

using namespace dsp1d;
using namespace rows;

namespace
{
TEST (MultiThreadWindowedDisplayKernel, AnalysesTheNewestFrameAndFallsSilent)
{
    struct Recorder : MultiThreadWindowedDisplayKernel
    {
        void analyseFrame (AudioBufferView<const float> newest) override { seen = signalOf (ABuffer<float> (newest)); }

        test::Signal after (const test::Signal& block)
        {
            // An empty block pushes nothing, so the analysis runs without new samples; that is how
            // the test lets passes go by in silence.
            if (!block.empty())
                tryPush (bufferOf<double> ({ block, block }));

            analysePending();
            return seen;
        }

        test::Signal seen;
    } kernel;

    using testing::ElementsAre;
    // The kernel is not enabled yet, so the first push must leave no frame behind and seen stays
    // empty.
    kernel.setChannelsAndFrameLength (1, 3);
    EXPECT_THAT (kernel.after ({ 9 }), testing::IsEmpty());

    kernel.enable();
    // Two samples are fewer than the frame's three, so a zero stands in for the older one.
    EXPECT_THAT (kernel.after ({ 1, 2 }), ElementsAre (0, 1, 2));
    // Of the seven samples, 3 to 7 fill the ring, and its newest three make the frame; 8 and 9 do
    // not appear.
    EXPECT_THAT (kernel.after ({ 3, 4, 5, 6, 7, 8, 9 }),
                 ElementsAre (5, 6, 7)); // The ring holds five, and wraps round.

    // The pass that took the block was the first. Four more without input repeat its frame, and
    // the next one gives zeros.
    for (int pass = 2; pass <= 5; ++pass)
        EXPECT_THAT (kernel.after ({}), ElementsAre (5, 6, 7));

    EXPECT_THAT (kernel.after ({}), ElementsAre (0, 0, 0));
}

class SpectrumDisplay : public testing::Test
{
protected:
    // At 48000 Hz a hop lasts a thirtieth of a second, so 30 hops are one second and 3 hops are
    // 100 ms.
    static constexpr int hop = 1600;
    static constexpr float floorDb = -93.0f;

    void show (const std::vector<float>& hz, const SpectrumDisplaySettings& settings = {})
    {
        kernel.setSettings (settings);
        kernel.setSampleRateAndChannels (48000, 2);
        kernel.setDisplayFrequencies (hz.data(), static_cast<int> (hz.size()));
        // Drawing once before enabling gives the curve its size and its no-data values, so that
        // the draws in play() need no allocation.
        kernel.getSpectrum (curve);
        kernel.enable();
    }

    // The length of the signal must be a multiple of hop, as each slice takes a whole hop.
    void play (const test::Signal& signal)
    {
        // The stereo copy is made before the guard starts, so only pushing and drawing are
        // counted.
        const auto stereo = bufferOf<double> ({ signal, signal });
        const test::AllocationGuard guard;

        for (int start = 0; start < stereo.length(); start += hop)
        {
            kernel.tryPush (stereo.slice (start, hop));
            kernel.getSpectrum (curve);
        }

        EXPECT_EQ (guard.count(), 0);
    }

    SpectrumDisplayKernel kernel;
    ABuffer<float> curve;
};

TEST_F (SpectrumDisplay, ShowsASineAndReleasesIt)
{
    // The list is out of order on purpose of coverage: it holds 0 Hz and two values above the
    // Nyquist frequency of 24000 Hz, which must still give finite readings.
    show ({ 1001.2f, 100.0f, 28000.0f, 0.0f, 1e9f });
    EXPECT_EQ (rowsOf (curve), Rows<float> (2, std::vector (5, -200.0f)));

    play (test::sine (30 * hop, 1000, 48000));
    EXPECT_NEAR (curve[1][0], -10.6, 0.3);
    EXPECT_THAT (signalOf (curve, 1), near ({ -10.6, floorDb, floorDb, floorDb, floorDb }, 1.0))
        << "only leakage elsewhere";

    // Six silent hops get the release under way before it is measured. Over the next 100 ms the
    // height above the floor shrinks by exp (-0.4), about 0.67, which is a time constant of 250
    // ms.
    play (test::Signal (6 * hop));
    const double before = curve[0][0] - floorDb;
    play (test::Signal (3 * hop));
    EXPECT_NEAR ((curve[0][0] - floorDb) / before, std::exp (-100.0 / 250.0), 1e-4);

    // A reset goes straight to the floor, without a release and without returning to the -200
    // shown before enabling.
    kernel.reset();
    kernel.getSpectrum (curve);
    EXPECT_EQ (curve[0][0], floorDb);
}

TEST_F (SpectrumDisplay, FindsTiltedPeaksBetweenBinsAtEveryResolution)
{
    for (const int resolution : { 0, 1, 2, -1 })
    {
        // The drawn point lies 90 Hz below the sine, yet must show the sine's own peak. The tilt
        // adds 4.5 dB per octave above 1000 Hz: 8090 Hz is 3.016 octaves up, so -10.6 becomes
        // about 2.97.
        show ({ 8000.0f }, { .resolution = resolution, .numPoints = 41, .attackMs = 0, .minHz = 500, .maxHz = 16000 });
        play (test::sine (6 * hop, 8090, 48000));
        EXPECT_NEAR (curve[0][0], -10.6 + 4.5 * std::log2 (8.09), 0.1) << resolution;
    }
}

using SpectrumDisplayThreads = SpectrumDisplay;

TEST_F (SpectrumDisplayThreads, CanBeReconfiguredWhileFedAndDrawn)
{
    show ({ 1000.0f });
    const auto block = bufferOf<double> ({ test::noise (256), test::noise (256) });

    // The block is captured by reference and is declared first, so it outlives the thread. On
    // leaving the test, even by a failed ASSERT, the jthread destructors request a stop and join.
    const std::jthread audio (
        [&] (const std::stop_token& stop)
        {
            for (; !stop.stop_requested(); std::this_thread::yield())
                kernel.tryPush (block);
        });

    const std::jthread editor (
        [&]
        {
            for (int i = 0; i < 40; ++i)
            {
                kernel.setSettings ({ .resolution = i % 4, .numPoints = 100 + i });
                // The channel count swings between 1 and 2 while the audio thread goes on pushing
                // two channels. Only row 0 of the curve is checked below, as it exists in both
                // cases.
                kernel.setSampleRateAndChannels (44100, 1 + i % 2);
                kernel.disable();
                kernel.enable();
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        kernel.getSpectrum (curve);

        // There is no data while new settings meet a disabled kernel.
        ASSERT_THAT (curve[0][0],
                     testing::AnyOf (noDataDb, testing::AllOf (testing::Ge (floorDb), testing::Lt (0.0f))));
    }
}

TEST (FreqAxis, EveryModePinsEndsAndCentreAndInverts)
{
    for (int mode = 0; mode <= 4; ++mode)
    {
        SCOPED_TRACE (mode);
        FreqAxis axis;
        axis.setRange (20, 1000, 20000);
        axis.setMode (static_cast<FreqAxis::Mode> (mode));

        for (const auto& [hz, position] : { std::pair { 20.0, 0.0 }, { 1000.0, 0.5 }, { 20000.0, 1.0 } })
            EXPECT_NEAR (axis.freqToPosition (hz, false), position, 1e-8);

        EXPECT_NEAR (axis.positionToFreq (axis.freqToPosition (123, false), false), 123, 1e-5);
        // With true, a frequency below the range gives the end position itself; with false, as in
        // the last check, the scale runs on past its ends.
        EXPECT_EQ (axis.freqToPosition (5, true), 0.0);
        EXPECT_NEAR (axis.positionToFreq (2, true), 20000, 1e-6);
        EXPECT_LT (axis.positionToFreq (-0.02, false), 20);
    }
}

TEST (FreqAxis, EachModeFollowsItsScaleBetweenThePins)
{
    using Scale = double (*) (double);
    // The order must match the numbers of the modes, because the mode is the index into this
    // table.
    const Scale scales[] = {
        [] (double hz) { return 2595 * std::log10 (1 + hz / 700); },
        [] (double hz) { return 6 * std::asinh (hz / 600); },
        [] (double hz) { return std::log2 (hz); },
        [] (double hz) { return std::pow (std::log2 (hz / 20) / std::log2 (1000.0), 2 / 3.0); },
        [] (double hz) { return hz; },
    };

    for (int mode = 0; mode <= 4; ++mode)
    {
        const auto v = scales[mode];
        const auto s = [v] (double hz) { return (v (hz) - v (20)) / (v (20000) - v (20)); };
        // Here e is where the plain scale puts 1000 Hz, and k bends the scale so that e lands on
        // 0.5. For the linear mode e is 980 / 19980 = 0.049 and k is about 5.93. An e of exactly
        // 0.5 would make k zero and the formula below 0 / 0.
        const double e = s (1000), k = std::log (std::pow ((e - 1) / e, 2));

        FreqAxis axis;
        // The mode is set before the range here and after it in the test above; both orders must
        // give the same axis.
        axis.setMode (static_cast<FreqAxis::Mode> (mode));
        axis.setRange (20, 1000, 20000);

        for (const double hz : { 123.0, 4000.0 })
            EXPECT_NEAR (axis.freqToPosition (hz, false), std::log (s (hz) * std::expm1 (k) + 1) / k, 1e-8)
                << mode << " " << hz;
    }
}

TEST (FreqAxis, ACentreInTheMiddleLeavesTheScaleUnwarped)
{
    FreqAxis axis;
    // The expected 0.2876 is the place of 100 on a logarithmic axis from 10 to 30000: one decade
    // out of 3.477.
    EXPECT_NEAR (axis.freqToPosition (100, false), 1 / std::log10 (3000.0), 1e-7);

    // 400 is two octaves above 100 and two below 1600, so it is already in the middle, and 200
    // lies one octave of four along, at 0.25.
    axis.setRange (100, 400, 1600);
    EXPECT_EQ (axis.freqToPosition (3200, true), 1.25);
    EXPECT_NEAR (axis.positionToFreq (0.25, false), 200, 1e-9);

    axis.setDbRange (-100, 20);
    EXPECT_EQ (axis.dbToPosition (-10), 0.75);
}

TEST (DbAxis, IsSymmetricAndLimited)
{
    DbAxis axis;
    // These values fit a default span of 24 dB about zero: 0.75 * 24 - 12 = 6, and (18 + 12) / 24
    // = 1.25.
    EXPECT_EQ (axis.positionToDb (0.75, false), 6);
    EXPECT_EQ (axis.dbToPosition (18, false), 1.25);
    EXPECT_EQ (axis.dbToPosition (18, true), 1);
    EXPECT_NEAR (axis.gainToPosition (axis.positionToGain (0.3, true), true), 0.3, 1e-12);

    axis.setRange (48);
    EXPECT_EQ (axis.positionToDb (-1, true), -30);
}

TEST (ArrayInterpScaling, FollowsALineAndMirrorsItAtBothEnds)
{
    ArrayInterpScaling<float, 6> scaling;
    const auto line = bufferOf<float> ({ { 0, 1, 2, 3, 4, 5, 6, 7 } });
    ABuffer<float> out (1, 4);
    scaling.applyOrCopy (out, line);
    EXPECT_THAT (signalOf (out), near ({ 0, 1, 2, 3 }, 0));

    scaling.configure (4, 8, false);
    // Positions outside 0 to 7 are reflected at the ends: 10.5 becomes 14 - 10.5 = 3.5, -3 becomes
    // 3, and 17 is reflected at 7 to -3 and then at 0 to 3.
    scaling.setTable (bufferOf<float> ({ { 2.25f, 10.5f, -3.0f, 17.0f } }));
    scaling.applyOrCopy (out, line);
    EXPECT_THAT (signalOf (out), near ({ 2.25, 3.5, 3, 3 }, 1e-3));

    scaling.apply (out, bufferOf<float> ({ { 5 } }));
    EXPECT_THAT (signalOf (out), near ({ 5, 5, 5, 5 }, 1e-4));
}

TEST (SpectrumScaleMap, MapsBinsToPointsAndBack)
{
    ABuffer<float> bins (1, 2049), points (1, 512);
    // Each bin holds its own index, so a mapped point reads as the fractional bin it came from. A
    // bin is 44100 / 4096 = 10.77 Hz wide, which puts 20 Hz at 1.857 and 18000 Hz at 1671.8.
    std::iota (bins[0], bins[0] + 2049, 0.0f);

    SpectrumScaleMap map;
    map.configure (512, 2049, 44100, 20, 18000);
    map.forwardMap().apply (points, bins);
    EXPECT_NEAR (points[0][0], 1.857, 0.01);
    EXPECT_NEAR (points[0][511], 1671.8, 0.1);

    map.inverseMap().apply (bins, points);
    EXPECT_NEAR (bins[0][700], 700, 0.1);
}

TEST (IRDisplayScale, DrawsTheResponseAlongTheMelScale)
{
    auto ir = test::impulse (3000);
    ir[1] = 0.5;
    ABuffer<float> curve (1, 512);

    IRDisplayScale display;
    display.configure (4096, 512, 20, 18000, WindowType::rectangular, miniwl::makeRef<MelSpecScale2<float>>());
    // The -1 arguments keep the earlier 512 points and the range from 20 to 18000 Hz, as does the
    // omitted scale; the check below relies on all of them. Only the length changes, to 3000.
    display.configure (3000, -1, -1, -1, WindowType::rectangular);
    display.setSampleRate (48000);
    display.process (curve, channelsOf<float> ({ ir }));

    for (int point = 0; point < 512; ++point)
    {
        // Equal steps on the mel scale are equal ratios of hz + 700, so the points run from 720 to
        // 18700 before 700 is taken off again.
        const double hz = 720 * std::pow (18700.0 / 720, point / 511.0) - 700;
        ASSERT_NEAR (curve[0][point], test::toDb (std::abs (test::responseAt (ir, hz, 48000)) * 2 / 3000), 2e-3)
            << point;
    }
}
} // namespace
