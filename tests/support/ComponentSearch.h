#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace test
{
/** The descendants of a class, depth first and in the order in which they were added. */
template <typename T>
std::vector<T*> findAll (const juce::Component& parent)
{
    std::vector<T*> found;

    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<T*> (child))
            found.push_back (match);

        std::ranges::copy (findAll<T> (*child), std::back_inserter (found));
    }

    return found;
}

/** The first descendant of a class; with a text, the first that has it as its name or title. Throws without one. */
template <typename T = juce::Component>
T& find (const juce::Component& parent, const juce::String& text = {})
{
    for (auto* match : findAll<T> (parent))
        if (const juce::Component& component = *match;
            text.isEmpty() || component.getName() == text || component.getTitle() == text)
            return *match;

    throw std::runtime_error ("No such component: " + text.toStdString());
}

/** Waits until the foremost modal component is of a class, and has had time to appear. Throws if it never is. */
template <typename T>
T& awaitModal()
{
    const auto foremost = [] { return dynamic_cast<T*> (juce::Component::getCurrentlyModalComponent()); };

    if (pumpUntil ([&] { return foremost() != nullptr && foremost()->isShowing(); }))
        pumpFor (std::chrono::milliseconds (250));

    if (foremost() == nullptr)
        throw std::runtime_error ("The modal component did not appear, or did not stay");

    return *foremost();
}

/** Waits until no component is modal any more, and the results have been delivered. */
[[nodiscard]] inline bool awaitNoModal()
{
    const auto closed = pumpUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; });
    pumpMessages();
    return closed;
}
} // namespace test
