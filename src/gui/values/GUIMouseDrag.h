#pragma once

#include "gui/components/BaseComponent.h"
#include "gui/components/TimerFun.h"
#include "gui/values/ValueBinding.h"

#include <optional>

namespace agui
{
/** The base of widgets that edit a number by dragging, by the wheel, and by resetting it with a click.

    The value moves freely in a range, or along a list of snap values. Every gesture that begins also ends, even if
    the widget is disabled or destroyed in the middle of it: so destroy it before whatever its callbacks use.
    Instantiated for float.
*/
template <typename T>
class GUIMouseDrag : public BaseComponent, public ValueSender<T>, public ValueRequest<T>
{
public:
    GUIMouseDrag (bool dragsHorizontally, float changePerScreen, float changePerWheelUnit, bool invertsDrag,
                  bool hasFineWheel);
    ~GUIMouseDrag() override;

    T getValue() const noexcept { return value; }

    /** Shows a value without reporting it. It is snapped but not clamped; NaN and infinities are ignored. */
    void setValue (T newValue);

    /** Shows the model's value, unless the user is editing. */
    void refreshFromRequest();

    /** Whether a wheel gesture stays open for 300 ms from its first event (or from its latest, with
        `wheelGestureEndsAfterLastEvent`), or ends with each event. */
    void setWheelGestureEndDelay (bool delayed) noexcept { wheelGestureEndDelay = delayed ? defaultWheelGestureMs : 0; }

    /** Restricts the value to a list, and makes a reset go to one of its entries. Longer lists take shorter steps.
        The value moves to the entry at the current index, or to the entry nearest 0 if the list is shorter. */
    void setSnapValues (const juce::Array<T>& values, int defaultIndex, float pixelScale);

    /** The first of the nearest entries; -1 if none is closer than 10. */
    int nearestSnapIndex (T target) const noexcept;

    void enablementChanged() override;

    bool horizontal;        ///< rightwards increases; otherwise upwards does
    float dragSensitivity;  ///< change of value for a drag across the whole primary display
    float wheelSensitivity; ///< change of value per unit of wheel movement
    bool invertDrag;        ///< for continuous drags only
    bool fineWheel;         ///< the fine modifier slows the wheel too
    bool bothAxes = false;  ///< a continuous drag adds up its rightward and upward movement
    bool invertWheel = false;
    bool hideCursorWhileDragging = true; ///< also lets a drag go on past the edges of the display
    bool resetOnDoubleClick = true;
    int resetModifiers = 0; ///< `juce::ModifierKeys` flags with which a press resets the value
    int fineModifiers = juce::ModifierKeys::commandModifier; ///< flags that make changes 20 times smaller
    bool discardOvershoot = false; ///< movement beyond a limit is forgotten, so turning back acts at once
    bool restorePointerOnRelease = true;
    bool ignoreWheelWhileButtonDown = true;
    bool wheelGestureEndsAfterLastEvent = false; ///< the delay runs from the latest wheel event instead of the first
    T minimum = 0, maximum = 1;
    bool wrapAround = false;
    std::function<void()> onDoubleClick; ///< called before a double click resets

protected:
    /** Called after every change, for repainting or reformatting. */
    virtual void valueChanged (T newValue) = 0;
    virtual T clampProportion (T proportion) const { return juce::jlimit (T (0), T (1), proportion); }

    void onMouseDown (const juce::MouseEvent& event) override;
    void onMouseDrag (const juce::MouseEvent& event) override;
    void onMouseUp (const juce::MouseEvent& event) override;
    void onMouseDoubleClick (const juce::MouseEvent& event) override;
    void onMouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

private:
    static constexpr int defaultWheelGestureMs = 300, wheelGesturePollMs = 30;

    void beginGesture();
    void endGesture();
    void endWheelGestureIfDue();
    void resetToDefault();

    /** Sends a value to the owner. False if that destroyed the widget. */
    bool report (T newValue);

    void startDrag (const juce::MouseEvent& event);
    /** False if the widget was destroyed. */
    bool dragContinuously (juce::Point<int> movement, juce::ModifierKeys modifiers);
    bool dragAlongSnapValues (juce::Point<int> movement);
    void hideCursor();
    void restoreCursor();
    void warpAwayFromScreenEdge();

    /** Moves to an entry, wrapped or clamped into the list. False if the value was already there. */
    bool stepToSnapIndex (int index);
    T limitToRange (T unlimited) const noexcept;
    float fineFactor (juce::ModifierKeys modifiers) const noexcept;
    bool isSnapping() const noexcept { return !snapValues.isEmpty(); }

    T value = 0;
    juce::Rectangle<float> displayArea;

    juce::Array<T> snapValues;
    int snapIndex = -1, pixelsPerSnapStep = 1, pendingSnapPixels = 0;

    juce::Point<int> pressOnScreen, pressInWidget, lastOnScreen;
    T unlimitedValue = 0;
    std::optional<juce::MouseCursor> cursorBeforeHiding;
    bool clickCandidate = true, previousPressWasClick = true, ignoreUntilRelease = false, interacting = false,
         gestureOpen = false;

    int wheelGestureEndDelay = defaultWheelGestureMs;
    juce::uint32 wheelGestureStartMs = 0;
    TimerFun wheelGestureTimer { wheelGesturePollMs, [this] (TimerFun&) { endWheelGestureIfDue(); } };
};

extern template class GUIMouseDrag<float>;
} // namespace agui
