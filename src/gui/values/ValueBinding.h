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
    /** Reports one value as a gesture of its own. False if that destroyed the widget. */
    bool sendAsGesture (juce::Component& widget, T value)
    {
        return runWhileAlive (
            widget, [&] { callIfSet (onGestureBegin); }, [&] { callIfSet (onValueChange, value); },
            [&] { callIfSet (onGestureEnd); });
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
