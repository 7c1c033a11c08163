#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace agui
{
/** Calls a copy of the function, if there is one, so that it may replace itself or destroy its owner. */
template <typename... Parameters, typename... Arguments>
void callIfSet (std::function<void (Parameters...)> function, Arguments&&... arguments)
{
    if (function)
        function (std::forward<Arguments> (arguments)...);
}

/** Runs the steps in order and stops as soon as one of them has destroyed the component. True if it still exists. */
template <typename... Steps>
bool runWhileAlive (juce::Component& component, Steps&&... steps)
{
    const juce::Component::BailOutChecker checker (&component);
    return ((steps(), !checker.shouldBailOut()) && ...);
}

/** Wraps a callback so that it does nothing once the component is gone. For anything posted or left waiting. */
template <typename Callback>
auto whileAlive (juce::Component& component, Callback callback)
{
    return [safe = juce::Component::SafePointer<juce::Component> (&component),
            callback = std::move (callback)] (auto&&... arguments)
    {
        if (safe != nullptr)
            callback (std::forward<decltype (arguments)> (arguments)...);
    };
}

/** The usual setter of a widget: stores and repaints, but only on a real change. True if there was one. */
template <typename T>
bool setAndRepaint (juce::Component& component, T& member, const T& newValue)
{
    if (member == newValue)
        return false;

    member = newValue;
    component.repaint();
    return true;
}
} // namespace agui
