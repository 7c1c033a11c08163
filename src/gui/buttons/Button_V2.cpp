/*
 * Carries clicks from the mouse, the Return key and accessibility actions to the subclass, the
 * listeners and the callbacks. Pointer, focus, visibility and enablement changes end in
 * setButtonState(), and applyStates() passes the mouse state and the toggle state on to the
 * background and the caption's colour. Clicks meet in internalClickCallback(), which either
 * toggles the button or reports a plain click. A callback may destroy the button, so a sequence of
 * them goes through runWhileAlive().
 */
#include "gui/buttons/Button_V2.h"

#include "gui/buttons/ButtonAccessibilityHandler.h"
#include "gui/buttons/ButtonBasics.h"
#include "gui/components/Callbacks.h"

#include <utility>

namespace agui
{
namespace
{
constexpr int clickCommand = 0x2f3f4f99;

ITagPtr makeDefaultBackground()
{
    auto layer = miniwl::makeRef<SwitchStateITag> (makeButtonImages());
    layer->setCornerRadii (defaultButtonCornerSize);
    layer->setBorderWidth (1.0f);
    layer->setBorderColourArgb (defaultButtonOutline);
    return layer;
}
} // namespace

Button_V2::Button_V2 (const juce::String& name) : BaseComponent (name)
{
    textImage.setText (name);
    textImage.setJustification (TextJustification::centred);
    // Setting a layer or colour calls virtual hooks through applyStates(). During construction
    // these are this class's empty versions, so a subclass must bring its own layers up to date
    // itself.
    setBackground (makeDefaultBackground());
    setTextColourRef (miniwl::makeRef<MouseStateColor> (juce::Colours::white));
    setWantsKeyboardFocus (true);
}

// A tag that already has a switch state is used as it is, another is wrapped in one, and null
// empties the slot.
void Button_V2::replaceLayer (miniwl::RefPtr<SwitchStateITag>& slot, const ITagPtr& tag)
{
    auto layer = asSwitchStateITag (tag);

    if (layer == nullptr && tag != nullptr)
        layer = miniwl::makeRef<SwitchStateITag> (tag);

    // The old layer is let go before the new one is listened to. In the reverse order, setting the
    // same layer again would leave it without a listener.
    stopListeningToITag (std::exchange (slot, layer));
    listenToITag (layer);
    applyStates();
}

void Button_V2::setBackground (const ITagPtr& tag)
{
    replaceLayer (background, tag);
}

void Button_V2::setTextColourRef (const ColorPtr& colour)
{
    auto switched = asSwitchStateColor (colour);

    if (switched == nullptr && colour != nullptr)
        switched = miniwl::makeRef<SwitchStateColor> (colour);

    stopListeningToColor (std::exchange (textColour, switched));
    listenToColor (switched);
    applyStates();
}

void Button_V2::setTextColours (juce::Colour on, juce::Colour off)
{
    setTextColourRef (miniwl::makeRef<SwitchStateColor> (miniwl::makeRef<MouseStateColor> (on),
                                                         miniwl::makeRef<MouseStateColor> (off)));
}

void Button_V2::setButtonText (const juce::String& text)
{
    if (text == getButtonText())
        return;

    textImage.setText (text);
    repaint();
}

void Button_V2::setTextArea (juce::Rectangle<int> area)
{
    setAndRepaint (*this, textArea, area);
}

void Button_V2::setToggleOption (bool& option, bool enabled)
{
    // Two flags make a button toggleable. If `toggleable` is already true, turning on
    // `clickingTogglesState` changes nothing for accessibility, and the handler is kept.
    const bool wasToggleable = isToggleable();
    option = enabled;

    if (isToggleable() != wasToggleable)
        invalidateAccessibilityHandler();
}

void Button_V2::setToggleState (bool on, juce::NotificationType clickNotification,
                                juce::NotificationType stateNotification)
{
    // The new state is stored before anything is reported, so callbacks read the new value.
    // Setting the current state again reports nothing.
    if (std::exchange (toggleState, on) == on)
        return;

    applyStates();

    // The click is reported before the state change.
    const auto reportClick = [&]
    {
        if (clickNotification != juce::dontSendNotification)
            sendClickMessage (juce::ModifierKeys::currentModifiers);
    };
    // Without a notification the subclass hook still runs, but listeners and `onStateChange` are
    // not called.
    const auto reportState = [&]
    { stateNotification != juce::dontSendNotification ? sendStateMessage() : buttonStateChanged(); };

    // The handler is fetched only if the button has outlived both reports.
    if (runWhileAlive (*this, reportClick, reportState))
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

void Button_V2::setButtonState (MouseState state)
{
    const bool changed = std::exchange (buttonState, state) != state;
    // Applied even if the mouse state is the same, because the shown state also depends on
    // enablement: disabling a button at rest keeps it `normal` but must change its look.
    applyStates();

    if (changed)
        sendStateMessage();
}

void Button_V2::updateState()
{
    updateState (isMouseOver (true), isMouseButtonDown());
}

void Button_V2::updateState (bool over, bool down)
{
    // Taken from the old state, which the next call overwrites.
    const bool holdsPress = triggeredOnMouseDown && buttonState == MouseState::down;
    // A disabled button is stored as `normal`; shownState() turns that into the disabled look.
    setButtonState (isEnabled() && isReachable (*this) ? buttonStateFor (over, down, holdsPress) : MouseState::normal);
}

void Button_V2::applyStatesTo (SwitchStateITag* layer) const
{
    if (layer == nullptr)
        return;

    layer->setMouseState (shownState());
    layer->setState (toggleState);
}

void Button_V2::applyStates()
{
    if (textColour != nullptr)
    {
        textColour->setMouseState (shownState());
        textColour->setSwitchState (toggleState);
    }

    textColourStateApplied();
    applyStatesTo (background.get());
    styleStateApplied();
    repaint();
}

// For touch and pen, the position of the event decides, not the mouse's hover state.
bool Button_V2::isUnder (const juce::MouseEvent& event) const
{
    return event.source.isMouse() ? isMouseOver() : getLocalBounds().toFloat().contains (event.position);
}

void Button_V2::onMouseDown (const juce::MouseEvent& event)
{
    // updateState() may call listeners that destroy the button, so its survival is tested before
    // any member is read.
    if (runWhileAlive (*this, [this] { updateState (true, true); }) && buttonState == MouseState::down
        && triggeredOnMouseDown)
        internalClickCallback (event.mods);
}

void Button_V2::onMouseUp (const juce::MouseEvent& event)
{
    // Must be read before `followPointer` takes the button out of the down state.
    const bool completesClick = buttonState == MouseState::down && !triggeredOnMouseDown;
    const auto followPointer = [&] { updateState (isUnder (event), false); };
    const auto flashIfUnseen = [this]
    {
        // A press and release between two paints was never drawn, so the pressed look is flashed.
        if (lastStatePainted != MouseState::down)
            flashButtonState();
    };

    if (completesClick)
        runWhileAlive (
            *this, followPointer, flashIfUnseen, [&] { internalClickCallback (event.mods); }, followPointer);
    else
        followPointer();
}

void Button_V2::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    // setToggleState() reports the click itself, so calling sendClickMessage() as well would
    // report it twice.
    if (clickingTogglesState)
        setToggleState (!toggleState, juce::sendNotification);
    else
        sendClickMessage (modifiers);
}

void Button_V2::sendClickMessage (const juce::ModifierKeys& modifiers)
{
    runWhileAlive (
        *this, [&] { clicked (modifiers); }, [this] { callListeners<Listener> (&Listener::buttonClicked, *this); },
        [this] { callIfSet (onClick); });
}

void Button_V2::sendStateMessage()
{
    runWhileAlive (
        *this, [this] { buttonStateChanged(); },
        [this] { callListeners<Listener> (&Listener::buttonStateChanged, *this); },
        [this] { callIfSet (onStateChange); });
}

void Button_V2::triggerClick()
{
    // Posting lets the caller return before any callback runs.
    postCommandMessage (clickCommand);
}

void Button_V2::handleCommandMessage (int commandId)
{
    // The button may have been disabled since the message was posted, so this is tested again
    // here.
    if (commandId == clickCommand && isEnabled())
        runWhileAlive (
            *this, [this] { flashButtonState(); },
            [this] { internalClickCallback (juce::ModifierKeys::currentModifiers); });
}

// Returning false leaves the key to the parent components; true consumes it.
bool Button_V2::keyPressed (const juce::KeyPress& key)
{
    if (!isEnabled() || !key.isKeyCode (juce::KeyPress::returnKey))
        return false;

    triggerClick();
    return true;
}

void Button_V2::flashButtonState()
{
    if (!isEnabled())
        return;

    flash = Flash::awaitingPaint;
    flashTimer.start();
    // This comes last because a listener told of the state change may destroy the button.
    setButtonState (MouseState::down);
}

// Runs at each timer tick. A flash not yet painted waits for a later tick: if the paint comes
// after 130 ms, the tick at about 200 ms ends it.
void Button_V2::endFlashIfPainted()
{
    if (flash == Flash::awaitingPaint)
        return;

    flashTimer.stop();

    // If visibilityChanged() has cancelled the flash, the timer stops and the state is left alone.
    if (std::exchange (flash, Flash::none) == Flash::painted)
        updateState();
}

void Button_V2::visibilityChanged()
{
    // A hidden button isn't painted, so a waiting flash would keep the timer running. Once
    // cancelled, it lets the next tick stop the timer.
    flash = Flash::none;
    updateState();
}

void Button_V2::enablementChanged()
{
    BaseComponent::enablementChanged();
    updateState();
}

void Button_V2::paintLayer (juce::Graphics& g, SwitchStateITag* layer) const
{
    if (layer != nullptr)
        layer->paintAtOwnBoundsOr (g, getLocalBounds().toFloat());
}

void Button_V2::paint (juce::Graphics& g)
{
    // This paint counts as having shown the flash, so the next tick may end it.
    if (flash == Flash::awaitingPaint && isEnabled())
        flash = Flash::painted;

    paintLayer (g, background.get());
    paintButton (g, isOverOrDown(), buttonState == MouseState::down);

    // The colour is fetched at each paint. Without a colour source, the caption image keeps the
    // colour it has.
    if (textColour != nullptr)
        textImage.setColour (textColour->getColour());

    textImage.drawInRect (g, textArea.isEmpty() ? getLocalBounds() : textArea);
    // onMouseUp() compares this to find out whether the press was ever drawn.
    lastStatePainted = buttonState;
}

std::unique_ptr<juce::AccessibilityHandler> Button_V2::createAccessibilityHandler()
{
    return std::make_unique<ButtonAccessibilityHandler> (*this);
}
} // namespace agui
