#include "core/messaging/MListener.h"

namespace miniwl
{
MListener::~MListener()
{
    while (!managers.isEmpty())
        managers.getLast()->removeListener (this);
}

void MListener::listenTo (MListenerManger& subject)
{
    subject.addListener (this);
}

MListenerManger::~MListenerManger()
{
    while (!listeners.isEmpty())
        removeListener (listeners.getLast());
    for (auto* walk = innermostWalk; walk != nullptr; walk = walk->outer)
        walk->subject = nullptr;
}

void MListenerManger::addListener (MListener* listener)
{
    if (listener != nullptr && listeners.addIfNotAlreadyThere (listener))
        listener->managers.add (this);
}

void MListenerManger::removeListener (MListener* listener) noexcept
{
    const int index = listeners.indexOf (listener);
    if (index < 0)
        return;

    listeners.removeAt (index);
    listener->managers.remove (this);
    for (auto* walk = innermostWalk; walk != nullptr; walk = walk->outer)
        if (index < walk->remaining)
            --walk->remaining;
}

MListenerManger::Walk::Walk (const MListenerManger& walked) noexcept
    : subject (&walked), outer (std::exchange (walked.innermostWalk, this)), remaining (walked.listeners.size())
{}

MListenerManger::Walk::~Walk()
{
    if (subject != nullptr)
        subject->innermostWalk = outer;
}

MListener* MListenerManger::Walk::next() noexcept
{
    return remaining > 0 ? subject->listeners[--remaining] : nullptr;
}
} // namespace miniwl
