/*
 * Drives the EQ panel in a real window with mouse, wheel and menus, then checks the band
 * parameters, the open gestures and the undo steps. Most tests place bands with given, call open,
 * act at a screen position worked out by pixelOf, and wait with pumpUntil because the panel
 * answers later. Some also compare the screen with the filter's own response, or play audio on a
 * second thread. The last two look at the monitor mask and at the level axis.
 */
#include "eqeditor/eq/MonitorMask.h"
#include "eqeditor/eq/PanelFixture.h"
#include "eqeditor/eq/PanelMenus.h"
#include "gui/menus/ComboBox.h"

#include <thread>

using namespace equi;
using namespace test;
using testing::ElementsAre;

namespace
{
class EqPanelTest : public PanelFixture
{
protected:
    // One is added, so the type with value 0 gets item id 1.
    static int itemOf (Type type) { return int (type) + 1; }

    /** Plays noise until the result is destroyed, at about the speed of a sound card. */
    std::jthread startAudio()
    {
        // Preparing comes before the thread starts, so that no block is played unprepared. The
        // caller has to keep the returned thread, because its destructor asks for the stop and
        // waits for it.
        processor.prepareToPlay (rate, blockSize);
        return std::jthread (
            [this] (std::stop_token stop)
            {
                for (unsigned seed = 1; !stop.stop_requested(); ++seed)
                {
                    const auto hiss = noise (blockSize, seed, 0.05);
                    play (processor, { hiss, hiss });
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                }
            });
    }

    /** The response of the EQ alone. */
    Signal impulseResponse()
    {
        constexpr int length = 8192;
        model.kernel().prepare (rate, 2, blockSize);
        const auto filter = [this] (auto block) { model.kernel().process (block, {}, true); };

        // Silence goes through first and its output is dropped, so the impulse meets a kernel that
        // has already run for 8192 samples with the current settings.
        streamInBlocks ({ Signal (length), Signal (length) }, blockSize, filter);
        return streamInBlocks ({ impulse (length), impulse (length) }, blockSize, filter).left;
    }

    /** The middle of the total curve's yellow in a column of the screen; NaN if there is none. */
    double curveYAt (int x) const
    {
        // The strip starts at the top of the panel, so the y found in it can be compared with that
        // of pixelOf.
        const auto column = captureScreen (master.localAreaToGlobal (juce::Rectangle (x, 0, 1, height)));
        const auto ink = inkBounds (column, [] (juce::Colour c)
                                    { return c.getRed() > 200 && c.getGreen() > 150 && c.getBlue() < 40; });
        // Any comparison with NaN is false, so a caller waiting for the curve to come close goes
        // on waiting while there is none.
        return ink.isEmpty() ? NAN : ink.toDouble().getCentreY();
    }

    void screenshot (const juce::String& name)
    {
        // The frames give menus and spectra time to appear, and the 80 extra pixels below take in
        // a menu that hangs over the panel's edge.
        awaitFrames (20);
        saveScreenshot (captureScreen (master.getScreenBounds().withHeight (height + 80)), name);
    }
};
} // namespace

TEST_F (EqPanelTest, ADoubleClickAddsABandAndADragMovesIt)
{
    open();
    mouse::doubleClick (at (844, 66));
    ASSERT_TRUE (pumpUntil ([&] { return model.usedBands().size() == 1; }));
    EXPECT_EQ (model.bandParams (0).type(), Type::bell);
    // Undoing pixelOf for x = 844 gives 10 * 3000^(824 / 1433) = 998.6 Hz, and y = 66 gives (111 -
    // 66) * 12 / 91 = 5.93 dB. The drag below ends at (944, 36), hence 1746 Hz and 9.89 dB.
    EXPECT_NEAR (value (0, Id::frequency), 998.6, 1.0);
    EXPECT_NEAR (value (0, Id::gain), 5.93, 0.01);

    // Without this pause the press that starts the drag could count as a further click of the
    // double click.
    pumpFor (std::chrono::milliseconds (juce::MouseEvent::getDoubleClickTimeout() * 2));
    mouse::drag (at (844, 66), { 100, -30 });
    EXPECT_NEAR (value (0, Id::frequency), 1746.0, 1.7);
    EXPECT_NEAR (value (0, Id::gain), 9.89, 0.01);
    EXPECT_EQ (openGestures, 0);
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (EqPanelTest, AWheelNotchIsCommittedAfterAPauseOrWhenThePanelCloses)
{
    given (1000, 6);
    open();
    mouse::moveTo (onScreen (1000, 6));
    mouse::wheel (1);
    // No further input is sent, so the notch has to be committed by the passing of time alone.
    ASSERT_TRUE (pumpUntil ([&] { return processor.canUndo(); }));
    EXPECT_NEAR (value (0, Id::q), 0.944, 0.001);

    mouse::wheel (1);
    ASSERT_TRUE (pumpUntil ([&] { return value (0, Id::q) < 0.9; }));
    // The second notch is still pending here, and closing the panel has to commit it as a step of
    // its own.
    panel.reset();
    EXPECT_EQ (openGestures, 0);
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (EqPanelTest, TheMenusAddRetypeAndRemoveBands)
{
    given (3000, -6);
    open();
    mouse::click (onScreen (200, 3), mouse::Button::right);
    choose (itemOf (Type::lowShelf));
    ASSERT_THAT (model.selectedBands(), ElementsAre (1));
    EXPECT_EQ (model.bandParams (1).type(), Type::lowShelf);
    EXPECT_NEAR (value (1, Id::frequency), 200.0, 1.0);
    // One pixel is 12 / 91 = 0.13 dB, so rounding the click to a whole pixel can shift the gain by
    // up to about 0.07 dB.
    EXPECT_NEAR (value (1, Id::gain), 3.0, 0.1);

    // This adds to the selection, which still holds band 1. The retyping and the removal below
    // therefore act on both bands, and each is a single undo step.
    model.selectBand (0);
    mouse::click (onScreen (3000, -6), mouse::Button::right);
    screenshot ("eq-band-menu");
    choose (itemOf (Type::notch));
    EXPECT_EQ (model.bandParams (1).type(), Type::notch);

    // As a notch, band 1 has its handle at 0 dB and no longer at 3 dB.
    mouse::click (onScreen (200, 0), mouse::Button::right);
    choose (PanelMenus::remove);
    EXPECT_THAT (model.usedBands(), ElementsAre());
    EXPECT_EQ (undoSteps(), 3);
}

TEST_F (EqPanelTest, OptionalMenusCutPasteAndAddFlatBands)
{
    PanelOptions options;
    options.language = Language::chinese;
    options.pasteEnabled = options.addBandSubmenus = true;
    given (3000, -6);
    open (options);

    mouse::click (onScreen (3000, -6), mouse::Button::right);
    choose (PanelMenus::cut);
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().startsWith ("PellquistEQ-Copy-Buffer:{"));

    mouse::click (onScreen (200, 9), mouse::Button::right);
    choose (PanelMenus::pasteInverted);
    ASSERT_THAT (model.selectedBands(), ElementsAre (0));
    // The frequency comes from the click, but the gain is the cut band's -6 dB with its sign
    // turned, not the 9 dB of the click.
    EXPECT_NEAR (value (0, Id::frequency), 200.0, 1.0);
    EXPECT_NEAR (value (0, Id::gain), 6.0, 1e-6);

    mouse::click (onScreen (2000, 9), mouse::Button::right);
    ASSERT_TRUE (pumpUntil ([] { return openMenu() != nullptr; }));
    const auto* header = openMenu()->findItem (PanelMenus::addFlatBandHeader, false);
    mouse::moveTo (centreOf (*header));
    // The submenu opens under the resting mouse, and its items can be clicked only once it is
    // showing.
    ASSERT_TRUE (pumpUntil ([&] { return header->subMenu->isShowing(); }));
    screenshot ("eq-optional-menus");
    // Flat bands use the ids of the plain types shifted by flatBandBase, which tells the two kinds
    // of item apart.
    mouse::click (*header->subMenu->findItem (PanelMenus::flatBandBase + itemOf (Type::bell), false));
    ASSERT_TRUE (pumpUntil ([&] { return model.isSelected (1); }));
    EXPECT_EQ (value (1, Id::gain), 0.0);
}

TEST_F (EqPanelTest, TheRangeBoxAndTheSettingFollowEachOther)
{
    open();
    // The range box has to stay the panel's first child; the cast throws if another type of
    // component is there. Its item ids are the ranges in dB themselves.
    auto& box = dynamic_cast<agui::ComboBox&> (*panel->getChildComponent (0));
    mouse::click (box);
    choose (30);
    EXPECT_TRUE (pumpUntil ([&] { return model.eqRange() == 30; }));

    settings.setEqRange (6.0f, true);
    EXPECT_EQ (box.getSelectedId(), 6);
}

TEST_F (EqPanelTest, TheCurveOnScreenIsTheFilterThatSoundsAlsoAfterAutomation)
{
    given (150, 5, Type::lowShelf);
    given (1000, -7);
    given (5000, 0, Type::lowPass);
    open();

    for (const float automatedGain : { 0.4f, 0.65f })
    {
        pumpFor (std::chrono::milliseconds (100));
        // The value is set on the processor's own parameter, as a host does, so the panel has to
        // notice a change that it did not make.
        processor.getParameters()[eqBandParamIndex (1, BandListIndex::gain)]->setValue (automatedGain);
        const auto response = impulseResponse();
        ASSERT_NEAR (param (1, Id::gain).getNormalised(), automatedGain, 1e-6);

        for (const double hz : { 300.0, 700.0, 2000.0 })
        {
            const auto expected = pixelOf (hz, toDb (std::abs (responseAt (response, hz, rate))));
            // Two pixels are about 0.26 dB. The wait is needed because the curve is redrawn some
            // time after the parameter changes.
            EXPECT_TRUE (pumpUntil ([&] { return std::abs (curveYAt (int (expected.x)) - expected.y) <= 2.0; }))
                << hz << " Hz is at " << curveYAt (int (expected.x)) << ", not " << expected.y;
        }
    }
}

TEST_F (EqPanelTest, ShowsBandsOverLiveSpectraAndSurvivesResizingAndClosingMidDrag)
{
    // Bands are numbered in the order of these calls, so the one at 2600 Hz is band 4, which is
    // selected, made dynamic and dragged below.
    given (70, 0, Type::highPass);
    given (160, 4);
    param (given (450, -5), Id::q).setValue (2.0);
    param (given (1100, 7), Id::enabled).setBool (false);
    model.selectBand (given (2600, 5));
    given (7500, 0, Type::lowPass);
    const auto audio = startAudio();
    open();
    mouse::moveTo (onScreen (40, 7));
    screenshot ("eq-panel");

    param (2, Id::stereoPlacement).setIndex (Channel::left);
    param (1, Id::panWidth).setValue (0.5);
    param (4, Id::dynamicOn).setBool (true);
    param (4, Id::aboveRange).setValue (4.0);
    param (4, Id::belowRange).setValue (-8.0);
    settings.changeInt (Settings::axisLineType, 1, true);

    for (const auto key : { Settings::showBandsIndex, Settings::showMouseAxis, Settings::showMouseAdjustLine,
                            Settings::showSelectedBandAdjustLine })
        settings.changeBool (key, true, true);

    mouse::moveTo (onScreen (70, -2.4));
    screenshot ("eq-panel-options");

    mouse::moveTo (onScreen (2600, 5));
    mouse::press();

    // The plot leaves 20 pixels free on either side, so widths of 30 and 0 leave it no room and 41
    // leaves one pixel. The button stays down throughout, so each size meets a drag in progress.
    for (const int panelWidth : { 900, 30, 0, 41, width })
    {
        mouse::moveTo (onScreen (2600 + panelWidth, 8));
        panel->setSize (panelWidth, panelWidth / 5);
        awaitFrames (1);
    }

    EXPECT_EQ (openGestures, 4);
    // Closing the panel has to end the drag's four gestures and commit them as one step. The
    // button goes up only when there is no panel left to hear it.
    panel.reset();
    mouse::release();
    EXPECT_EQ (openGestures, 0);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (EqPanelTest, TheMaskClearsTheMonitoredBandUntilAnotherIsSelected)
{
    MonitorMask mask (model);
    const PlotFrame frame { width, height, 80 };
    model.selectBand (given (1000, 6));
    mask.followSelection();
    model.kernel().setMonitorBand (0, dsp1d::MonitorMode::detector);
    param (0, Id::detectorFreeMode).setBool (true);

    // With a Q of 1 the edges lie at the golden ratio.
    const auto range = monitoredRange (model).value();
    // The edges are the centre times sqrt (1 + 1 / 4) plus and minus 1 / 2, that is 1.618 and
    // 0.618.
    EXPECT_NEAR (frame.toX (range.getStart()), pixelOf (618.03, 0).x, 0.1);
    EXPECT_NEAR (frame.toX (range.getEnd()), pixelOf (1618.03, 0).x, 0.1);

    model.clearSelection();
    mask.followSelection();
    model.selectBand (0);
    mask.update (frame);
    EXPECT_FALSE (mask.isVisible());

    // Nothing else changes between the two updates, so the bypass alone makes the mask visible.
    eqBypass().setBool (true);
    mask.update (frame);
    EXPECT_TRUE (mask.isVisible());
}

TEST_F (EqPanelTest, TheSpectrumRangeSetsTheLevelAtTheFootOfThePlot)
{
    open();
    EXPECT_EQ (model.freqAxis().getDbFloor(), -140.0);

    settings.changeFloat (Settings::spectrumRange, 90.0f, true);
    // The floor is the ceiling less the range: 0 - 90 = -90 dB.
    EXPECT_EQ (model.freqAxis().getDbFloor(), -90.0);
    EXPECT_EQ (model.freqAxis().getDbCeiling(), 0.0);
}
