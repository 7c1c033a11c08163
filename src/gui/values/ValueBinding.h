#pragma once

#include "gui/components/Callbacks.h"

#include <functional>

namespace agui
{
/** How a widget reports edits to its owner. A gesture brackets the changes of one drag, scroll or reset. */
template <typename T>
struct ValueSender
{
    std::function<void (T)> onValueChange;
    std::function<void()> onGestureBegin, onGestureEnd;

protected:
    /** Reports one value as a gesture of its own, with `show` run between its begin and its value. The gesture ends
        even if the widget is destroyed on the way. False if the widget is gone. */
    bool sendAsGesture (juce::Component& widget, T value, const std::function<void()>& show = {})
    {
        // A copy, since the owner has to hear the end even if what it did destroyed the widget and its functions.
        const auto end = onGestureEnd;
        const juce::Component::SafePointer<juce::Component> alive (&widget);

        runWhileAlive (
            widget, [&] { callIfSet (onGestureBegin); }, [&] { callIfSet (show); },
            [&] { callIfSet (onValueChange, value); });
        callIfSet (end);
        return alive != nullptr;
    }
};

/** How a widget asks its owner for the model's value, and for the value that a reset restores. */
template <typename T>
struct ValueRequest
{
    std::function<T()> requestValue = [] { return static_cast<T> (-1); };
    std::function<T()> requestDefault = [] { return T(); };
};
} // namespace agui
