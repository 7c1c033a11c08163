/*
 * Presents a Button_V2 to screen readers. The actions and the value interface are chosen once, in
 * the constructor, by whether the button is toggleable, while state, title and help are read from
 * the button at each query. For that reason Button_V2 invalidates its handler when its
 * toggleability changes.
 */
#include "gui/buttons/ButtonAccessibilityHandler.h"

#include "gui/buttons/Button_V2.h"

namespace agui
{
namespace
{
juce::AccessibilityActions actionsOf (Button_V2& button)
{
    juce::AccessibilityActions actions;
    // A press goes through triggerClick(), which posts a message, so the click's callbacks run
    // after this action has returned.
    actions.addAction (juce::AccessibilityActionType::press, [&button] { button.triggerClick(); });

    // The toggle reads the state when the action runs, not when it is added. It changes the state
    // directly, without the pressed flash, and reports both a click and a state change.
    if (button.isToggleable())
        actions.addAction (juce::AccessibilityActionType::toggle,
                           [&button] { button.setToggleState (!button.getToggleState(), juce::sendNotification); });

    return actions;
}
} // namespace

// Gives the toggle state as text. It is read-only, so the setter does nothing; changes come in
// through the actions.
class ButtonAccessibilityHandler::ButtonValueInterface : public juce::AccessibilityTextValueInterface
{
public:
    explicit ButtonValueInterface (const Button_V2& source) : button (source) {}

    juce::String getCurrentValueAsString() const override { return button.getToggleState() ? "On" : "Off"; }
    bool isReadOnly() const override { return true; }
    void setValueAsString (const juce::String&) override {}

private:
    const Button_V2& button;
};

// The base class is built before the `button` member, so its arguments must use the parameter. A
// plain push button gets no value interface.
ButtonAccessibilityHandler::ButtonAccessibilityHandler (Button_V2& handledButton)
    : juce::AccessibilityHandler (handledButton, juce::AccessibilityRole::button, actionsOf (handledButton),
                                  handledButton.isToggleable()
                                      ? Interfaces (std::make_unique<ButtonValueInterface> (handledButton))
                                      : Interfaces()),
      button (handledButton)
{}

juce::AccessibleState ButtonAccessibilityHandler::getCurrentState() const
{
    // The base class's state is kept, and the checkable and checked flags are added to a copy of
    // it.
    const auto state = juce::AccessibilityHandler::getCurrentState();

    if (!button.isToggleable())
        return state;

    return button.getToggleState() ? state.withCheckable().withChecked() : state.withCheckable();
}

juce::String ButtonAccessibilityHandler::getTitle() const
{
    // A title set on the component wins over the caption.
    return button.getTitle().isNotEmpty() ? button.getTitle() : button.getButtonText();
}

juce::String ButtonAccessibilityHandler::getHelp() const
{
    return button.getTooltip();
}
} // namespace agui
