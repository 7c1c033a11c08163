/*
 * Tests how mouse events turn into selections, drags, wheel edits and new bands by calling
 * PanelMouse directly. The helpers build each event from a point, the keys held, the current
 * button and the point last pressed. Selection changes in the model are passed on to the mouse
 * handling by the fixture itself. Results are read from the model, and the counts of open gestures
 * and undo steps show whether an edit was closed properly.
 */
#include "eqeditor/eq/PanelFixture.h"
#include "eqeditor/eq/PanelMouse.h"

using namespace equi;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace
{
constexpr int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
              alt = juce::ModifierKeys::altModifier;

/** Feeds made-up events to the mouse handling, without a window. */
class PanelMouseTest : public test::PanelFixture, private EqViewModel::Listener
{
protected:
    using Point = juce::Point<float>;

    PanelMouseTest()
    {
        model.addListener (this);
        model.setXGrid (frame.columnPositions(), false);
    }

    PanelMouse::Event event (Point point, int keys, int numClicks = 1) const
    {
        return { point, pressed, {}, juce::ModifierKeys (keys | button), numClicks };
    }

    void press (Point point, int keys = 0, int numClicks = 1)
    {
        // Has to be set first, because event copies it as the place where the button went down.
        pressed = point;
        mouse.mouseDown (event (point, keys, numClicks));
    }

    void dragTo (Point point, int keys = 0) { mouse.mouseDrag (event (point, keys)); }
    // The default point is the top left corner. Tests that end a band's drag with it rely on the
    // release not moving the band.
    void release (Point point = {}) { mouse.mouseUp (event (point, 0)); }

    void click (Point point, int keys = 0, int times = 1)
    {
        // A double click arrives as two presses with counts 1 and 2, so the handling of a single
        // click runs first.
        for (int count = 1; count <= times; ++count)
        {
            press (point, keys, count);
            release (point);
        }
    }

    bool isEnabled (int band) const { return param (band, Id::enabled).isOn(); }

    // The order of these members matters: mouse is built from frame and menus, which must exist
    // before it.
    const PlotFrame frame { width, height, 80 };
    PanelMenus menus { master, model, controller, {} };
    PanelMouse mouse { frame, model, controller, menus };
    int button = juce::ModifierKeys::leftButtonModifier;
    Point pressed;

private:
    void selectionChanged() override { mouse.followSelection(); }
};
} // namespace

TEST_F (PanelMouseTest, ClicksAndRectanglesSelect)
{
    for (const float hz : { 100.0f, 1000.0f, 4000.0f })
        given (hz, 3);

    click (pixelOf (100, 3));
    click (pixelOf (4000, 3), ctrl);
    EXPECT_THAT (model.selectedBands(), ElementsAre (0, 2));
    click (pixelOf (100, 3), ctrl);
    EXPECT_THAT (model.selectedBands(), ElementsAre (2));

    press (pixelOf (2000, -9));
    dragTo (pixelOf (1900, -8));
    // The rectangle reaches to where the button goes up, not to the last drag: from 2000 Hz to 50
    // Hz it takes in the bands at 100 and 1000 Hz but not the one at 4000 Hz.
    release (pixelOf (50, 9));
    EXPECT_THAT (model.selectedBands(), ElementsAre (0, 1));

    click (pixelOf (1000, 3));
    EXPECT_THAT (model.selectedBands(), ElementsAre (1));
    click (pixelOf (20, -9));
    EXPECT_THAT (model.selectedBands(), ElementsAre());
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (PanelMouseTest, ADoubleClickTogglesTheSelectionThatItFound)
{
    model.setBandsSelected ({ given (100, 6), given (1000, 6) }, true);
    // The first of the two clicks falls on one band of a selection of two, yet both bands have to
    // be toggled and stay selected.
    click (pixelOf (100, 6), 0, 2);
    EXPECT_FALSE (isEnabled (0) || isEnabled (1));
    EXPECT_THAT (model.selectedBands(), UnorderedElementsAre (0, 1));
    click (pixelOf (100, 6), 0, 2);

    // The first click of this one changes no selection.
    model.deselectBand (1);
    click (pixelOf (100, 6), 0, 2);
    EXPECT_FALSE (isEnabled (0));
    EXPECT_TRUE (isEnabled (1));
    EXPECT_EQ (undoSteps(), 3);
}

TEST_F (PanelMouseTest, TheFarthestBandLeadsADragOfSeveral)
{
    model.setBandsSelected ({ given (100, 6), given (1000, 3) }, true);

    // The band with the larger gain follows the mouse and the other keeps its proportion: 6 to 9
    // dB is a factor of 1.5, so 3 becomes 4.5 dB. That holds even when the 3 dB band is the one
    // grabbed.
    for (const auto& [hz, db] : { std::pair (100.0, 6.0), { 1000.0, 3.0 } })
    {
        press (pixelOf (hz, db));
        dragTo (pixelOf (hz, db + 3.0));
        release();
        EXPECT_NEAR (value (0, Id::gain), 9.0, 0.01);
        EXPECT_NEAR (value (1, Id::gain), 4.5, 0.01);
        // Brings back 6 and 3 dB for the second pass.
        processor.undo();
    }
}

TEST_F (PanelMouseTest, ModifiersTakeOverMidDragWithoutAJump)
{
    given (1000, 3);
    press (pixelOf (1000, 3));
    dragTo (pixelOf (2000, 4));

    // Repeating the point with the new keys sets where the changed drag counts from, so nothing
    // moves yet.
    dragTo (pixelOf (2000, 4), shift | alt);
    // Alt holds the frequency and shift takes a tenth of the movement: from 4 to 9 dB is 5, so the
    // gain rises by 0.5 to 4.5 dB.
    dragTo (pixelOf (4000, 9), shift | alt);
    EXPECT_NEAR (value (0, Id::frequency), 2000.0, 2.0);
    EXPECT_NEAR (value (0, Id::gain), 4.5, 0.01);

    // Ctrl turns the vertical movement into a change of Q, and the gain stays where it was.
    dragTo (pixelOf (4000, 9), ctrl);
    dragTo (pixelOf (4000, 11), ctrl);
    EXPECT_NEAR (value (0, Id::gain), 4.5, 0.01);
    EXPECT_LT (value (0, Id::q), 0.7);

    // A second button went down meanwhile, and is the last to go up.
    button = juce::ModifierKeys::rightButtonModifier;
    release();
    EXPECT_EQ (openGestures, 0);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (PanelMouseTest, AKeyThatAddsABandDoesNotAlsoModifyItsDrag)
{
    press (pixelOf (500, 3), alt);
    // Alt was held to add the band, here a dynamic one, so it does not hold the frequency in this
    // drag.
    dragTo (pixelOf (1000, 3), alt);
    EXPECT_NEAR (value (0, Id::frequency), 1000.0, 1.0);
    EXPECT_TRUE (param (0, Id::dynamicOn).isOn());

    // Once the keys have been let go, alt counts as a modifier again, and the move to 3000 Hz has
    // no effect.
    mouse.modifiersChanged ({});
    dragTo (pixelOf (1000, 3), alt);
    dragTo (pixelOf (3000, 3), alt);
    EXPECT_NEAR (value (0, Id::frequency), 1000.0, 1.0);
}

TEST_F (PanelMouseTest, ADragPullsABandOutOfTheCurveUnderIt)
{
    given (100, 9, Type::lowShelf, Channel::left);

    // The shelf lifts only the left channel, so at 15 Hz the left curve is at 9 dB and the right
    // one at 0. At 3000 Hz both are at 0, and the new band is stereo.
    for (const auto& [hz, db, placement] :
         { std::tuple (15.0, 9.0, Channel::left), { 15.0, 0.0, Channel::right }, { 3000.0, 0.0, Channel::stereo } })
    {
        const auto point = pixelOf (hz, db);
        press (point);
        // One pixel is too little to count as a drag, so no band is added yet.
        dragTo (point.translated (0.0f, 1.0f));
        EXPECT_THAT (model.usedBands(), ElementsAre (0));

        dragTo (pixelOf (hz, db - 2.0));
        release();
        ASSERT_THAT (model.selectedBands(), ElementsAre (1));
        EXPECT_EQ (model.bandParams (1).placement(), placement);
        EXPECT_NEAR (value (1, Id::frequency), hz, hz * 0.001);
        // The new band's gain is the distance pulled from the curve, not the height of the mouse.
        // Pulling from 9 to 7 dB gives -2 dB, and the handle's scale spans 24 dB with 0 dB at 0.5.
        EXPECT_NEAR (model.bandHandle (1).y, 0.5 - 2.0 / 24.0, 0.001);
        // Frees index 1 for the next pass.
        controller.removeBands ({ 1 });
    }

    // One column beyond the curve's last.
    press ({ width + 1.0f, 111.0f });
    dragTo ({ width + 1.0f, 100.0f });
    EXPECT_THAT (model.usedBands(), ElementsAre (0, 1));
}

TEST_F (PanelMouseTest, ANewBandFollowsThePlacementOfTheSelection)
{
    settings.changeInt (Settings::newBandStereoMode, 1, true);
    model.selectBand (given (100, 6, Type::bell, Channel::side));

    // The first click on the empty plot clears the selection, yet the new band takes the placement
    // of the band that was selected before it.
    click (pixelOf (1000, -9), 0, 2);
    // A click of its own clears the selection for good, so the next band is stereo.
    click (pixelOf (300, -11));
    click (pixelOf (3000, 9), 0, 2);

    EXPECT_EQ (model.bandParams (1).placement(), Channel::side);
    EXPECT_EQ (model.bandParams (2).placement(), Channel::stereo);
}

TEST_F (PanelMouseTest, ARunOfWheelTurnsIsNotAppliedAgainAfterAModifierChanged)
{
    given (1000, -3);
    const auto point = pixelOf (1000, -3);

    mouse.mouseWheelMove (event (point, 0), 2.0f);
    const double q = value (0, Id::q), slope = value (0, Id::slope);
    EXPECT_GT (q, 1.5);

    // These events carry no turn, only other keys. The turn of 2 made so far must not be applied
    // again to what those keys control.
    mouse.mouseWheelMove (event (point, shift), 0.0f);
    mouse.mouseWheelMove (event (point, ctrl), 0.0f);
    EXPECT_NEAR (value (0, Id::q), q, 1e-5);
    EXPECT_NEAR (value (0, Id::slope), slope, 1e-5);

    // A move of 3 pixels still counts as resting on the band and keeps the edit open; the fourth
    // pixel commits it.
    mouse.mouseMove (event (point.translated (3.0f, 0.0f), 0));
    EXPECT_EQ (openGestures, 2);
    mouse.mouseMove (event (point.translated (4.0f, 0.0f), 0));
    EXPECT_EQ (openGestures, 0);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (PanelMouseTest, AClickRightAfterTheWheelIsAnUndoStepOfItsOwn)
{
    given (1000, -3);
    mouse.mouseWheelMove (event (pixelOf (1000, -3), 0), 2.0f);
    // The wheel's edit is still open here and has to be committed before the toggle, so that undo
    // takes back the toggle alone and Q keeps its new value.
    click (pixelOf (1000, -3), 0, 2);
    ASSERT_FALSE (isEnabled (0));

    controller.finishEdit();
    processor.undo();
    EXPECT_TRUE (isEnabled (0));
    EXPECT_GT (value (0, Id::q), 1.5);
}

TEST_F (PanelMouseTest, CtrlRightClickRemovesThatBandAlone)
{
    model.setBandsSelected ({ given (100, 6), given (1000, 6) }, true);
    button = juce::ModifierKeys::rightButtonModifier;
    // With the left button, ctrl would take the band out of the selection. With the right one it
    // removes the band under the mouse, and the other selected band stays.
    click (pixelOf (100, 6), ctrl);

    EXPECT_THAT (model.usedBands(), ElementsAre (1));
    EXPECT_THAT (model.selectedBands(), ElementsAre (1));
}
