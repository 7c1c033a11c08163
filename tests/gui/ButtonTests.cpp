/*
 * Drives buttons with simulated mouse and keyboard input and checks their clicks, states, reports
 * and painted pixels. A Stage shows the widget under test, and since input arrives through the
 * message loop, the tests pump that loop until an expected state appears before they go on.
 * Several tests disable or destroy a button in the middle of a press or a report, to pin down what
 * may still happen afterwards.
 */
#include "gui/Widgets.h"
#include "gui/buttons/ITagButton.h"
#include "gui/buttons/SwitchButtonGroup.h"
#include "gui/buttons/TextSwitchButton.h"
#include "gui/layers/ColorITag.h"

using namespace agui;
using namespace test;
namespace Colours = juce::Colours;

namespace
{
// Registers itself when built and stays registered, so it has to live as long as the button can
// still report clicks.
struct ClickListener : Button_V2::Listener
{
    ClickListener (Button_V2& button, std::function<void()> action) : onClicked (std::move (action))
    {
        button.addListener (this);
    }
    void buttonClicked (Button_V2&) override { onClicked(); }
    std::function<void()> onClicked;
};

struct SelectionListener : SwitchButtonGroup::Listener
{
    void selectionChanged (int index) override { indices.push_back (index); }
    std::vector<int> indices;
};
} // namespace

// Covers a release outside the button, both trigger modes and the disabled button.
TEST (Buttons, AClickIsAPressAndAReleaseOnTheButtonOrThePressAlone)
{
    ITagButton button ("OK");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    const Stage stage (button, 60, 24);

    // Pressed at x = 30 and released at 130, well outside the 60 wide button, so it doesn't count.
    mouse::drag (centreOf (button), { 100, 0 });
    EXPECT_EQ (clicks, 0);

    for (const bool onPress : { false, true })
    {
        clicks = 0;
        button.setTriggeredOnMouseDown (onPress);
        mouse::moveTo (centreOf (button));
        mouse::press();
        // When triggered on press, the click is counted here already, and the release below must
        // not add a second one.
        EXPECT_EQ (clicks, onPress ? 1 : 0);
        mouse::release();
        EXPECT_EQ (clicks, 1);
    }

    button.setEnabled (false);
    mouse::click (button);
    // Still the one click from the last pass of the loop.
    EXPECT_EQ (clicks, 1);
}

TEST (Buttons, DisablingOneMidPressCancelsTheClickAndReEnablingShowsWhereThePointerIs)
{
    ITagButton button ("Room");
    TextSwitchButton toggle ("Link");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    toggle.onClick = [&] { ++clicks; };

    // Both kinds of button go through the same steps and share the counter, so a click from either
    // would show.
    for (auto* widget : std::initializer_list<juce::Component*> { &button, &toggle })
    {
        const Stage stage (*widget, 60, 24);
        mouse::moveTo (centreOf (*widget));
        mouse::press();
        // The press must have arrived before the button is disabled; otherwise there would be no
        // press to cancel.
        ASSERT_TRUE (pumpUntil ([&] { return widget->isMouseButtonDown(); }));
        widget->setEnabled (false);
        mouse::release();
        // The release should cause nothing, so there is no state to wait for, just a fixed time in
        // which a wrong click could come.
        pumpFor (std::chrono::milliseconds (50));
        widget->setEnabled (true);
    }

    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (toggle.getToggleState());

    const Stage stage (button, 60, 24);
    mouse::moveTo (centreOf (button));
    mouse::press();
    ASSERT_TRUE (pumpUntil ([&] { return button.getButtonState() == MouseState::down; }));
    button.setEnabled (false);
    // While disabled, the button itself reports normal and its background carries the disabled
    // look.
    EXPECT_EQ (button.getButtonState(), MouseState::normal);
    EXPECT_EQ (button.getBackground()->getMouseState(), MouseState::disabled);
    mouse::release();
    ASSERT_TRUE (pumpUntil ([&] { return !button.isMouseButtonDown(); }));
    button.setEnabled (true);
    // The pointer hasn't moved since the press, so the state has to come from where it is now,
    // without a new mouse event.
    EXPECT_EQ (button.getButtonState(), MouseState::over);
    EXPECT_EQ (button.getBackground()->getMouseState(), MouseState::over);
    EXPECT_EQ (clicks, 0);
}

TEST (Buttons, ReturnClicksAndShowsThePressedLookForAMoment)
{
    ITagButton button ("OK");
    std::optional<MouseState> stateAtClick;
    // Recorded inside the callback, since the pressed look is gone again soon after the click.
    button.onClick = [&] { stateAtClick = button.getButtonState(); };
    const Stage stage (button, 60, 24);

    // Without the focus the key press wouldn't reach the button.
    button.grabKeyboardFocus();
    keyboard::press ("Return");
    ASSERT_TRUE (pumpUntil ([&] { return stateAtClick.has_value(); }));
    EXPECT_EQ (stateAtClick, MouseState::down);
    EXPECT_TRUE (pumpUntil ([&] { return !button.isOverOrDown(); }));

    // A disabled button leaves the key to whatever holds it, such as a dialog.
    const juce::KeyPress returnKey (juce::KeyPress::returnKey);
    // Called directly, because what matters here is the returned value, which tells whether the
    // button used the key.
    EXPECT_TRUE (button.keyPressed (returnKey));
    button.setEnabled (false);
    EXPECT_FALSE (button.keyPressed (returnKey));
}

TEST (Buttons, TogglingReportsAClickThenAStateAndSwitchesBothLayers)
{
    ITagButton button;
    button.setSize (20, 20);
    button.setBackground (miniwl::makeRef<SwitchStateITag> (Colours::red, Colours::blue));

    const auto lamp = miniwl::makeRef<ColorITag> (Colours::lime);
    lamp->setBounds (juce::Rectangle (5, 5));
    // The lamp is the layer for on; with no layer for off, the background alone shows then.
    button.setITag (miniwl::makeRef<SwitchStateITag> (lamp, nullptr));

    Log log;
    button.onClick = [&] { log.push_back ("click"); };
    button.onStateChange = [&] { log.push_back ("state"); };

    button.setToggleState (true, juce::sendNotification);
    // The state is already on, so this call must add nothing to the log.
    button.setToggleState (true, juce::sendNotification);
    // The lamp covers just the 5 by 5 corner, so (10, 10) shows the background.
    EXPECT_EQ (snapshot (button).getPixelAt (10, 10), Colours::red);
    EXPECT_EQ (inkBounds (snapshot (button), isExactly (Colours::lime)), juce::Rectangle (5, 5));

    button.setToggleState (false, juce::dontSendNotification);
    // This point lies inside the lamp's corner, so blue proves both that the background has
    // switched and that the lamp is gone.
    EXPECT_EQ (snapshot (button).getPixelAt (2, 2), Colours::blue);
    // One entry of each kind, in this order: the repeated call and the silent one left no trace.
    EXPECT_EQ (log, (Log { "click", "state" }));
}

TEST (Buttons, AListenerThatDestroysTheButtonEndsTheNotification)
{
    auto button = std::make_unique<ITagButton>();
    button->setClickingTogglesState (true);
    button->onClick = [] { FAIL(); };
    // The listener added last is told first. It destroys the button, so neither the older listener
    // nor onClick may be reached; both would fail the test.
    const ClickListener older (*button, [] { FAIL(); }), newer (*button, [&] { button.reset(); });

    const Stage stage (*button, 60, 24);
    mouse::click (*button);
    EXPECT_EQ (button, nullptr);
}

TEST (Buttons, AScreenReaderCanReadAndToggleThem)
{
    ITagButton button ("Room");
    button.setToggleable (true);
    // The handler is made by hand, so the test needs neither a window nor a running screen reader.
    const auto handler = button.createAccessibilityHandler();

    ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_EQ (handler->getTitle(), "Room");
    EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "On");
    EXPECT_TRUE (handler->getCurrentState().isChecked());
}

TEST (SwitchButtons, ALeftClickTogglesInOneGesture)
{
    TextSwitchButton button;
    button.setStateColours (Colours::red, Colours::red, Colours::blue, Colours::blue);
    button.setLeftButtonOnly (true);
    GestureLog<bool> gestures (button);
    int changes = 0;
    button.onSwitchChange = [&] { ++changes; };
    const Stage stage (button, 60, 24);

    // Must be ignored, as the button takes the left one only; if it counted, the next click would
    // switch back off.
    mouse::click (button, mouse::Button::right);
    mouse::click (button);
    EXPECT_TRUE (gestures.last);
    EXPECT_EQ (snapshot (button).getPixelAt (10, 10), Colours::red);

    // Changes the state without a gesture. That is why the trace still holds one gesture while the
    // changes have risen to 2.
    button.setToggleState (false, false);
    EXPECT_EQ (gestures.trace, "(v)");
    EXPECT_EQ (changes, 2);
}

TEST (SwitchButtons, ASwitchDestroyedByItsReportStillEndsItsGesture)
{
    auto button = std::make_unique<TextSwitchButton>();
    GestureLog<bool> gestures (*button);
    button->onValueChange = [&] (bool)
    {
        gestures.trace += 'v';
        // Comes last because it destroys the button that holds this callback. The v is logged
        // before it, so the closing bracket in the trace can only come after the button is gone.
        button.reset();
    };

    button->setToggleState (true, true);
    EXPECT_EQ (gestures.trace, "(v)");
}

TEST (SwitchButtons, AGroupKeepsExactlyOneOn)
{
    TextSwitchButton first, second;
    SelectionListener listener;
    SwitchButtonGroup group;
    group.addButton (&first);
    group.addButton (&second);
    group.addListener (&listener);
    // The group has switched on the first button it was given, without any click.
    EXPECT_TRUE (first.getToggleState());

    const Stage stage (second, 60, 24);
    second.setStateColours (Colours::red, Colours::lime, Colours::lime, Colours::blue, Colours::blue, Colours::blue);
    mouse::click (second);
    // A second click on the chosen button must leave it on, where a button outside a group would
    // switch off.
    mouse::click (second);
    EXPECT_TRUE (second.getToggleState());
    EXPECT_FALSE (first.getToggleState());

    // The chosen one of a group looks chosen, not pointed at.
    ASSERT_TRUE (second.isMouseOver());
    EXPECT_EQ (snapshot (second).getPixelAt (10, 10), Colours::red);

    // There are just two buttons, so index 2 is out of range and changes nothing. The next call
    // does switch, but silently, so the listener has heard only of index 1, from the first click.
    group.select (2, true);
    group.select (0, false);
    EXPECT_TRUE (first.getToggleState());
    EXPECT_FALSE (second.getToggleState());
    EXPECT_THAT (listener.indices, testing::ElementsAre (1));
}

TEST (SwitchButtons, AGroupAndItsButtonsMayGoInAnyOrder)
{
    auto first = std::make_unique<TextSwitchButton>();
    TextSwitchButton second;
    auto group = std::make_unique<SwitchButtonGroup>();
    group->addButton (first.get());
    group->addButton (&second);

    // Destroying the chosen button leaves index 0 selected, yet doesn't switch the other button
    // on.
    first.reset();
    EXPECT_EQ (group->getSelectedIndex(), 0);
    EXPECT_FALSE (second.getToggleState());

    group.reset();
    const Stage stage (second, 60, 24);
    // With the group gone, the button toggles freely again: the first click turns it on, the
    // second off.
    mouse::click (second);
    mouse::click (second);
    EXPECT_FALSE (second.getToggleState());
}
