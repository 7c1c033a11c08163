#pragma once

#include "core/singletons/SharedSingleton.h"
#include "core/time/Time.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace basekit
{
/** Runs callbacks at fixed intervals, one after another, on a thread that all plug-in instances share.

        RepeatedRunner::User runner;
        runner->addTask (poll, RepeatedRunner::noLimit, RelativeTime::seconds (1));

    The last User to go waits for the callback in progress and drops the unfinished tasks. So a callback must not
    create, own or destroy a User of the runner.
*/
class RepeatedRunner : public MiniWheelSharedSingleton<RepeatedRunner>
{
public:
    enum class CallbackResult
    {
        Continue = 0,
        Finished = 1
    };

    /** `runCount` starts at 1. A change to `interval` counts from the time at which this run was due. No lock is held.
        A callback that throws is finished. */
    using Callback = std::function<CallbackResult (int runCount, int maxRuns, RelativeTime& interval)>;

    static constexpr int noLimit = -1;

    /** Throws std::system_error if the thread cannot be started. */
    RepeatedRunner();
    ~RepeatedRunner();

    /** The first run comes one interval from now; runs that were missed are made up. An interval below 1 ms counts as
        1 ms, and a maximum of 0 means no run. Returns an id that is unique in the process. Any thread but the audio
        thread, also from inside a callback. */
    int addTask (Callback callback, int maxRuns, RelativeTime interval);

private:
    struct RunTask
    {
        Callback callback;
        int runCount;
        int maxRuns;
        RelativeTime interval;
        std::int64_t lastRunMs;
    };

    void tick();
    CallbackResult runWhileDue (RunTask& task) noexcept;

    std::atomic<bool> stopping { false };
    std::mutex additionLock;
    std::map<int, RunTask> additions;
    std::map<int, RunTask> tasks; // The runner thread's own.
    std::thread thread;
};
} // namespace basekit
