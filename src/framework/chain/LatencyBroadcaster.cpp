/*
 * Keeps both ends of the listener link in step: a broadcaster's listeners and a listener's
 * lastHeard map name each other. The map also holds the latency last told, which decides who gets
 * a callback.
 */
#include "framework/chain/LatencyBroadcaster.h"

#include "core/Exception.h"

#include <utility>

namespace dsp1d
{
LatencyBroadcaster::Listener::~Listener()
{
    // Erases directly, since removeBroadcaster() would change lastHeard during this loop.
    for (const auto& entry : lastHeard)
        std::erase (entry.first->listeners, this);
}

void LatencyBroadcaster::Listener::addBroadcaster (LatencyBroadcaster& broadcaster)
{
    if (!lastHeard.emplace (&broadcaster, broadcaster.latency).second)
        return;

    broadcaster.listeners.push_back (this);
    broadcasterAdded (broadcaster, broadcaster.latency);
}

void LatencyBroadcaster::Listener::removeBroadcaster (LatencyBroadcaster& broadcaster)
{
    if (lastHeard.erase (&broadcaster) == 0)
        return;

    std::erase (broadcaster.listeners, this);
    broadcasterRemoved (broadcaster);
}

LatencyBroadcaster::~LatencyBroadcaster()
{
    // removeBroadcaster() erases the front entry, so the loop ends.
    while (!listeners.empty())
        listeners.front()->removeBroadcaster (*this);
}

void LatencyBroadcaster::sendLatencyChanged()
{
    latency = computeLatency();

    // By index, because a callback may add or remove listeners.
    for (std::size_t i = 0; i < listeners.size(); ++i)
    {
        const auto heard = listeners[i]->lastHeard.find (this);

        if (heard == listeners[i]->lastHeard.end())
            throw miniwl::MErrorCode::notFound;

        // Stored before the callback, so that a nested send does not report the same latency
        // again.
        if (std::exchange (heard->second, latency) != latency)
            listeners[i]->latencyChanged (*this, latency);
    }
}
} // namespace dsp1d
