/*
 * Plays tones into an analyser and checks, from pixels read back, where the plot draws its curve
 * and fill. The fixture joins analyser, axis, plot and display; drawTone pushes sound and renders
 * in turn, and expectPeakAt looks for the peak in the frame that comes back. The last test has a
 * second thread hold the analyser's lock while frames are drawn, with two promises fixing the
 * order of events.
 */
#include "TestDisplay.h"
#include "canvas/plots/CurvePlot.h"
#include "support/Signals.h"

#include <future>
#include <numeric>
#include <thread>

namespace
{
using namespace test;

/** An analyser that a test can keep busy, as a thread that reconfigures it does. */
struct HeldAnalyser : dsp1d::SpectrumDisplayKernel
{
    std::unique_lock<basekit::CriticalSection> hold() { return std::unique_lock (analysisLock); }
};

/** Where a tone at `hz` stands on the default axis, from 10 Hz to 30 kHz. */
double defaultPosition (double hz)
{
    // 1000 Hz gives log (100) / log (3000) = 0.575, which is column 181 in an area 300 wide: 20 +
    // 0.575 * 280.
    return std::log (hz / 10.0) / std::log (30000 / 10.0);
}

struct CurvePlotTest : testing::Test
{
    CurvePlotTest()
    {
        analyser.setSampleRateAndChannels (48000.0f, 1);
        plot.updateAxisRange (0.0f);
        plot.strokeColour = [] (int) { return juce::Colours::red; };
        plot.fillTopColour = plot.fillBottomColour = [] (int) { return juce::Colours::blue; };
    }

    /** Plays a tone until the curve has settled, and returns the last frame. */
    Frame drawTone (double hz, juce::Rectangle<int> area = { 300, 200 })
    {
        const auto everySample = [this] (const std::vector<float>& values)
        {
            numSamples = values.size();
            std::vector<unsigned> indices (values.size());
            std::iota (indices.begin(), indices.end(), 0u);
            return indices;
        };

        // A tenth of a second holds whole periods of 1000 Hz and of 300 Hz, so pushing the same
        // block again continues the wave without a jump.
        const auto tone = sine (4800, hz, 48000.0, 0.5);
        Frame frame;

        for (int i = 0; i < 10; ++i)
        {
            analyser.tryPush (dsp1d::AudioBufferView<const double>::ofRow (tone.data(), int (tone.size())));
            frame = display.render ([&] (SimpleCanvas& c)
                                    { plot.draw (c, area, area.withTrimmedLeft (20), 1, everySample); });
        }
        return frame;
    }

    /** The area starts at 0 and its axis 20 pixels further right. */
    static void expectPeakAt (const Frame& frame, double position, int width)
    {
        // The peak is looked for two rows below the topmost lit row, and over three columns, which
        // leaves room for rounding.
        const int x = juce::roundToInt (20 + position * (width - 20)), top = frame.litArea().getY();
        EXPECT_LT (top, 80);
        EXPECT_GT (frame.at (x - 1, top + 2) + frame.at (x, top + 2) + frame.at (x + 1, top + 2), 0);
        EXPECT_THAT (frame.rgb (x, 150), isColour (0, 0, 255));
        EXPECT_THAT (frame.rgb (width - 10, 150), isColour (0, 0, 0));
    }

    // The analyser and the axis must be declared before the plot, whose constructor takes them.
    HeldAnalyser analyser;
    dsp1d::FreqAxis axis;
    agui::CurvePlot plot { analyser, axis };
    size_t numSamples = 0;
    TestDisplay display;
};

TEST_F (CurvePlotTest, AToneIsAFilledPeakAtItsPlaceOnTheAxisAlsoAfterTheAxisOrAreaChanges)
{
    expectPeakAt (drawTone (1000), defaultPosition (1000), 300);
    EXPECT_EQ (numSamples, 301u);

    axis.setRange (100, 1000, 10000);
    expectPeakAt (drawTone (1000), 0.5, 300);
    expectPeakAt (drawTone (1000, { 400, 200 }), 0.5, 400);
}

TEST_F (CurvePlotTest, ACurveBelowTheAxisStopsTenPixelsUnderTheArea)
{
    // The line is centred on y = 110, so it lights rows 109 and 110. litArea reads red alone, so
    // the blue fill does not count.
    axis.setDbRange (-20, 0);
    EXPECT_EQ (drawTone (0, { 300, 100 }).litArea(), juce::Rectangle<int> (0, 109, 300, 2));
}

TEST_F (CurvePlotTest, NothingIsDrawnWithoutWidthVisibilityOrColours)
{
    EXPECT_EQ (drawTone (1000, { 0, 200 }).brightest(), 0);

    plot.isCurveVisible = [] (int) { return false; };
    EXPECT_EQ (drawTone (1000).brightest(), 0);

    plot.isCurveVisible = [] (int) { return true; };
    plot.fillTopColour = nullptr;
    EXPECT_EQ (drawTone (1000).brightest(), 0);
}
using CurvePlotThreads = CurvePlotTest;

TEST_F (CurvePlotThreads, WhileAnotherThreadHoldsTheAnalyserFramesDrawTheLastCurveAndThenCatchUp)
{
    const auto before = drawTone (1000);
    expectPeakAt (before, defaultPosition (1000), 300);

    std::promise<void> held, drawn;
    bool gaveUp = false;
    std::jthread configuring (
        [&, framesDrawn = drawn.get_future()]
        {
            // The lock lasts until the lambda returns, and so through the wait below.
            const auto busy = analyser.hold();
            held.set_value();
            // Only a frame that waits for this thread keeps it here so long.
            gaveUp = framesDrawn.wait_for (std::chrono::seconds (20)) == std::future_status::timeout;
        });

    // Without this wait the first frame could be drawn before the lock is taken.
    held.get_future().wait();
    const auto whileHeld = drawTone (300, { 400, 200 });
    drawn.set_value();
    configuring.join();

    EXPECT_FALSE (gaveUp) << "a frame waited for the thread that held the analyser";
    EXPECT_EQ (whileHeld.bottomUp, before.bottomUp);

    // 300 Hz in a width of 400 rounds to column 181, just as 1000 Hz did in 300, so it is the
    // count of 401 that shows the new width in use.
    expectPeakAt (drawTone (300, { 400, 200 }), defaultPosition (300), 400);
    EXPECT_EQ (numSamples, 401u);
}
} // namespace
