#include "plugin/Vst3LentRunLoop.h"

#include "plugin/KeptMachinery.h"

#include "core/memory/Lasting.h"
#include "platform/Threads.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Steinberg;

// JUCE's wrapper defines the identifiers of the run loop's interfaces that it uses, which the timer's is not.
namespace Steinberg
{
DEF_CLASS_IID (Linux::ITimerHandler)
}

namespace
{
/** When a relay ends. The loop that made it holds it by holds of its own, which the host's count is kept apart from:
    a host that counts ends it by its last release once those are gone, or they end it once the host's count is back to
    none. A relay that a host's loop took without holding a reference (its count did not grow as it was registered),
    or whose count the host has released below none, is still there for the host's late calls once the holds are gone,
    so it is kept instead (see retire()). */
class RelayLife
{
public:
    RelayLife() = default;
    virtual ~RelayLife() = default;
    RelayLife (const RelayLife&) = delete;
    RelayLife& operator= (const RelayLife&) = delete;

    /** The host's count, as the interface's addRef and release make it. */
    uint32 countUp()
    {
        const std::scoped_lock lock (life);
        return shown (++counted);
    }
    uint32 countDown()
    {
        bool ends = false;
        uint32 left = 0;
        {
            const std::scoped_lock lock (life);
            left = shown (--counted);
            ends = holds == 0 && !kept && counted == 0;
        }
        if (ends)
            delete this;
        return left;
    }

    /** The host's count now, to be given to taken() after a registration. */
    long countNow()
    {
        const std::scoped_lock lock (life);
        return counted;
    }

    /** A host's loop took it, with the count `before` its registration. */
    void taken (long before)
    {
        const std::scoped_lock lock (life);
        uncounted = uncounted || counted <= before;
    }

    /** A hold of the loop's. */
    void hold()
    {
        const std::scoped_lock lock (life);
        ++holds;
    }

    /** Lets go of a hold; the last one ends it, leaves it to the host's count, or keeps it. */
    void letGo()
    {
        bool ends = false, keeps = false;
        {
            const std::scoped_lock lock (life);
            if (--holds != 0)
                return;
            keeps = uncounted || counted < 0;
            kept = keeps;
            ends = !keeps && counted == 0;
        }
        if (keeps)
            retire (*this);
        else if (ends)
            delete this;
    }

private:
    /** Keeps `relay` until the module's statics end, as its code is unloaded or the process exits. */
    static void retire (RelayLife& relay);

    // Its users as the interface answers: the host's, the loop's holds, and the keeping of a kept one.
    uint32 shown (long count) const { return static_cast<uint32> (std::max (count + holds + (kept ? 1 : 0), 0L)); }

    std::mutex life;
    long holds = 1, counted = 0;
    bool uncounted = false, kept = false;
};

/** The relays kept for hosts that keep no count of them, one for each of JUCE's handlers that such a host took in a
    view: nothing calls them and nothing reuses them, and they end with the module's statics. The keeping itself
    stays as the process's exit leaves it, as a view may still end on another thread while the statics go: what is
    kept after they have ended stays with the process. */
class Kept
{
public:
    void add (RelayLife& relay)
    {
        const std::scoped_lock lock (turn);
        relays.push_back (&relay);
    }

    void end()
    {
        std::vector<RelayLife*> ending;
        {
            const std::scoped_lock lock (turn);
            ending.swap (relays);
        }
        for (auto* const relay : ending)
            delete relay;
    }

private:
    std::mutex turn;
    std::vector<RelayLife*> relays;
};

miniwl::Lasting<Kept> keeping;

// Made after the keeping, and so ended before it would be.
const struct KeptEnd
{
    ~KeptEnd() { keeping.value.end(); }
} keptEnd;

void RelayLife::retire (RelayLife& relay)
{
    keeping.value.add (relay);
}

/** The host's calls of one of JUCE's handlers, made with SIGPIPE held back, for as long as it is armed with it. */
template <typename Handler>
class Relaying : public Handler, public RelayLife
{
public:
    Relaying() = default;
    ~Relaying() override { cut(); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        QUERY_INTERFACE (iid, object, FUnknown::iid, Handler)
        QUERY_INTERFACE (iid, object, Handler::iid, Handler)
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return countUp(); }
    uint32 PLUGIN_API release() override { return countDown(); }

    /** Calls `handler` from now on, of which it takes a reference. */
    void arm (Handler* handler)
    {
        handler->addRef();
        Handler* before = nullptr;
        {
            const std::scoped_lock lock (turn);
            before = std::exchange (target, handler);
        }
        if (before != nullptr)
            before->release();
    }

    /** Calls nothing more, and lets go of the handler. */
    void cut()
    {
        Handler* before = nullptr;
        {
            const std::scoped_lock lock (turn);
            before = std::exchange (target, nullptr);
        }
        if (before != nullptr)
            before->release();
    }

protected:
    template <typename Call>
    void relay (Call&& call)
    {
        Handler* handler = nullptr;
        {
            const std::scoped_lock lock (turn);
            handler = target;
        }
        if (handler == nullptr)
            return;
        // Nothing of the handler's or of the relay's is touched once the call has returned: the handler may be
        // unregistered in it, and end with its last user whatever its count (JUCE's do), and the relay with it. JUCE's
        // machinery may be let go of in it, and then ends once it has returned, still with SIGPIPE held back: its end
        // writes to the X server as it closes JUCE's connection.
        const platform::WithoutPipeSignal quiet;
        const KeptMachinery::RunLoopCall running;
        call (*handler);
    }

private:
    std::mutex turn;
    Handler* target = nullptr;
};

class EventRelay final : public Relaying<Linux::IEventHandler>
{
public:
    void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override
    {
        relay ([fd] (Linux::IEventHandler& handler) { handler.onFDIsSet (fd); });
    }
};

class TimerRelay final : public Relaying<Linux::ITimerHandler>
{
public:
    void PLUGIN_API onTimer() override
    {
        relay ([] (Linux::ITimerHandler& handler) { handler.onTimer(); });
    }
};

template <typename Handler>
using RelayOf = std::conditional_t<std::is_same_v<Handler, Linux::IEventHandler>, EventRelay, TimerRelay>;

/** A host's loop that took a relay, held, and how many registrations of it the loop took. */
struct Taken
{
    Linux::IRunLoop* loop;
    int registrations;
};

/** One handler of JUCE's, its relay, which the loop holds, and the loops that took the relay. */
template <typename Handler>
struct Relayed
{
    Handler* handler;
    RelayOf<Handler>* relay;
    std::vector<Taken> takenBy;
};

bool succeeded (tresult result)
{
    return result == kResultOk;
}
} // namespace

struct Vst3LentRunLoop::Relays
{
    std::vector<Relayed<Linux::IEventHandler>> events;
    std::vector<Relayed<Linux::ITimerHandler>> timers;

    template <typename Handler>
    std::vector<Relayed<Handler>>& of()
    {
        if constexpr (std::is_same_v<Handler, Linux::IEventHandler>)
            return events;
        else
            return timers;
    }
};

Vst3LentRunLoop::Vst3LentRunLoop() : relays (std::make_unique<Relays>()) {}

Vst3LentRunLoop::~Vst3LentRunLoop()
{
    // JUCE's view leaves the loop at its removal; what a view that was never removed left registered goes now.
    const auto end = [] (auto& relayed, auto&& unregistration)
    {
        for (auto& [handler, relay, takenBy] : relayed)
        {
            relay->cut();
            for (const auto& [loop, registrations] : takenBy)
            {
                unregistration (*loop, *relay);
                loop->release();
            }
            relay->letGo();
        }
    };
    end (relays->events, [] (Linux::IRunLoop& loop, auto& relay) { loop.unregisterEventHandler (&relay); });
    end (relays->timers, [] (Linux::IRunLoop& loop, auto& relay) { loop.unregisterTimer (&relay); });
    lend (nullptr);
}

tresult PLUGIN_API Vst3LentRunLoop::queryInterface (const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    QUERY_INTERFACE (iid, object, FUnknown::iid, Linux::IRunLoop)
    QUERY_INTERFACE (iid, object, Linux::IRunLoop::iid, Linux::IRunLoop)
    *object = nullptr;
    return kNoInterface;
}

void Vst3LentRunLoop::lend (Linux::IRunLoop* hostsLoop)
{
    // The host's release is made outside the turn, which the host's answers may need.
    if (hostsLoop != nullptr)
        hostsLoop->addRef();
    Linux::IRunLoop* before = nullptr;
    {
        const std::scoped_lock lock (turn);
        before = std::exchange (lent, hostsLoop);
    }
    if (before != nullptr)
        before->release();
}

bool Vst3LentRunLoop::isLent()
{
    const std::scoped_lock lock (turn);
    return lent != nullptr;
}

template <typename Handler, typename Registration>
tresult Vst3LentRunLoop::registerThrough (Handler* handler, Registration&& registration)
{
    if (handler == nullptr)
        return kInvalidArgument;

    // Counted as taken before the host is asked, so that an unregistration meanwhile finds it; taken back if refused.
    Linux::IRunLoop* loop = nullptr;
    RelayOf<Handler>* relay = nullptr;
    {
        const std::scoped_lock lock (turn);
        if (lent == nullptr)
            return kResultFalse;
        loop = lent;
        auto& relayed = relays->of<Handler>();
        auto found = std::ranges::find (relayed, handler, &Relayed<Handler>::handler);
        if (found == relayed.end())
            found = relayed.insert (relayed.end(), { handler, new RelayOf<Handler>, {} });
        found->relay->arm (handler);
        auto taken = std::ranges::find (found->takenBy, loop, &Taken::loop);
        if (taken == found->takenBy.end())
        {
            loop->addRef();
            taken = found->takenBy.insert (found->takenBy.end(), { loop, 0 });
        }
        ++taken->registrations;
        relay = found->relay;
        relay->hold();
        loop->addRef();
    }

    const auto countBefore = relay->countNow();
    const auto result = registration (*loop, *relay);
    if (succeeded (result))
        relay->taken (countBefore);
    else
    {
        Linux::IRunLoop* refused = nullptr;
        {
            const std::scoped_lock lock (turn);
            auto& relayed = relays->of<Handler>();
            if (const auto found = std::ranges::find (relayed, handler, &Relayed<Handler>::handler);
                found != relayed.end())
                if (const auto taken = std::ranges::find (found->takenBy, loop, &Taken::loop);
                    taken != found->takenBy.end() && --taken->registrations == 0)
                {
                    refused = taken->loop;
                    found->takenBy.erase (taken);
                    if (found->takenBy.empty())
                        found->relay->cut();
                }
        }
        if (refused != nullptr)
            refused->release();
    }
    relay->letGo();
    loop->release();
    return result;
}

template <typename Handler, typename Unregistration>
tresult Vst3LentRunLoop::unregisterThrough (Handler* handler, Unregistration&& unregistration)
{
    std::vector<Taken> takenBy;
    RelayOf<Handler>* relay = nullptr;
    {
        const std::scoped_lock lock (turn);
        auto& relayed = relays->of<Handler>();
        const auto found = std::ranges::find (relayed, handler, &Relayed<Handler>::handler);
        if (handler == nullptr || found == relayed.end() || found->takenBy.empty())
            return kResultFalse;
        takenBy = std::exchange (found->takenBy, {});
        relay = found->relay;
        relay->hold();
    }

    // Called no more from now on, by a host that keeps it or one that calls it meanwhile on another thread.
    relay->cut();
    tresult result = kResultOk;
    for (const auto& [loop, registrations] : takenBy)
    {
        if (const auto left = unregistration (*loop, *relay); !succeeded (left))
            result = left;
        loop->release();
    }
    relay->letGo();
    return result;
}

tresult PLUGIN_API Vst3LentRunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    return registerThrough (handler, [fd] (Linux::IRunLoop& loop, Linux::IEventHandler& relay)
                            { return loop.registerEventHandler (&relay, fd); });
}

tresult PLUGIN_API Vst3LentRunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    return unregisterThrough (handler, [] (Linux::IRunLoop& loop, Linux::IEventHandler& relay)
                              { return loop.unregisterEventHandler (&relay); });
}

tresult PLUGIN_API Vst3LentRunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    return registerThrough (handler, [milliseconds] (Linux::IRunLoop& loop, Linux::ITimerHandler& relay)
                            { return loop.registerTimer (&relay, milliseconds); });
}

tresult PLUGIN_API Vst3LentRunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    return unregisterThrough (handler, [] (Linux::IRunLoop& loop, Linux::ITimerHandler& relay)
                              { return loop.unregisterTimer (&relay); });
}
