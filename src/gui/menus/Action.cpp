/*
 * Runs a command and reports enabled and toggle changes to listeners. The flags are atomics that
 * switch at once on the calling thread, while callbacks and listener calls go through
 * onMessageThread, which runs or queues them. Action and listener point at each other, and
 * whichever is destroyed first unlinks the other.
 */
#include "gui/menus/Action.h"

#include "gui/components/Callbacks.h"

#include <utility>

namespace agui
{
void Action::UIListener::stopListeningToAction()
{
    if (auto* action = std::exchange (observedAction, nullptr))
        action->listeners.removeFirstMatchingValue (this);
}

Action::~Action()
{
    leaveGroup();

    for (auto* listener : listeners)
        listener->observedAction = nullptr;
}

bool Action::addUIListener (UIListener* listener)
{
    if (listener->observedAction != nullptr)
        return false;

    listener->observedAction = this;
    listeners.add (listener);
    return true;
}

void Action::trigger (bool notify)
{
    if (!enabled || !callback)
        return;

    onMessageThread (
        [this, notify]
        {
            callIfSet (callback);

            if (notify)
                forEachListener (&UIListener::triggered);
        });
}

void Action::setEnabled (bool shouldBeEnabled)
{
    // Queued calls read the flag when they run, so two quick changes can both report the latest
    // value.
    if (enabled.exchange (shouldBeEnabled) != shouldBeEnabled)
        onMessageThread ([this]
                         { forEachListener ([this] (UIListener& listener) { listener.enabledChanged (enabled); }); });
}

void Action::setToggleState (bool on, bool notify)
{
    if (toggleState.exchange (on) == on)
        return;

    // The others are called with false, which skips this loop, so the recursion ends after one
    // level.
    if (on && groupId >= 0)
        for (const auto& [id, other] : *groupRegistry)
            if (id == groupId && other != this)
                other->setToggleState (false, notify);

    if (notify)
        onMessageThread (
            [this] { forEachListener ([this] (UIListener& listener) { listener.toggleStateChanged (toggleState); }); });
}

void Action::joinGroup (GroupRegistry& registry, int id)
{
    leaveGroup();
    groupRegistry = &registry;
    groupId = id;
    registry.emplace (id, this);
}

void Action::leaveGroup()
{
    // Matches by pointer, since several actions can share a group id.
    if (groupRegistry != nullptr)
        std::erase_if (*groupRegistry, [this] (const auto& entry) { return entry.second == this; });
}

void Action::onMessageThread (std::function<void()> work)
{
    // The reference to self keeps the action alive until queued work has run.
    const auto keepAliveAndWork = [self = ActionPtr (this), work = std::move (work)] { work(); };
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is no queue, so the work runs on the calling thread.
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        keepAliveAndWork();
    else
        juce::MessageManager::callAsync (keepAliveAndWork);
}

void Action::forEachListener (const std::function<void (UIListener&)>& call) const
{
    // The size is read again each round, so a listener that unregisters during a call cannot make
    // the index run past the end.
    for (int i = 0; i < listeners.size(); ++i)
        call (*listeners[i]);
}
} // namespace agui
