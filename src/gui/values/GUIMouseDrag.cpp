/*
 * Turns drags, wheel movement and double clicks into changes of one value, either continuous or
 * stepping through a list of snap values. Changes by the user are bracketed by a gesture:
 * `beginGesture`, then `report` to the owner, then `endGesture` on release, on disabling, on
 * destruction or after a wheel delay. Values that come from the owner go through `setValue` and
 * are not reported back. Since an owner's callback may delete the widget, the code after a report
 * goes on only if the widget is still there.
 */
#include "gui/values/GUIMouseDrag.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace agui
{
namespace
{
constexpr float fineScale = 0.05f, maxSnapDistance = 10.0f;
constexpr int maxClickMovement = 2, maxSnapPixelsPerEvent = 3;

// Never empty, because `dragContinuously` divides by its width and height.
juce::Rectangle<float> primaryDisplayArea()
{
    constexpr float assumedWidth = 1920.0f, assumedHeight = 1080.0f;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr || display->totalArea.isEmpty())
        return { assumedWidth, assumedHeight };

    return display->totalArea.toFloat();
}

/** A fitted power law: 68 pixels for two entries, 31 for ten, 2 for a hundred. */
int snapStepPixels (int numEntries, float pixelScale)
{
    constexpr double exponent = -0.155600344492328, factor = 128.986607154418, offset = 60.687027648932045;
    // A single entry counts as one gap, since zero to a negative power would be infinite.
    const auto pixels = std::pow (std::max (numEntries - 1, 1), exponent) * factor - offset;
    // At least 1, because the drag code divides by it.
    return std::max (1, int (std::round (pixels * pixelScale)));
}
} // namespace

template <typename T>
GUIMouseDrag<T>::GUIMouseDrag (bool dragsHorizontally, float changePerScreen, float changePerWheelUnit,
                               bool invertsDrag, bool hasFineWheel)
    : horizontal (dragsHorizontally),
      dragSensitivity (changePerScreen),
      wheelSensitivity (changePerWheelUnit),
      invertDrag (invertsDrag),
      fineWheel (hasFineWheel),
      displayArea (primaryDisplayArea())
{}

template <typename T>
GUIMouseDrag<T>::~GUIMouseDrag()
{
    // A widget that goes in the middle of a gesture still tells the owner that the gesture has
    // ended.
    endGesture();
}

template <typename T>
void GUIMouseDrag<T>::setValue (T newValue)
{
    // NaN differs from every value, itself included, so the comparison alone would let it through.
    if (newValue == value || !std::isfinite (newValue))
        return;

    if (isSnapping())
    {
        const auto index = nearestSnapIndex (newValue);

        // A value that lands on the current entry changes nothing.
        if (std::exchange (snapIndex, index) == index)
            return;
    }

    value = isSnapping() ? snapValues[snapIndex] : newValue;
    valueChanged (newValue);
}

template <typename T>
void GUIMouseDrag<T>::refreshFromRequest()
{
    // While the user is moving the value, the owner's answer may lag behind and would pull it
    // back.
    if (!interacting && this->requestValue)
        setValue (this->requestValue());
}

template <typename T>
void GUIMouseDrag<T>::setSnapValues (const juce::Array<T>& values, int defaultIndex, float pixelScale)
{
    snapValues = values;
    pixelsPerSnapStep = snapStepPixels (values.size(), pixelScale);
    // The entry is looked up when the default is asked for, so it comes from the list in use at
    // that time.
    this->requestDefault = [this, defaultIndex] { return snapValues[defaultIndex]; };

    // The index is kept if the new list has it, and its entry is shown even when the old value is nearer another
    // one: a value that disagreed with its index would send the next step the wrong way.
    if (!juce::isPositiveAndBelow (snapIndex, snapValues.size()))
        snapIndex = nearestSnapIndex (0);

    if (const auto entry = snapValues[snapIndex]; entry != value)
    {
        value = entry;
        valueChanged (entry);
    }
}

// Gives -1 if the list is empty or every entry is 10 or more away. Of two equally near entries the
// first wins: for entries 1 and 2, a target of 1.5 gives index 0.
template <typename T>
int GUIMouseDrag<T>::nearestSnapIndex (T target) const noexcept
{
    auto nearest = -1;
    T smallestDistance = maxSnapDistance;

    for (int i = 0; i < snapValues.size(); ++i)
    {
        if (const auto distance = std::abs (snapValues[i] - target); distance < smallestDistance)
        {
            smallestDistance = distance;
            nearest = i;
        }
    }

    return nearest;
}

template <typename T>
void GUIMouseDrag<T>::enablementChanged()
{
    BaseComponent::enablementChanged();

    // A disabled widget ignores the release that would have done this.
    if (!isEnabled())
    {
        restoreCursor();
        interacting = false;
        endGesture();
    }
}

template <typename T>
void GUIMouseDrag<T>::beginGesture()
{
    // A wheel gesture may still be waiting for its delay when the button goes down. Ending it
    // first keeps begins and ends in pairs.
    endGesture();
    gestureOpen = true;
    callIfSet (this->onGestureBegin);
}

template <typename T>
void GUIMouseDrag<T>::endGesture()
{
    wheelGestureTimer.stop();

    // The flag falls before the callback runs, so a nested or repeated call does not report a
    // second end.
    if (std::exchange (gestureOpen, false))
        callIfSet (this->onGestureEnd);
}

template <typename T>
void GUIMouseDrag<T>::endWheelGestureIfDue()
{
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (int (juce::Time::getMillisecondCounter() - wheelGestureStartMs) > wheelGestureEndDelay)
        endGesture();
}

// False means that the callback has deleted this widget: the caller must return at once and touch
// no member.
template <typename T>
bool GUIMouseDrag<T>::report (T newValue)
{
    // An owner may rebuild its panel on a change, and this widget with it. Its destructor has ended the gesture.
    return runWhileAlive (*this, [&] { callIfSet (this->onValueChange, newValue); });
}

template <typename T>
void GUIMouseDrag<T>::resetToDefault()
{
    if (!this->requestDefault)
        return;

    beginGesture();
    value = this->requestDefault();
    // Later steps start from this index, so it has to follow the new value.
    snapIndex = nearestSnapIndex (value);

    if (!report (value))
        return;

    endGesture();
    valueChanged (value);
}

template <typename T>
void GUIMouseDrag<T>::onMouseDown (const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;

    // The system makes a double click of a drag and a click close to it, which must not undo the drag.
    previousPressWasClick = clickCandidate;
    // A press that resets is no drag: movement until its release must not shift the default just
    // set.
    ignoreUntilRelease = event.mods.testFlags (resetModifiers);

    if (ignoreUntilRelease)
        resetToDefault();
    else
        startDrag (event);
}

template <typename T>
void GUIMouseDrag<T>::startDrag (const juce::MouseEvent& event)
{
    clickCandidate = true;
    pressInWidget = event.getMouseDownPosition();
    pressOnScreen = lastOnScreen = event.getMouseDownScreenPosition();
    // This copy may run past the range during the drag, while `value` stays inside it.
    unlimitedValue = value;
    pendingSnapPixels = 0;
    hideCursor();

    // With snap values, the gesture waits for the first step.
    if (!isSnapping())
        beginGesture();
}

template <typename T>
void GUIMouseDrag<T>::onMouseDrag (const juce::MouseEvent& event)
{
    if (!isEnabled() || ignoreUntilRelease)
        return;

    // The gesture may have been closed with the button still down, for instance by disabling the
    // widget and enabling it again.
    if (!gestureOpen && !isSnapping())
        startDrag (event);

    if (clickCandidate)
        hideCursor();

    const auto position = event.getScreenPosition();
    // Movement is taken from event to event, so pressing a fine modifier in mid-drag scales just
    // what follows.
    const auto movement = position - std::exchange (lastOnScreen, position);

    // The distance is cut to whole pixels: a move of (2, 2) is 2.83, counts as 2 and is still a
    // click.
    if (int (position.toFloat().getDistanceFrom (pressOnScreen.toFloat())) > maxClickMovement)
        clickCandidate = false;

    if (!(isSnapping() ? dragAlongSnapValues (movement) : dragContinuously (movement, event.mods)))
        return;

    // The owner may have disabled the widget during the report, and then the flag must stay down.
    interacting = isEnabled();

    if (hideCursorWhileDragging)
        warpAwayFromScreenEdge();
}

template <typename T>
bool GUIMouseDrag<T>::dragContinuously (juce::Point<int> movement, juce::ModifierKeys modifiers)
{
    const auto rightwards = float (movement.x) / displayArea.getWidth(),
               upwards = float (-movement.y) / displayArea.getHeight();
    // A full screen of movement changes the value by `dragSensitivity`. At a sensitivity of 1, 192
    // pixels on a screen 1920 wide give 0.1, or 0.005 with a fine modifier.
    const auto screens = bothAxes ? rightwards + upwards : (horizontal ? rightwards : upwards);
    const auto change = screens * dragSensitivity * fineFactor (modifiers) * (invertDrag ? -1.0f : 1.0f);

    unlimitedValue += change;
    // With a range of 0 to 1 and no wrapping, a drag that reached 1.3 must come back by 0.3 before
    // the value falls. Discarding overshoot makes it fall at once.
    value = limitToRange (discardOvershoot ? value + change : unlimitedValue);

    if (gestureOpen && !report (value))
        return false;

    valueChanged (value);
    return true;
}

// The result tells whether the widget is still alive, not whether the value moved.
template <typename T>
bool GUIMouseDrag<T>::dragAlongSnapValues (juce::Point<int> movement)
{
    const auto pixels = horizontal && !bothAxes ? movement.x : -movement.y;
    const bool isFlick = std::abs (pixels) > 2 * pixelsPerSnapStep;
    // Slow movement is capped and a flick is halved. At 5 pixels per step, an event of 8 pixels
    // adds 3, while one of 12 adds 6.
    pendingSnapPixels += isFlick ? pixels / 2 : std::clamp (pixels, -maxSnapPixelsPerEvent, maxSnapPixelsPerEvent);

    if (std::abs (pendingSnapPixels) < pixelsPerSnapStep)
        return true;

    if (const auto previousIndex = snapIndex; stepToSnapIndex (snapIndex + pendingSnapPixels / pixelsPerSnapStep))
    {
        // The remainder carries over: with 13 pixels pending at 5 per step, a move from index 0 to
        // 2 leaves 3.
        pendingSnapPixels -= (snapIndex - previousIndex) * pixelsPerSnapStep;

        if (!gestureOpen)
            beginGesture();

        if (!report (value))
            return false;

        valueChanged (value);
    }

    // At the end of the list, leftover pixels are dropped, so turning round takes effect without
    // first winding them back.
    if (discardOvershoot && snapIndex == (pendingSnapPixels < 0 ? 0 : snapValues.size() - 1))
        pendingSnapPixels = 0;

    return true;
}

template <typename T>
void GUIMouseDrag<T>::onMouseUp (const juce::MouseEvent&)
{
    if (!isEnabled() || std::exchange (ignoreUntilRelease, false))
        return;

    restoreCursor();

    // The second case converts the position now, so the pointer returns to the same spot of a
    // widget that has moved since the press.
    if (restorePointerOnRelease)
        juce::Desktop::setMousePosition (pressOnScreen);
    else if (hideCursorWhileDragging)
        juce::Desktop::setMousePosition (localPointToGlobal (pressInWidget));

    interacting = false;
    endGesture();
}

template <typename T>
void GUIMouseDrag<T>::onMouseDoubleClick (const juce::MouseEvent&)
{
    // The callback runs first, and the members after it are read only if the widget survived. Both
    // presses must have stayed clicks for a reset.
    if (isEnabled() && runWhileAlive (*this, [this] { callIfSet (onDoubleClick); }) && resetOnDoubleClick
        && clickCandidate && previousPressWasClick)
        resetToDefault();
}

template <typename T>
void GUIMouseDrag<T>::onMouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled() || (ignoreWheelWhileButtonDown && event.mods.isAnyMouseButtonDown()))
        return;

    const auto delta = invertWheel ? -wheel.deltaY : wheel.deltaY;

    // A snapping wheel moves one entry per event, whatever the delta. At the end of the list no
    // gesture is opened.
    if (isSnapping() && !stepToSnapIndex (snapIndex + (delta > 0.0f ? 1 : -1)))
        return;

    // Wheel movement during a gesture that is already open joins it and leaves its end to whoever
    // opened it.
    const bool opensGesture = !gestureOpen;
    interacting = true;

    if (opensGesture)
        beginGesture();

    if (!isSnapping())
        value = limitToRange (value + wheelSensitivity * delta * (fineWheel ? fineFactor (event.mods) : 1.0f));

    if (!report (value))
        return;

    if (opensGesture && wheelGestureEndDelay == 0)
    {
        endGesture();
    }
    else if (opensGesture)
    {
        wheelGestureStartMs = juce::Time::getMillisecondCounter();
        wheelGestureTimer.start();
    }
    else if (wheelGestureEndsAfterLastEvent && wheelGestureTimer.isTimerRunning())
    {
        // Each further event restarts the delay: with 200 ms and events at 0 and 150, the gesture
        // is not due before 350.
        wheelGestureStartMs = juce::Time::getMillisecondCounter();
    }

    valueChanged (value);
    interacting = false;
}

template <typename T>
void GUIMouseDrag<T>::hideCursor()
{
    // If the cursor is already hidden, saving it would make the hidden one the cursor to restore.
    if (!hideCursorWhileDragging || getMouseCursor() == juce::MouseCursor::NoCursor)
        return;

    cursorBeforeHiding = getMouseCursor();
    setMouseCursor (juce::MouseCursor::NoCursor);
}

template <typename T>
void GUIMouseDrag<T>::restoreCursor()
{
    // Emptying the saved cursor makes a second call harmless to a cursor set in the meantime.
    if (const auto cursor = std::exchange (cursorBeforeHiding, std::nullopt))
        setMouseCursor (*cursor);
}

template <typename T>
void GUIMouseDrag<T>::warpAwayFromScreenEdge()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    // In a user area of 1920 by 1080 at the origin, x from 2 to 1918 counts as inside. Beyond that
    // the pointer jumps back to the press point, so a drag has room to go on.
    if (display == nullptr
        || display->userArea.reduced (1).withTrimmedLeft (1).withTrimmedTop (1).contains (lastOnScreen))
        return;

    juce::Desktop::setMousePosition (pressOnScreen);
    // Without this, the next event would take the jump for movement by the user.
    lastOnScreen = pressOnScreen;
}

template <typename T>
bool GUIMouseDrag<T>::stepToSnapIndex (int index)
{
    // With four entries, -1 becomes 3 and 4 becomes 0 when wrapping. Otherwise they stop at 0 and
    // 3.
    index = wrapAround ? juce::negativeAwareModulo (index, snapValues.size())
                       : std::clamp (index, 0, snapValues.size() - 1);

    if (snapValues.size() == 1 || std::exchange (snapIndex, index) == index)
        return false;

    value = juce::jlimit (minimum, maximum, snapValues[index]);
    return true;
}

// Wraps by whole ranges: in 0 to 1, 1.25 becomes 0.25 and -0.25 becomes 0.75, while the maximum
// itself stays. An empty range is not wrapped, which would divide by zero.
template <typename T>
T GUIMouseDrag<T>::limitToRange (T unlimited) const noexcept
{
    const auto range = maximum - minimum;

    if (wrapAround && range > 0 && unlimited > maximum)
        unlimited -= range * std::ceil ((unlimited - maximum) / range);
    else if (wrapAround && range > 0 && unlimited < minimum)
        unlimited += range * std::ceil ((minimum - unlimited) / range);

    return juce::jlimit (minimum, maximum, unlimited);
}

template <typename T>
float GUIMouseDrag<T>::fineFactor (juce::ModifierKeys modifiers) const noexcept
{
    return modifiers.testFlags (fineModifiers) ? fineScale : 1.0f;
}

// The member templates are defined in this source file, so another value type needs its own line
// here to link.
template class GUIMouseDrag<float>;
} // namespace agui
