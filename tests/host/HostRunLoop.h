#pragma once

#include "host/HostObject.h"

#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include <poll.h>

namespace test
{
/** A host's run loop, run by the thread that calls runUntil(): it calls each handler whose file can be read, and each
    timer that is due. It keeps the handlers that have left it, which a careless host may still call (callTheLeft(),
    callEveryOne()), and counts the registrations and unregistrations of every one. It keeps no count of the handlers
    it is given unless it is made to, when it takes a reference at each registration and lets go of them all only at
    letGo() or its end. One thread. */
class HostRunLoop final : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
    using IEventHandler = Steinberg::Linux::IEventHandler;
    using ITimerHandler = Steinberg::Linux::ITimerHandler;

    explicit HostRunLoop (bool counts = false) : counts (counts) {}
    ~HostRunLoop() { letGo(); }
    HostRunLoop (const HostRunLoop&) = delete;
    HostRunLoop& operator= (const HostRunLoop&) = delete;

    Steinberg::tresult PLUGIN_API registerEventHandler (IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        given.push_back ({ handler, fd });
        take (handler);
        ++registrations;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler (IEventHandler* handler) override
    {
        const auto leaving = std::ranges::count (handlers, handler, &Watched::first);
        unregistrations += static_cast<int> (leaving);
        strays += leaving == 0 ? 1 : 0;
        for (const auto& watched : handlers)
            if (watched.first == handler)
                left.push_back (watched);
        std::erase_if (handlers, [&] (const auto& watched) { return watched.first == handler; });
        if (const auto once = std::exchange (asUnregistered, nullptr))
            once();
        return leaving != 0 ? Steinberg::kResultTrue : Steinberg::kInvalidArgument;
    }
    Steinberg::tresult PLUGIN_API registerTimer (ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override
    {
        timers.push_back ({ handler, std::chrono::milliseconds (milliseconds), Clock::now() });
        givenTimers.push_back (handler);
        take (handler);
        ++registrations;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer (ITimerHandler* handler) override
    {
        const auto leaving = std::erase_if (timers, [&] (const auto& timer) { return timer.handler == handler; });
        unregistrations += static_cast<int> (leaving);
        strays += leaving == 0 ? 1 : 0;
        if (leaving != 0)
            leftTimers.push_back (handler);
        return leaving != 0 ? Steinberg::kResultTrue : Steinberg::kInvalidArgument;
    }

    /** Whether any handler watches a file of the loop's. */
    bool watches() const { return !handlers.empty(); }

    /** What the host does once, as the next handler leaves the loop, before that returns. */
    void doAsUnregistered (std::function<void()> once) { asUnregistered = std::move (once); }

    /** Runs until `done` says so, or for at most 20 s; gives `done`'s last answer. */
    template <typename Done>
    bool runUntil (Done&& done)
    {
        for (const auto end = Clock::now() + std::chrono::seconds (20); Clock::now() < end;)
        {
            if (done())
                return true;

            callDueTimers();
            std::vector<pollfd> files;
            for (const auto& [handler, fd] : handlers)
                files.push_back ({ fd, POLLIN, 0 });
            if (poll (files.data(), files.size(), 5) <= 0)
                continue;

            // A handler may leave the loop, and end, in the call of another.
            const auto watched = handlers;
            for (std::size_t index = 0; index < files.size(); ++index)
                if ((files[index].revents & POLLIN) != 0 && std::ranges::count (handlers, watched[index]) != 0)
                    watched[index].first->onFDIsSet (files[index].fd);
        }
        return done();
    }

    /** Calls every handler and timer that has left the loop, as a host that keeps them by mistake would. */
    void callTheLeft()
    {
        for (const auto& [handler, fd] : left)
            handler->onFDIsSet (fd);
        for (auto* const timer : leftTimers)
            timer->onTimer();
    }

    /** Calls every handler and timer that it was ever given, there or not, as a host that keeps them would. */
    void callEveryOne()
    {
        for (const auto& [handler, fd] : given)
            handler->onFDIsSet (fd);
        for (auto* const timer : givenTimers)
            timer->onTimer();
    }

    /** Lets go of the references it took; says whether each handler's last release answered that it had no users
        left. */
    bool letGo()
    {
        std::vector<std::pair<Steinberg::FUnknown*, Steinberg::uint32>> lastLeft;
        for (auto* const handler : std::exchange (held, {}))
        {
            const auto left = handler->release();
            if (const auto known = std::ranges::find (lastLeft, handler, &decltype (lastLeft)::value_type::first);
                known != lastLeft.end())
                known->second = left;
            else
                lastLeft.emplace_back (handler, left);
        }
        return std::ranges::all_of (lastLeft, [] (const auto& last) { return last.second == 0; });
    }

    // The registrations made, those taken away, and the unregistrations of a handler that the loop had not.
    int registrations = 0, unregistrations = 0, strays = 0;

private:
    using Clock = std::chrono::steady_clock;
    using Watched = std::pair<IEventHandler*, Steinberg::Linux::FileDescriptor>;

    struct Timer
    {
        ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    void callDueTimers()
    {
        // A timer may leave the loop in the call of another.
        const auto now = Clock::now();
        const auto running = timers;
        for (const auto& timer : running)
            if (timer.due <= now && std::ranges::count (timers, timer.handler, &Timer::handler) != 0)
            {
                std::ranges::find (timers, timer.handler, &Timer::handler)->due = now + timer.interval;
                timer.handler->onTimer();
            }
    }

    void take (Steinberg::FUnknown* handler)
    {
        if (!counts)
            return;
        handler->addRef();
        held.push_back (handler);
    }

    const bool counts;
    std::vector<Watched> handlers, left, given;
    std::vector<Timer> timers;
    std::vector<ITimerHandler*> leftTimers, givenTimers;
    std::vector<Steinberg::FUnknown*> held;
    std::function<void()> asUnregistered;
};
} // namespace test
