/*
 * Types into and sets two kinds of label, then checks which text or number they accept, what they
 * report and what they draw. The editing cases share one path: a double click opens the editor,
 * keys go to it, and a key or a click elsewhere closes it, with the message loop run in between.
 * Callbacks are logged as a trace of brackets and "v", as gestures.
 */
#include "gui/Widgets.h"
#include "gui/labels/DragEditNumericalLabel.h"
#include "gui/labels/FreeTypeLabel.h"

using namespace agui;
using namespace test;

namespace
{
// Typing has to wait for the editor, or the keys would arrive before anything takes them. The
// return type must be void, because a failed ASSERT_TRUE leaves the function with a bare return.
template <typename Label>
void openEditorAndType (Label& label, const juce::String& text)
{
    mouse::doubleClick (centreOf (label));
    ASSERT_TRUE (pumpUntil ([&] { return label.isEditing(); }));
    keyboard::type (text);
}

template <typename Label>
bool stopsEditing (Label& label)
{
    return pumpUntil ([&] { return !label.isEditing(); });
}
} // namespace

TEST (Label, OnlyReturnCommitsATypedNumber)
{
    FreeTypeLabel label;
    label.setEditable (true);
    label.setValue (3.0, false);
    GestureLog<double> gestures (label);
    const Stage stage (label, 80, 20);

    openEditorAndType (label, "7");
    mouse::click (stage.emptySpot());
    ASSERT_TRUE (stopsEditing (label));

    openEditorAndType (label, "8");
    keyboard::press ("Escape");
    ASSERT_TRUE (stopsEditing (label));
    EXPECT_EQ (label.getValue(), 3.0);

    // JUCE counts clicks on when they are close in time and place, so a click elsewhere keeps the
    // next double click apart from the last one on the same spot.
    mouse::click (stage.emptySpot());
    openEditorAndType (label, "-1x2.5");
    keyboard::press ("Return");
    ASSERT_TRUE (stopsEditing (label));

    // The typed "-1x2.5" has lost its x and become -12.5 already. Setting the same number again,
    // even with notification, therefore adds nothing to the trace, and the 7 and the 8 have left
    // nothing there either.
    label.setValue (-12.5, true);
    EXPECT_EQ (label.getText(), "-12.5");
    EXPECT_EQ (gestures.trace, "(v)");
    EXPECT_EQ (gestures.last, -12.5);
}

TEST (Label, TypedTextIsFilteredAndItsListenerMayDestroyTheLabel)
{
    auto label = std::make_unique<FreeTypeLabel>();
    juce::String received;
    label->setEditMode (FreeTypeLabel::EditMode::text);
    label->editorTextFilter = [] (const juce::String& typed) { return typed.toUpperCase(); };
    label->onTextChanged = [&] (const juce::String& text)
    {
        // The text is copied before reset(), after which neither the label nor this function's
        // captures may be used.
        received = text;
        label.reset();
    };

    const Stage stage (*label, 80, 20);
    label->showEditor();
    keyboard::type ("lead");
    keyboard::press ("Return");
    ASSERT_TRUE (pumpUntil ([&] { return label == nullptr; }));
    EXPECT_EQ (received, "LEAD");
}

TEST (Label, TheTooltipShowsTextThatDoesNotFit)
{
    FreeTypeLabel label;
    label.setSize (50, 20);
    label.setTooltipWhenTruncated (true);
    label.setText ("A long name");
    EXPECT_EQ (label.getTooltip(), "A long name");

    // The text is measured in logical pixels on a dense screen too.
    snapshot (label, 2.0f);
    label.setText ("Name");
    EXPECT_EQ (label.getTooltip(), "");
}

TEST (DragEditLabel, ATypedValueIsClampedAndSentAsOneGesture)
{
    DragEditNumericalLabel label;
    label.resetOnDoubleClick = false;
    label.setEditable (true, { 80, 20 });
    const Stage stage (label, 80, 20);
    GestureLog<float> gestures;

    openEditorAndType (label, "1.5");
    // Attached when the editor is open, so that the double click leaves nothing in the trace. The
    // wheel notch over the open editor must not send a gesture either, and 1.5 is cut to the
    // maximum of 1.
    gestures.attachTo (label);
    mouse::wheel (1);
    keyboard::press ("Return");

    ASSERT_TRUE (stopsEditing (label));
    EXPECT_EQ (gestures.trace, "(v)");
    EXPECT_EQ (gestures.last, 1.0f);
    EXPECT_EQ (label.getValue(), 1.0f);
}

TEST (DragEditLabel, AReportedValueThatDestroysALabelStillEndsItsGesture)
{
    std::string trace;
    // Generic because the two labels differ in type and in the type of value they report. The
    // closing bracket has to arrive although owner.reset() destroys the label in the middle of its
    // own gesture.
    const auto destroyOnChange = [&trace] (auto& label, auto& owner)
    {
        label.onGestureBegin = [&trace] { trace += '('; };
        label.onGestureEnd = [&trace] { trace += ')'; };
        label.onValueChange = [&] (auto)
        {
            trace += 'v';
            owner.reset();
        };
    };

    auto text = std::make_unique<FreeTypeLabel>();
    destroyOnChange (*text, text);
    text->setValue (3.0, true);
    EXPECT_EQ (trace, "(v)");

    auto field = std::make_unique<DragEditNumericalLabel>();
    field->setEditable (true, { 80, 20 });
    const Stage stage (*field, 80, 20);
    openEditorAndType (*field, "0.5");
    destroyOnChange (*field, field);
    keyboard::press ("Return");
    EXPECT_TRUE (pumpUntil ([&] { return field == nullptr; }));
    EXPECT_EQ (trace, "(v)(v)");
}

TEST (DragEditLabel, TheBarGrowsFromItsEndOrItsMiddle)
{
    struct Case
    {
        bool vertical, bipolar;
        float value;
        juce::Rectangle<int> filled;
    };

    // A vertical bar grows from the bottom, so 0.25 fills the rows from 75 to 100. A bipolar one
    // grows from the middle: 0.25 fills the rows from 50 to 75, and 0.75 those from 25 to 50.
    for (const auto& c : { Case { true, false, 0.25f, { 0, 75, 100, 25 } },
                           { true, true, 0.25f, { 0, 50, 100, 25 } },
                           { true, true, 0.75f, { 0, 25, 100, 25 } },
                           { false, false, 0.25f, { 0, 0, 25, 100 } },
                           { false, true, 0.25f, { 25, 0, 25, 100 } } })
    {
        DragEditNumericalLabel label;
        label.setSize (100, 100);
        label.setStyle ({ 100, 100 }, c.vertical, {}, juce::Colours::red, c.bipolar);
        label.setValue (c.value);
        EXPECT_EQ (inkBounds (snapshot (label)), c.filled);
    }
}
