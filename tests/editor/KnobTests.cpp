/*
 * Turns, resets and types into the knobs of a loaded slot, and checks what the host and the undo
 * history make of it. Real mouse input goes to the pan knob at (725, 102), and the results are
 * read from the processor, the recorded gestures and the count returned by `undoAll`. That count
 * covers the whole test, so the tests clear or add up their edits with care. `startDraggingPan`
 * leaves the button held, and the test has to release it.
 */
#include "editor/SlotTest.h"
#include "editor/controls/KnobWithLabel.h"
#include "editor/slots/ListPanelItem.h"

namespace test
{
class LabelledKnob : public SlotTest
{
protected:
    static constexpr int pan = cabParamIndex (0, SlotParam::pan), lowPass = cabParamIndex (0, SlotParam::lowPass);

    LabelledKnob() { loadSlots (1); }

    // Looks the knob up at each call by its parameter's name, so it also finds the one in a
    // reopened editor. References from before the reopening are dead.
    KnobWithLabel& control (int hostIndex) const
    {
        const auto& name = processor.getParam (hostIndex)->getName();
        return *find (find<ListPanelItem> (*editor), name).findParentComponentOfClass<KnobWithLabel>();
    }

    double normalised (int hostIndex) const { return processor.getParam (hostIndex)->getNormalised(); }

    /** A drag over the screen's height would turn a knob seven times through its range. */
    static double turnFor (int pixels)
    {
        // On a screen 1080 pixels high, 50 pixels give 350 / 1080, or about 0.32. Starting at 0.5,
        // such a drag stays below the knob's end only if the screen is higher than 700 pixels.
        return 7.0 * pixels / juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getHeight();
    }

    void startDraggingPan (int pixels) const
    {
        mouse::moveTo (at (725, 102));
        mouse::press();
        mouse::moveTo (at (725, 102 - pixels));
    }
};

TEST (KnobLayout, TheLabelLiesOnEachSide)
{
    using enum KnobWithLabel::Placement;
    using Point = juce::Point<int>;

    // For a 35 pixel knob, a 60 by 20 label and a gap of 5. Beside the knob the width is 60 + 5 +
    // 35 = 100, and the label sits (35 - 20) / 2 = 7 down. Stacked, the height is 20 + 5 + 35 =
    // 60, and the knob sits (60 - 35) / 2 = 12 in.
    for (const auto& [placement, size, knobAt, labelAt] :
         { std::tuple (left, Point (100, 35), Point (65, 0), Point (0, 7)),
           { right, { 100, 35 }, { 0, 0 }, { 40, 7 } },
           { above, { 60, 60 }, { 12, 25 }, { 0, 0 } },
           { below, { 60, 60 }, { 12, 0 }, { 0, 40 } } })
    {
        KnobWithLabel knob (KnobWithLabel::LabelMode::always);
        knob.layout (35, 60, 20, 5, placement, false);

        EXPECT_EQ (knob.getBounds().getBottomRight(), size);
        EXPECT_EQ (knob.getKnob().getPosition(), knobAt);
        EXPECT_EQ (knob.getValueLabel()->getPosition(), labelAt);
    }
}

TEST_F (LabelledKnob, ADragIsOneGestureAndOneUndoStepAndShowsItsValueMeanwhile)
{
    auto& label = *control (pan).getValueLabel();
    EXPECT_FALSE (label.isVisible());

    startDraggingPan (50);
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), processor.getParameters()[pan]->getCurrentValueAsText());
    screenshot ("slots-knob-dragged");
    mouse::release();

    EXPECT_FALSE (label.isVisible());
    EXPECT_NEAR (normalised (pan), 0.5 + turnFor (50), 0.01);
    EXPECT_EQ (gestures.begun, (std::map<int, int> { { pan, 1 } }));
    EXPECT_EQ (gestures.ended, gestures.begun);
    EXPECT_EQ (undoAll(), 1);
    EXPECT_FLOAT_EQ (control (pan).getKnob().getValue(), 0.5f);
}

TEST_F (LabelledKnob, TheEndOfAWheelTurnLeavesAnotherKnobsDragAlone)
{
    // The turn is sent directly, so that its time cannot run out before the drag begins.
    auto& other = control (lowPass).getKnob();
    other.onGestureBegin();
    other.onValueChange (0.5f);

    startDraggingPan (20);
    other.onGestureEnd();
    // The knob is now 50 pixels above the press. The expected value counts all of them, so the
    // other knob's end must not have cut the drag short.
    mouse::moveTo (at (725, 52));
    mouse::release();

    EXPECT_NEAR (normalised (pan), 0.5 + turnFor (50), 0.01);
    EXPECT_EQ (gestures.ended, (std::map<int, int> { { pan, 1 }, { lowPass, 1 } }));
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (LabelledKnob, ClosingTheEditorEndsTheDragAndTheNextEditorFollowsAutomation)
{
    startDraggingPan (30);
    // The editor goes while the button is still down. The gesture has to end here, and the late
    // release must not end it again.
    closeEditor();
    mouse::release();
    EXPECT_EQ (gestures.ended, (std::map<int, int> { { pan, 1 } }));

    openEditor();
    automate (pan, 0.125f);
    // 0.125 is exact in binary, so comparing with == is sound.
    EXPECT_TRUE (pumpUntil ([&] { return control (pan).getKnob().getValue() == 0.125f; }));

    // The next press begins a drag of its own, and is not taken for more of the one that closing cut short.
    startDraggingPan (30);
    mouse::release();
    EXPECT_EQ (gestures.begun, (std::map<int, int> { { pan, 2 } }));
    EXPECT_NEAR (normalised (pan), 0.125 + turnFor (30), 0.01);
    // The two drags make the two steps, and the automation adds none.
    EXPECT_EQ (undoAll(), 2);
}

TEST_F (LabelledKnob, AResetIsOneUndoStepAndAPlainClickIsNone)
{
    const auto resetsAsOneStep = [&] (const std::function<void()>& reset)
    {
        // Setting the value is an edit itself, so it is forgotten before the reset is counted. The
        // pause keeps the earlier clicks from joining the next one.
        controller.setParamFloat (pan, 0.8);
        forgetEdits();
        letDoubleClickLapse();
        reset();
        // The value is read first, because undoing brings 0.8 back.
        return normalised (pan) == 0.5 && undoAll() == 1;
    };

    EXPECT_TRUE (resetsAsOneStep ([&] { mouse::doubleClick (at (725, 102)); }));

    EXPECT_TRUE (resetsAsOneStep (
        [&]
        {
            const keyboard::ScopedKey held ("ctrl");
            mouse::click (at (725, 102));
        }));

    letDoubleClickLapse();
    mouse::click (at (725, 102));
    // The undo inside the last check left something to redo. A new edit would have discarded it,
    // so its presence shows that the click made none.
    EXPECT_TRUE (processor.canRedo());
}

TEST_F (LabelledKnob, AValueIsTypedAfterEditInTheMenuOrADoubleClickIfSoSet)
{
    auto& menu = openMenu (centreOf (control (lowPass).getKnob()));
    EXPECT_TRUE (gestures.begun.empty());
    choose (menu, 1);
    screenshot ("slots-knob-typing");
    keyboard::type ("4.5k");
    keyboard::press ("Return");

    EXPECT_NEAR (processor.getParam (lowPass)->getValue(), 4500.0, 0.01);
    EXPECT_FALSE (control (lowPass).getValueLabel()->isVisible());
    EXPECT_EQ (gestures.ended, (std::map<int, int> { { lowPass, 1 } }));

    processor.getSettings().changeInt (MvlSettings::knobDoubleClickAction, unst::doubleClickOpensInput, true);
    mouse::doubleClick (centreOf (control (lowPass).getKnob()));
    // Still 4500 after the double click, so it opened the input and did not reset the knob.
    EXPECT_NEAR (processor.getParam (lowPass)->getValue(), 4500.0, 0.01);
    keyboard::type ("Off");
    keyboard::press ("Return");

    // "Off" lies at the top of the low pass's range.
    EXPECT_GT (normalised (lowPass), 0.95);
    EXPECT_EQ (undoAll(), 2);
}
} // namespace test
