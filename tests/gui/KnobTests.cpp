/*
 * Drives a RingKnob with simulated mouse and key input and checks its value, its painted pixels
 * and the order of its callbacks. GestureLog turns the callbacks into a string, "(" for a begin,
 * "v" for a value and ")" for an end, so that a whole interaction is compared at once. Stage puts
 * the knob on the screen, and pumpUntil() runs the message loop for effects that arrive later. The
 * painting cases render through snapshot() without input, and WheelStepper is called directly with
 * given times.
 */
#include "gui/Widgets.h"
#include "gui/values/RingKnob.h"
#include "gui/values/WheelStepper.h"

using namespace agui;
using namespace test;
namespace Colours = juce::Colours;

namespace
{
/** The screen is 1080 pixels high, and a drag across it moves a knob by 7. */
constexpr float perPixel = 7.0f / 1080.0f;

// gestures is declared before knob and so outlives it: a knob destroyed in mid-drag can still
// write its closing bracket into the trace. stage comes last because it takes the finished knob.
struct Knob : testing::Test
{
    Knob() { gestures.attachTo (*knob); }

    void dragUp (int pixels, int numSteps = 4) const { mouse::drag (centreOf (*knob), { 0, -pixels }, numSteps); }

    void pressAndMoveUp (int pixels) const
    {
        mouse::moveTo (centreOf (*knob));
        mouse::press();
        mouse::moveTo (centreOf (*knob).translated (0, -pixels));
    }

    GestureLog<float> gestures;
    std::unique_ptr<RingKnob> knob = std::make_unique<RingKnob> (Colours::red, RingKnob::Style::ring);
    Stage stage { *knob, 60, 60 };
};

// Weighs a pixel by its alpha times red minus green, so opaque red counts 1 while white, grey and
// clear pixels count 0. The default part is the whole of a knob of 100 by 100.
double redArea (RingKnob& knob, juce::Rectangle<int> part = { 100, 100 })
{
    return coverage (snapshot (knob).getClippedImage (part),
                     [] (juce::Colour c) { return c.getFloatAlpha() * (c.getFloatRed() - c.getFloatGreen()); });
}
} // namespace

TEST_F (Knob, ADragIsOneGestureScaledToTheScreen)
{
    dragUp (100);
    EXPECT_NEAR (gestures.last, 0.648f, 0.001f);

    // The expected change of 0.0324 is a twentieth of 0.648: with ctrl held, 100 pixels count as
    // 5.
    const keyboard::ScopedKey fine ("ctrl");
    dragUp (-100);
    EXPECT_NEAR (gestures.last, 0.648f - 0.0324f, 0.001f);
    EXPECT_EQ (gestures.trace, "(v)(v)");
}

TEST_F (Knob, AWheelGestureEndsByItself)
{
    mouse::moveTo (centreOf (*knob));
    mouse::wheel (1);
    ASSERT_TRUE (pumpUntil ([&] { return gestures.trace == "(v)"; }));
    EXPECT_NEAR (gestures.last, 0.0586f, 0.0001f);
}

TEST_F (Knob, OvershootIsRememberedUnlessDiscarded)
{
    // The pointer goes 80 pixels up from a full knob and comes back 50. With the overshoot
    // discarded, the way back counts at once: 1 - 50 * 7 / 1080 = 0.676. With it remembered, the
    // pointer is still 30 pixels above the start, so the value stays at 1.
    for (const bool discard : { false, true })
    {
        knob->discardOvershoot = discard;
        knob->setValue (1.0f);
        pressAndMoveUp (80);
        mouse::moveTo (centreOf (*knob).translated (0, -30));
        mouse::release();
        EXPECT_NEAR (knob->getValue(), discard ? 1.0f - 50 * perPixel : 1.0f, 0.001f);
    }
}

TEST_F (Knob, ItWrapsAroundWhenAsked)
{
    knob->wrapAround = true;
    dragUp (-50);
    EXPECT_NEAR (knob->getValue(), 1.0f - 50 * perPixel, 0.001f);
}

TEST_F (Knob, TheModelCannotMoveItDuringADrag)
{
    knob->requestValue = [] { return 0.9f; };
    pressAndMoveUp (10);
    knob->refreshFromRequest();
    EXPECT_NEAR (knob->getValue(), 10 * perPixel, 0.001f);

    mouse::release();
    knob->refreshFromRequest();
    knob->setValue (std::nanf (""));
    EXPECT_EQ (knob->getValue(), 0.9f);
}

TEST_F (Knob, DisablingOrDestroyingItEndsTheGesture)
{
    knob->hideCursorWhileDragging = true;
    pressAndMoveUp (10);
    EXPECT_TRUE (knob->getMouseCursor() == juce::MouseCursor::NoCursor);

    knob->setEnabled (false);
    EXPECT_EQ (gestures.trace, "(v)");
    EXPECT_FALSE (knob->getMouseCursor() == juce::MouseCursor::NoCursor);
    mouse::release();

    knob->setEnabled (true);
    pressAndMoveUp (10);
    knob.reset();
    mouse::release();
    EXPECT_EQ (gestures.trace, "(v)(v)");
}

TEST_F (Knob, ADoubleClickOrAModifierClickResetsIt)
{
    knob->requestDefault = [] { return 0.25f; };
    mouse::doubleClick (centreOf (*knob));
    // Each of the two clicks opens and closes a gesture without a value, and the reset follows as
    // a third.
    ASSERT_TRUE (pumpUntil ([&] { return gestures.trace == "()()(v)"; })) << gestures.trace;
    EXPECT_EQ (knob->getValue(), 0.25f);

    knob->setValue (1.0f);
    knob->resetModifiers = juce::ModifierKeys::shiftModifier;
    const keyboard::ScopedKey reset ("shift");
    // The 50 pixels must not count after the reset: added to 0.25 they would give 0.574.
    dragUp (50);
    EXPECT_EQ (gestures.trace, "()()(v)(v)");
    EXPECT_EQ (knob->getValue(), 0.25f);
}

TEST_F (Knob, AQuickClickAfterAShortDragKeepsWhatTheDragDidButADoubleClickResets)
{
    knob->requestDefault = [] { return 0.25f; };
    pressAndMoveUp (5);
    mouse::release();
    // This click follows the first press closely and lands 5 pixels from it, so it could pass for
    // the second half of a double click. The 500 ms give a wrong reset time to show.
    mouse::click (centreOf (*knob).translated (0, -5));
    pumpFor (std::chrono::milliseconds (500));

    EXPECT_EQ (gestures.trace, "(v)()");
    EXPECT_NEAR (knob->getValue(), 5.0f * perPixel, 0.0001f);

    mouse::doubleClick (centreOf (*knob).translated (0, -5));
    EXPECT_TRUE (pumpUntil ([&] { return knob->getValue() == 0.25f; }));
}

TEST_F (Knob, AHiddenPointerDragsOnPastTheScreenEdgeAndComesBack)
{
    knob->hideCursorWhileDragging = knob->restorePointerOnRelease = true;
    knob->maximum = 100.0f;
    const auto start = centreOf (*knob);

    pressAndMoveUp (start.y);
    // The pointer has reached the top row, and the knob must put it back before the drag can go
    // on. The next 100 pixels add to the way already made, hence start.y + 100 below; the maximum
    // of 100 keeps that sum from being cut off.
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getMousePosition() == start; }));
    mouse::moveTo (start.translated (0, -100));
    mouse::release();

    EXPECT_NEAR (knob->getValue(), float (start.y + 100) * perPixel, 0.001f);
    EXPECT_EQ (juce::Desktop::getMousePosition(), start);
}

TEST_F (Knob, SnapValuesAreStepsOfTheWheelAndOfADrag)
{
    knob->setWheelGestureEndDelay (false);
    knob->setSnapValues ({ 0.0f, 0.5f, 1.0f }, 1, 1.0f);
    mouse::moveTo (centreOf (*knob));
    mouse::wheel (3);
    ASSERT_TRUE (pumpUntil ([&] { return gestures.last == 1.0f; }));
    EXPECT_EQ (gestures.trace, "(v)(v)");

    // Three entries are 55 pixels apart, and a flick counts half.
    dragUp (-120, 1);
    // 120 pixels in one move count as 60, which covers one gap of 55 and takes 1.0 to 0.5. Counted
    // in full they would cover two gaps and end at 0.
    EXPECT_EQ (gestures.last, 0.5f);

    knob->setValue (0.2f);
    EXPECT_EQ (knob->getValue(), 0.0f);
    knob->wrapAround = true;
    mouse::moveTo (centreOf (*knob));
    mouse::wheel (-1);
    EXPECT_TRUE (pumpUntil ([&] { return gestures.last == 1.0f; }));
}

TEST_F (Knob, ANewSnapListPutsTheValueOnTheEntryThatTheNextStepStartsFrom)
{
    knob->setWheelGestureEndDelay (false);
    knob->setSnapValues ({ 0.0f, 0.5f, 1.0f }, 0, 1.0f);
    knob->setValue (0.5f);
    // The value was entry 1 of the old list and becomes entry 1 of the new one, 1.0, although 0.5
    // is still there: the position is kept, not the value.
    knob->setSnapValues ({ 0.5f, 1.0f, 0.0f }, 0, 1.0f);
    EXPECT_EQ (knob->getValue(), 1.0f);

    // The value 0 at the last of four entries, which a list of three does not have.
    knob->setSnapValues ({ 1.0f, 0.75f, 0.5f, 0.0f }, 0, 1.0f);
    knob->setValue (0.0f);
    knob->setSnapValues ({ 0.0f, 0.5f, 1.0f }, 0, 1.0f);
    mouse::moveTo (centreOf (*knob));
    // Counted from the first entry, 0.0, the notch down has nowhere to go and the notch up gives
    // 0.5, which makes a single gesture.
    mouse::wheel (-1);
    mouse::wheel (1);
    EXPECT_TRUE (pumpUntil ([&] { return gestures.last == 0.5f; }));
    EXPECT_EQ (gestures.trace, "(v)");
}

TEST_F (Knob, VeryLongAndVeryShortSnapListsStillWork)
{
    knob->setSnapValues ({ 0.5f }, 0, 1.0f);
    dragUp (140, 1);
    EXPECT_EQ (gestures.trace, "");

    juce::Array<float> values;

    // Multiples of 1/128 are exact in a float, so the result can be compared with EXPECT_EQ. In a
    // list this long one pixel is one entry.
    for (int i = 0; i < 122; ++i)
        values.add (float (i) / 128.0f);

    knob->setSnapValues (values, 0, 1.0f);
    dragUp (8);
    EXPECT_EQ (gestures.last, values[8]);
}

TEST (KnobLifetime, AChangeThatDestroysTheKnobEndsItsGestureOnce)
{
    const struct
    {
        std::function<void (juce::Point<int>)> act;
        std::string trace;
    } cases[] = {
        { [] (juce::Point<int> centre) {
             mouse::drag (centre, { 0, -20 });
         },
          "(v)" },
        {
            [] (juce::Point<int> centre)
            {
                mouse::moveTo (centre);
                mouse::wheel (1);
            },
            "(v)",
        },
        { [] (juce::Point<int> centre) { mouse::doubleClick (centre); }, "()()(v)" },
    };

    for (const auto& [act, trace] : cases)
    {
        auto knob = std::make_unique<RingKnob> (Colours::red, RingKnob::Style::ring);
        knob->requestDefault = [] { return 0.25f; };
        GestureLog<float> gestures (*knob);
        // Takes the place of the log's value handler, while its bracket handlers stay. reset() is
        // the last statement because the knob holds this function and its captures.
        knob->onValueChange = [&] (float)
        {
            gestures.trace += 'v';
            knob.reset();
        };

        const Stage stage (*knob, 60, 60);
        act (centreOf (*knob));
        EXPECT_TRUE (pumpUntil ([&] { return knob == nullptr; }));
        EXPECT_EQ (gestures.trace, trace);
    }
}

TEST (KnobPainting, TheArcCoversItsShareOfTheBand)
{
    // 280 of the 360 degrees of a ring between the radii 46.5 and 50, about 825 pixels.
    const auto band = 280.0 / 360.0 * juce::MathConstants<double>::pi * (50.0 * 50.0 - 46.5 * 46.5);
    RingKnob knob (Colours::red, RingKnob::Style::ring);
    knob.setSize (100, 100);

    // The face is round, so only its smoothed edge reaches the band.
    knob.setValue (1.0f);
    EXPECT_GT (redArea (knob), 0.95 * band);
    knob.setBackgroundTag (nullptr);

    for (const float value : { 0.25f, 0.5f, 1.0f })
    {
        knob.setValue (value);
        EXPECT_NEAR (redArea (knob), value * band, 0.03 * value * band);
    }

    knob.setReversed (true);
    EXPECT_NEAR (redArea (knob), 0.0, 1.0);
}

TEST (KnobPainting, EveryStyleDrawsABipolarArcFromTheTop)
{
    for (int style = 0; style <= int (RingKnob::Style::plain); ++style)
    {
        RingKnob knob (Colours::red, RingKnob::Style (style), true);
        knob.setSize (100, 100);
        knob.setValue (0.25f);
        // The arc runs from 0.5 at the top to 0.25, a quarter of the band to the left. The right
        // part starts at 52 to leave room for the soft end of the arc.
        EXPECT_GT (redArea (knob, { 50, 50 }), 150.0) << style;
        EXPECT_LT (redArea (knob, { 52, 0, 48, 100 }), 5.0) << style;
    }
}

TEST (WheelStepper, TheFirstNotchOfABurstStepsAndTheRestAddUp)
{
    struct Event
    {
        int timeMs;
        float delta;
        int steps;
    };

    WheelStepper stepper { .reversed = true };

    // The stepper keeps its state between events, so their order counts. The first, 0.04, steps at
    // once although 0.2 at 1050 does not. That 0.2 and the next make 0.4 and one step; after the
    // turn, -0.2 and -0.3 make -0.5 and two steps back, as many as 0.5 gives at 1301.
    for (const auto [timeMs, delta, steps] : { Event { 1000, 0.04f, 1 },
                                               { 1050, 0.2f, 0 },
                                               { 1100, 0.2f, 1 },
                                               { 1150, -0.2f, 0 },
                                               { 1200, -0.3f, -2 },
                                               { 1210, 0.0f, 0 },
                                               { 1301, 0.5f, 2 } })
        EXPECT_EQ (stepper.takeSteps (delta, timeMs), steps) << timeMs;

    EXPECT_EQ (WheelStepper().takeSteps (0.1f), -1);
}
