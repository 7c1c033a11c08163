#pragma once

#include "core/memory/ListObj.h"
#include "core/singletons/SharedSingleton.h"

#include <atomic>
#include <cstdint>

namespace miniwl
{
class SlaveThreadManager;

/** A periodic job of the process-wide worker pool, which lives from the first job to the last.

    Once the job is started, run() is called again and again, round robin with the other jobs: at most once in 10 ms,
    and never on two workers at once. A derived class calls stop() in its own destructor, before its data goes.
    Nothing here is for the audio thread.
*/
class ThreadWork : public ListObj<ThreadWork>
{
public:
    ThreadWork();
    virtual ~ThreadWork();

    /** Starting twice is harmless. A job that has been stopped never runs again. */
    void start() noexcept;

    /** Waits for a run in progress, so don't call it from run() or while holding a lock that run() takes. */
    void stop() noexcept;

    /** Whether stop() has been called. A long run() can poll this to give up early. */
    bool isStopping() const noexcept { return disabled.load(); }

    /** The job's body, called on a worker with no pool lock held. An exception ends only this run. */
    virtual void run() = 0;

private:
    friend class SlaveThreadManager;

    enum class State
    {
        idle,
        handedOut,
        stopped
    };

    bool changeState (State from, State to) noexcept { return state.compare_exchange_strong (from, to); }
    void runIfDue() noexcept;

    SharedSingleton<SlaveThreadManager>::User pool;
    std::atomic<State> state { State::idle };
    std::atomic<bool> disabled { false };
    std::int64_t lastRunMs;
};
} // namespace miniwl
