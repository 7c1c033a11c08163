#pragma once

#include <unordered_map>
#include <vector>

namespace dsp1d
{
/** Announces a latency in frames, and only when it has changed. Not thread safe: callers hold the module's lock. */
class LatencyBroadcaster
{
public:
    /** Remembers the last latency heard from each broadcaster. Either side may be destroyed first. */
    class Listener
    {
    public:
        Listener() = default;
        Listener (const Listener&) = delete;
        Listener& operator= (const Listener&) = delete;
        virtual ~Listener();

        /** Both do nothing the second time. */
        void addBroadcaster (LatencyBroadcaster&);
        void removeBroadcaster (LatencyBroadcaster&);

    protected:
        virtual void broadcasterAdded (LatencyBroadcaster&, int /*latency*/) {}
        virtual void broadcasterRemoved (LatencyBroadcaster&) {}
        virtual void latencyChanged (LatencyBroadcaster&, int latency) = 0;

    private:
        friend LatencyBroadcaster;
        std::unordered_map<LatencyBroadcaster*, int> lastHeard;
    };

    LatencyBroadcaster() = default;
    LatencyBroadcaster (const LatencyBroadcaster&) = delete;
    LatencyBroadcaster& operator= (const LatencyBroadcaster&) = delete;
    virtual ~LatencyBroadcaster();

    /** Works the latency out again and tells the listeners that last heard another. */
    void sendLatencyChanged();

    /** The result of the last sendLatencyChanged(). */
    int getBroadcastLatency() const noexcept { return latency; }

protected:
    virtual int computeLatency() = 0;

private:
    int latency = 0;
    std::vector<Listener*> listeners;
};
} // namespace dsp1d
