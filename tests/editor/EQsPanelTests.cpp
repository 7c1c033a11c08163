/*
 * Works the EQ view of a real editor with simulated input and judges it by screen pixels, by the
 * audio the processor returns and by the number of undo steps. The fixture sets its parameters
 * first and clears the history afterwards, so that a test counts only its own edits. A capture
 * starts and ends with a click on the same button, with audio played in between. The free
 * functions supply the expected sound: a bell filter, a band level and a comparison of spectral
 * shapes.
 */
#include "editor/EditorTest.h"
#include "eqeditor/match/CaptureWindow.h"
#include "eqeditor/match/MainSpecPanel.h"
#include "eqeditor/match/MatchStyle.h"
#include "eqeditor/match/SmallSpecWindow.h"
#include "eqeditor/match/ThresholdText.h"
#include "framework/wav/WavFile.h"
#include "gui/components/Mask.h"
#include "gui/labels/FreeTypeLabel.h"
#include "gui/values/RingKnob.h"
#include "processor/ProcessorFixture.h"

#include <numeric>
#include <thread>

using namespace test;
using namespace eqmatchui;
using namespace std::chrono_literals;

namespace
{
class EQsPanelTest : public EditorTest
{
protected:
    EQsPanelTest()
    {
        // With the nonlinear stage off, output and input spectra can be compared as those of a
        // linear filter.
        processor.getParam (nonlinearEnableParamIndex)->setBool (false);
        viewModel.param (MatcherParam::enabled).setBool (true);
        processor.resetHistory (true);
        // Set after the parameters, so the gestures compared in the destructor are those of the
        // test itself.
        gestures.begun = gestures.ended = {};
        processor.getViewModel().setViewMode (MvlViewModel::eqView);
        awaitFirstFrame();
    }

    // Polls a single pixel until it has the panel's colour. A screenshot taken earlier could still
    // show what was on the screen before the panel was drawn.
    void awaitFirstFrame() const
    {
        const auto pixel = juce::Rectangle (1, 1).withPosition (pointIn (windowOf (Side::source), 200, 10));
        EXPECT_TRUE (pumpUntil ([&] { return captureScreen (pixel).getPixelAt (0, 0) == juce::Colour (panelArgb); }));
    }

    // Runs before the base class closes the editor, so a gesture that only closing would end is
    // reported here.
    ~EQsPanelTest() override { EXPECT_EQ (gestures.begun, gestures.ended); }

    MainSpecPanel& spectrum() const { return find<MainSpecPanel> (*editor); }
    // The value of Side is the index, so the windows have to be found in the order of that enum. A
    // missing window makes at() throw.
    CaptureWindow& windowOf (Side side) const { return *findAll<CaptureWindow> (*editor).at (std::size_t (side)); }
    agui::ITagButton& button (Side side, const char* name) const
    {
        return find<agui::ITagButton> (windowOf (side), name);
    }
    double valueOf (MatcherParam type) const { return viewModel.param (type).getValue(); }

    /** Whether a mask takes the clicks that are aimed at the component. */
    bool isMasked (const juce::Component& component) const
    {
        // Asks for the topmost component at the centre of the given one. The centre is a screen
        // position, hence the conversion from nullptr to the editor's coordinates.
        return dynamic_cast<agui::Mask*> (
            editor->getComponentAt (editor->getLocalPoint (nullptr, centreOf (component))));
    }

    /** Never the second half of a double click. */
    static void clickOnce (const juce::Component& component)
    {
        // Outlasts the 400 ms that JUCE allows by default between the two clicks of a double
        // click.
        pumpFor (450ms);
        mouse::click (component);
    }

    // Waits for the text field to open before typing and to close after Return, so the caller
    // reads the committed value. A failed ASSERT leaves only this helper, and the test goes on.
    static void typeInto (agui::FreeTypeLabel& label, const juce::String& text)
    {
        mouse::doubleClick (centreOf (label));
        ASSERT_TRUE (pumpUntil ([&] { return label.isEditing(); }));
        keyboard::type (text);
        keyboard::press ("Return");
        ASSERT_TRUE (pumpUntil ([&] { return !label.isEditing(); }));
    }

    agui::FreeTypeLabel& valueLabelOf (const char* knob) const
    {
        return find<agui::FreeTypeLabel> (*find<agui::RingKnob> (*editor, knob).getParentComponent(), "Value");
    }

    /** Takes the screenshot while the signal is playing. */
    juce::Image screenshotPlaying (const Signal& signal, const juce::String& name)
    {
        // The thread refers to the caller's signal. Its destructor asks it to stop and joins it,
        // but only after the screenshot for the return value has been taken, so audio runs
        // throughout and never outlives the signal.
        const std::jthread audio (
            [&] (std::stop_token stop)
            {
                for (auto start = signal.begin(); !stop.stop_requested(); std::this_thread::sleep_for (10ms))
                {
                    const Signal block (start, start + blockSize);
                    play (processor, { block, block });
                    // Goes back to the start unless another whole block follows this one. With 2.5
                    // blocks, the first step leaves 2.5 and moves on, the second leaves 1.5 and
                    // wraps, so no block reads past the end. The signal must hold at least one
                    // block.
                    start = signal.end() - start < 2 * blockSize ? signal.begin() : start + blockSize;
                }
            });

        pumpFor (500ms);
        return screenshot (name);
    }

    // The first click starts the capture and the second ends it, so the side must not be capturing
    // on entry. For the source, the screenshot plays the same signal on into the running capture.
    void capture (Side side, const Signal& signal)
    {
        clickOnce (button (side, "Capture"));
        ASSERT_TRUE (viewModel.isCapturing (side));
        play (processor, { signal, signal });

        if (side == Side::source)
            screenshotPlaying (signal, "eq-view-capturing");

        clickOnce (button (side, "Capture"));
        ASSERT_TRUE (viewModel.hasData (side));
    }

    VMGuts& viewModel = processor.getEqMatchViewModel();
};

/** The bell of the Audio EQ Cookbook. */
Signal throughBell (Signal x, double hz, double gainDb, double q, double sampleRate)
{
    // A is the square root of the linear gain, as it enters once through alpha * A and once
    // through alpha / A. For 6 dB, A is 1.41 and the gain at the centre is A * A = 2.0.
    const double A = std::pow (10.0, gainDb / 40.0), w = 2.0 * std::numbers::pi * hz / sampleRate;
    const double alpha = std::sin (w) / (2.0 * q), c = -2.0 * std::cos (w);
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    for (auto& sample : x)
    {
        // In a bell the middle coefficients of numerator and denominator are equal, so c serves
        // for both.
        const double y =
            ((1.0 + alpha * A) * sample + c * x1 + (1.0 - alpha * A) * x2 - c * y1 - (1.0 - alpha / A) * y2)
            / (1.0 + alpha / A);
        // Each exchange stores the new value and hands the old one down the delay line. The input
        // has to be saved before sample is overwritten with the output.
        x2 = std::exchange (x1, sample);
        y2 = std::exchange (y1, y);
        sample = y;
    }

    return x;
}

/** The level in the sixth of an octave around a frequency, from the last 32768 samples. */
double bandLevelDb (const Signal& signal, double hz, double sampleRate)
{
    // The signal must be at least this long. Taking the end leaves the onset of the filters out of
    // the measurement.
    constexpr std::size_t length = 32768;
    Signal windowed (signal.end() - length, signal.end());
    double power = 0.0;

    // The squared sine is a Hann window, which keeps strong neighbouring frequencies from leaking
    // into the band.
    for (std::size_t i = 0; i < length; ++i)
        windowed[i] *= std::pow (std::sin (std::numbers::pi * double (i) / length), 2.0);

    // Nine points from -4/48 to +4/48 of an octave span one sixth. Their powers are summed, not
    // averaged, so the result is of use only as a difference between two levels.
    for (int step = -4; step <= 4; ++step)
        power += std::norm (responseAt (windowed, hz * std::exp2 (step / 48.0), sampleRate));

    return 10.0 * std::log10 (power);
}

/** The largest difference of two spectra between 80 Hz and 6 kHz, once their levels are aligned. */
double shapeErrorDb (const Signal& a, const Signal& b, double sampleRate)
{
    constexpr int numSteps = 24;
    Signal differences;

    for (int step = 0; step <= numSteps; ++step)
    {
        // Spaced evenly in pitch: step 0 is 80 Hz, step 12 about 693 Hz and step 24 is 6 kHz.
        const double hz = 80.0 * std::pow (6000.0 / 80.0, double (step) / numSteps);
        differences.push_back (bandLevelDb (a, hz, sampleRate) - bandLevelDb (b, hz, sampleRate));
    }

    // Subtracting the mean takes out a plain change in level: differences of 5, 6 and 7 dB give an
    // error of 1 dB, not 7.
    const double mean = std::reduce (differences.begin(), differences.end()) / double (differences.size());
    return maxDifference (differences, Signal (differences.size(), mean));
}
} // namespace

TEST_F (EQsPanelTest, CapturingBothSidesMakesTheOutputFollowTheReference)
{
    const auto source = noise (4 * 48000, 1, 0.1);
    const auto target = throughBell (throughBell (source, 300.0, 6.0, 0.7, sampleRate), 2000.0, -6.0, 0.7, sampleRate);
    const auto error = [&] { return shapeErrorDb (play (processor, { source, source }).left, target, sampleRate); };
    // Shows that there is a difference to remove; otherwise the limit after matching would prove
    // nothing.
    ASSERT_GT (error(), 4.0);

    capture (Side::target, target);
    capture (Side::source, source);
    typeInto (valueLabelOf ("Depth"), "100");
    ASSERT_EQ (valueOf (MatcherParam::depth), 1.0);

    EXPECT_LT (error(), 1.5);

    // The yellow line is the filter that sounds: 0 dB lies at y = 101.5, and 72 dB are 163 pixels.
    const auto shown = screenshotPlaying (source, "eq-view-matched");
    const auto output = play (processor, { source, source }).left;

    for (const double hz : { 300.0, 800.0, 2000.0 })
    {
        // The axis is logarithmic, with 10 Hz at x = 20 and 30 kHz at x = 1453. For 300 Hz, ln 30
        // / ln 3000 = 0.425, which gives 20 + 609 = 629.
        const int x = 20 + juce::roundToInt (1433.0 * std::log (hz / 10.0) / std::log (3000.0));
        const auto column = shown.getClippedImage (editor->getLocalArea (&spectrum(), juce::Rectangle (x, 0, 1, 240)));
        const auto line = inkBounds (column, [] (juce::Colour c) { return c.getRed() > 160 && c.getBlue() < 60; });
        const double gainDb = bandLevelDb (output, hz, sampleRate) - bandLevelDb (source, hz, sampleRate);
        // A measured gain of 6 dB puts the line at 101.5 - 13.6 = 87.9.
        EXPECT_NEAR (line.toDouble().getCentreY(), 101.5 - gainDb * 163.0 / 72.0, 2.0) << hz;
    }

    // One step for each capture and one for the typed depth.
    EXPECT_EQ (undoAll(), 3);
}

TEST_F (EQsPanelTest, ACaptureBlocksTheRestOfTheEditorHoweverItEnds)
{
    const auto& topBar = *editor->getComponentAt (700, 20);
    const auto& eqTab = find<agui::ITagButton> (*editor, "EQ Bypass");
    const auto switchOff = [&] { automate (eqMatchParamIndex (MatcherParam::enabled), 0.0f); };

    // No audio follows any of them.
    const std::function<void()> endings[] { [&] { clickOnce (button (Side::source, "Clear")); },
                                            [&] { processor.prepareToPlay (44100.0, blockSize); }, switchOff };

    // Switching the matcher off has to come last, as the earlier endings are followed by another
    // capture that needs it on.
    for (const auto& end : endings)
    {
        clickOnce (button (Side::source, "Capture"));
        play (processor, { noise (8192), noise (8192) });
        EXPECT_TRUE (isMasked (topBar) && isMasked (eqTab) && isMasked (windowOf (Side::target)));
        EXPECT_FALSE (isMasked (windowOf (Side::source)));
        EXPECT_EQ (button (Side::source, "Clear").getButtonText(), "Cancel");

        end();
        // The masks have to go through messages alone, since no audio block arrives to report the
        // end.
        EXPECT_TRUE (pumpUntil ([&] { return !isMasked (topBar) && !isMasked (eqTab); }));
        EXPECT_EQ (button (Side::source, "Capture").getButtonText(), "Capture");
        EXPECT_EQ (button (Side::source, "Clear").getButtonText(), "Clear");
    }

    viewModel.param (MatcherParam::enabled).setBool (true);
    clickOnce (button (Side::target, "Capture"));
    ASSERT_TRUE (viewModel.isCapturingAny());
    closeEditor();
    EXPECT_FALSE (viewModel.isCapturingAny());
    // Neither the aborted captures nor the automation in between may leave an undo step.
    EXPECT_EQ (undoAll(), 0);
}

TEST_F (EQsPanelTest, TheTabsSwitchTheirSectionsAndMaskThemWhileOff)
{
    auto& eqTab = find<agui::ITagButton> (*editor, "EQ Bypass");
    auto& matchTab = find<agui::ITagButton> (*editor, "EQMatch Enabled");
    const auto& eqEditor = find<agui::OpenGLBaseComponentSlave> (*editor);
    EXPECT_TRUE (isMasked (eqEditor) && !isMasked (spectrum()));
    screenshot ("eq-view-empty");

    // The fixture starts with the EQ bypassed and the matcher on. The two clicks reverse both,
    // which turns the bypass parameter off and so takes the mask from the EQ.
    mouse::click (eqTab);
    mouse::click (matchTab);
    EXPECT_FALSE (processor.getEqParam (0)->isOn() || viewModel.param (MatcherParam::enabled).isOn());
    EXPECT_TRUE (!isMasked (eqEditor) && isMasked (spectrum()) && isMasked (valueLabelOf ("Range")));

    EXPECT_EQ (undoAll(), 2);
    EXPECT_TRUE (matchTab.getToggleState() && !eqTab.getToggleState());
    EXPECT_TRUE (isMasked (eqEditor) && !isMasked (spectrum()));
}

TEST_F (EQsPanelTest, ABandDrawnWithTheMouseIsHeard)
{
    const auto& eqEditor = find<agui::OpenGLBaseComponentSlave> (*editor);
    const auto source = noise (48000, 1, 0.1);
    // Switched on before the first measurement, so the later difference comes from the band alone.
    mouse::click (find<agui::ITagButton> (*editor, "EQ Bypass"));
    // 1746 Hz is where the drag ends: x = 844 + 100 = 944 lies at 10 * 3000^(924 / 1433) on the
    // axis that starts at x = 20.
    const double before = bandLevelDb (play (processor, { source, source }).left, 1746.0, sampleRate);

    mouse::doubleClick (pointIn (eqEditor, 844, 66));
    // Keeps the press of the drag from joining the double click that has just added the band.
    pumpFor (450ms);
    mouse::drag (pointIn (eqEditor, 844, 66), { 100, -30 });
    EXPECT_NEAR (bandLevelDb (play (processor, { source, source }).left, 1746.0, sampleRate) - before, 9.89, 0.3);

    mouse::moveTo (pointIn (eqEditor, 1250, 60));
    screenshotPlaying (source, "eq-view-band");
    // The tab, the new band and its drag are one step each.
    EXPECT_EQ (undoAll(), 3);
}

TEST_F (EQsPanelTest, AThresholdIsDraggedTypedAndResetInOneStepEach)
{
    constexpr auto low = MatcherParam::lowThreshold;
    auto& label = find<agui::FreeTypeLabel> (spectrum(), "EQMatch Low Thr.");
    const auto atX = [&] (int x) { return pointIn (spectrum(), x, 120); };
    EXPECT_EQ (label.getText(), "80Hz");

    // The handle for 80 Hz stands at x = 392, so this drag starts 30 pixels beside it and must not
    // catch it.
    mouse::drag (atX (422), { 100, 0 });
    mouse::click (atX (392));
    EXPECT_FALSE (processor.canUndo()) << "neither a miss nor a motionless press is an edit";

    // Without the pause, the click above and this press could count as a double click, which
    // resets the threshold.
    pumpFor (450ms);
    mouse::drag (atX (392), { 208, 0 });
    // The handle ends at x = 600, which is 10 * 3000^(580 / 1433) = 255.5 Hz.
    EXPECT_NEAR (valueOf (low), 255.5, 0.5);
    EXPECT_EQ (label.getText(), "255Hz");
    EXPECT_NEAR (label.getX(), 605, 1);

    {
        const keyboard::ScopedKey fine ("shift");
        mouse::drag (atX (600), { 200, 0 });
        // With shift held, 200 pixels move the handle by only 10, from x = 600 to 610, which is
        // 590 from the start of the axis. The next drag picks it up there.
        EXPECT_NEAR (valueOf (low), 10.0 * std::pow (3000.0, 590.0 / 1433.0), 0.5);
    }

    // The pointer ends at x = 1410, far above 20 kHz on the axis, so the value stops at its upper
    // limit.
    mouse::drag (atX (610), { 800, 0 });
    EXPECT_NEAR (valueOf (low), 3000.0, 0.01);

    typeInto (label, "2k");
    EXPECT_NEAR (valueOf (low), 2000.0, 0.01);

    mouse::doubleClick (atX (968));
    EXPECT_NEAR (valueOf (low), 80.0, 0.01);
    // Three drags, the typed value and the reset; the miss and the motionless click add nothing.
    EXPECT_EQ (undoAll(), 5);
}

TEST_F (EQsPanelTest, AKnobEditsInOneStepAndFollowsTheHost)
{
    auto& knob = find<agui::RingKnob> (*editor, "Range");
    auto& label = valueLabelOf ("Range");

    mouse::drag (centreOf (knob), { 0, -30 });
    EXPECT_GT (valueOf (MatcherParam::range), 20.0);
    EXPECT_NEAR (label.getText().getDoubleValue(), valueOf (MatcherParam::range), 0.1);
    EXPECT_FALSE (label.getText().contains ("+"));

    // Later than the drag's press, or the system counts its first press as the drag's second.
    pumpFor (450ms);
    mouse::doubleClick (centreOf (knob));
    EXPECT_NEAR (valueOf (MatcherParam::range), 18.0, 1e-4);
    EXPECT_EQ (undoAll(), 2);

    automate (eqMatchParamIndex (MatcherParam::range), 0.25f);
    // The knob holds the normalised value, the label the same setting in the parameter's own unit.
    EXPECT_TRUE (pumpUntil ([&] { return knob.getValue() == 0.25f && label.getValue() == 9.0; }));

    mouse::click (knob, mouse::Button::right);
    mouse::moveTo (centreOf (awaitModal<agui::PopUpMenu>()));
    mouse::click (awaitModal<agui::PopUpMenu>());
    EXPECT_TRUE (pumpUntil ([&] { return label.isEditing(); }));
}

TEST_F (EQsPanelTest, ClosingInTheMiddleOfADragCommitsIt)
{
    // Both points are taken from the first editor. They stay valid in the second round because
    // openEditor puts each window at the same place on the screen.
    const std::pair<juce::Point<int>, MatcherParam> drags[] {
        { centreOf (find<agui::RingKnob> (*editor, "Depth")), MatcherParam::depth },
        { pointIn (spectrum(), 392, 120), MatcherParam::lowThreshold }
    };

    for (const auto& [start, dragged] : drags)
    {
        const double before = valueOf (dragged);
        mouse::moveTo (start);
        mouse::press();
        // Goes sideways for the threshold and upwards for the knob, so one movement changes
        // either.
        mouse::moveTo (start.translated (20, -20));

        // A busy server or window manager can deliver the press and the move late: the editor closes once the
        // drag has changed something.
        ASSERT_TRUE (pumpUntil ([&] { return valueOf (dragged) != before; })) << start.toString();

        // The host may save or undo straight after, before any message: the drag is one step by then.
        deleteEditor();
        EXPECT_EQ (gestures.begun, gestures.ended);
        EXPECT_FALSE (viewModel.knobDragFlag (MatcherParam::depth));
        EXPECT_EQ (undoAll(), 1) << start.toString();

        // The release needs a window to arrive at.
        openEditor();
        awaitFirstFrame();
        // Leaves the button up, so that the next round can press it again.
        mouse::release();
    }
}

TEST_F (EQsPanelTest, OnlyTheReferenceWindowTakesAFileAndOffersToSaveIt)
{
    auto& reference = windowOf (Side::target);
    const auto takes = [&] (const juce::StringArray& files) { return reference.isInterestedInFileDrag (files); };
    EXPECT_TRUE (takes ({ "/a.WAV" }) && takes ({ "/a.ref_preset" }));
    // The extension wav is accepted in capitals, ref_preset only in small letters, and two files
    // at once are refused.
    EXPECT_FALSE (takes ({ "/a.REF_PRESET" }) || takes ({ "/a.mp3" }) || takes ({ "/a.wav", "/b.wav" }));
    EXPECT_FALSE (windowOf (Side::source).isInterestedInFileDrag ({ "/a.wav" }));

    const auto isSavingOffered = [&]
    {
        clickOnce (find<agui::ITagButton> (find<CompactPresetWidget> (reference)));
        auto& menu = awaitModal<agui::PopUpMenu>();
        // Read before the menu is dismissed, as the item belongs to the menu.
        const bool offered = menu.findItem (agui::PresetWidget::saveItem, false)->isEnabled();
        screenshot ("eq-view-reference-menu");
        menu.dismissMenu (true);
        return offered;
    };

    EXPECT_FALSE (isSavingOffered());
    reference.filesDropped ({ writeIr ("Amp.wav").getFullPathName() }, 0, 0);
    EXPECT_TRUE (isSavingOffered());

    mouse::click (button (Side::target, "S.C."));
    EXPECT_TRUE (viewModel.param (MatcherParam::useSideChain).isOn());
    mouse::click (button (Side::target, "Clear"));
    EXPECT_FALSE (viewModel.hasData (Side::target));
    // The dropped file, the side chain switch and the clearing.
    EXPECT_EQ (undoAll(), 3);
}

TEST_F (EQsPanelTest, AReferenceIsDrawnAtItsLevelInBothViews)
{
    constexpr float levelDb = -20.0f;
    dsp1d::ABuffer<float> flat (1, er3::EQMatcher::numBins);
    std::ranges::fill (flat.view().rowSpan (0), levelDb);
    const auto file = data.file ("Flat.ref_preset");
    // The file holds one level in decibels for each bin. Values such as -20 lie far outside the
    // range of -1 to 1 that audio samples keep to.
    dsp1d::writeWavFile (file, flat.view(), sampleRate, 32);
    windowOf (Side::target).filesDropped ({ file.getFullPathName() }, 0, 0);
    ASSERT_TRUE (viewModel.hasData (Side::target));

    // The target's colour is pink; drawn at half its alpha in the large view.
    const auto isPink = [] (juce::Colour c) { return c.getRed() > 60 && c.getBlue() > c.getGreen() + 25; };
    // Captures a column one pixel wide from the screen and returns the middle of its pink pixels,
    // so the line is measured as it is really shown.
    const auto lineYIn = [&] (const juce::Component& view, int x)
    {
        const auto column = juce::Rectangle (x, 0, 1, view.getHeight()) + view.getScreenPosition();
        return inkBounds (captureScreen (column), isPink).toFloat().getCentreY();
    };

    // 0 dB lies 15 % of the height below the top, and -90 dB (small view) or -140 dB (large view) at the bottom.
    const auto& small = find<SmallSpecWindow> (windowOf (Side::target));
    // At -20 dB the small view has the line at 1 - 0.85 * 70 / 90 = 0.339 of its height, less 2
    // pixels. In the large view it is 1 - 0.85 * 120 / 140 = 0.271 of the height without the top
    // 20 pixels.
    const double smallY = (1.0 - 0.85 * (1.0 + levelDb / 90.0)) * small.getHeight() - 2.0;
    const double largeY = (spectrum().getHeight() - 20) * (1.0 - 0.85 * (levelDb + 140.0) / 140.0) + 20.0;

    EXPECT_TRUE (pumpUntil ([&] { return std::abs (lineYIn (small, small.getWidth() / 2) - smallY) <= 1.5; }))
        << lineYIn (small, small.getWidth() / 2) << " not " << smallY;
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (lineYIn (spectrum(), 600) - largeY) <= 1.5; }))
        << lineYIn (spectrum(), 600) << " not " << largeY;
}

TEST_F (EQsPanelTest, TheDisplaysSurviveResizingAndRestWhenTheAudioHasStopped)
{
    auto& panel = *spectrum().getParentComponent();
    viewModel.matcher().setCaptureState (CaptureState::target);

    // Goes down to a width at which hardly anything fits, then back to the full 1493, where the
    // window must regain its exact bounds.
    for (const int width : { 900, 300, 50, 1493 })
    {
        play (processor, { noise (8192), noise (8192) });
        panel.setSize (width, panel.getHeight());
        pumpFor (100ms);
    }

    awaitFirstFrame();
    EXPECT_EQ (windowOf (Side::source).getBounds(), juce::Rectangle (635, 594, 624, 155));

    auto& flag = processor.getProcessedFlag();
    EXPECT_FALSE (flag.audioIdle);
    // Moves the idle count ahead, so the test does not have to sit through the whole silence.
    flag.idleTicks = 295;
    EXPECT_TRUE (pumpUntil ([&] { return flag.audioIdle.load(); }, 8s));

    // Silent blocks count as audio too: it is their arrival that wakes the displays, not their
    // level.
    play (processor, silence (blockSize));
    EXPECT_TRUE (pumpUntil ([&] { return !flag.audioIdle; }));
}

using EQsPanelThreads = EQsPanelTest;

// The panels paint on the render thread while captures, thresholds, knobs and resizing change what they show.
TEST_F (EQsPanelThreads, CapturesAndEditsWhileFramesAreDrawn)
{
    const auto source = noise (48000, 1, 0.1);
    capture (Side::target, source);
    capture (Side::source, source);

    mouse::drag (pointIn (spectrum(), 392, 120), { 150, 0 }, 16);
    mouse::drag (centreOf (find<agui::RingKnob> (*editor, "Depth")), { 0, -40 }, 16);

    auto& panel = *spectrum().getParentComponent();
    panel.setSize (900, panel.getHeight());
    screenshotPlaying (source, "eq-view-narrow");
    panel.setSize (1493, panel.getHeight());
    // Two captures and two drags; resizing the panel is not an edit.
    EXPECT_EQ (undoAll(), 4);
}

TEST (ThresholdText, IsShownAndTypedInHertzOrKilohertz)
{
    // 999.6 would round to 1000Hz, so it already changes to kilohertz.
    for (const auto& [hz, text] : { std::pair { 999.4, "999Hz" }, { 999.6, "1.0kHz" }, { 12345.0, "12.3kHz" } })
        EXPECT_EQ (formatThresholdFrequency (hz), text);

    // A final k in either case multiplies by 1000 and a comma works as a decimal point. "low" and
    // "1.2kHz" both come out as the lowest value, 20, and 99000 is cut to 22050.
    for (const auto& [text, hz] :
         { std::pair { " 2k ", 2000.0 }, { "2,5K", 2500.0 }, { "1.2kHz", 20.0 }, { "low", 20.0 }, { "99k", 22050.0 } })
        EXPECT_EQ (parseThresholdFrequency (text), hz) << text;
}
