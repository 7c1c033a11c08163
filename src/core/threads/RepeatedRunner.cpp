#include "core/threads/RepeatedRunner.h"

#include "core/threads/Thread.h"

#include <algorithm>
#include <iterator>

namespace basekit
{
namespace
{
constexpr int pauseBetweenTicksMs = 5;

constinit std::atomic<int> nextTaskId { 0 };

/** Changes when a runner has a new task or has to stop. One without tasks sleeps until then. */
constinit std::atomic<unsigned> wakeUpCalls { 0 };

void wakeUp() noexcept
{
    ++wakeUpCalls;
    wakeUpCalls.notify_all();
}
} // namespace

RepeatedRunner::RepeatedRunner()
    : thread (
        [this]
        {
            // Read before the flag and the additions, so that no call in between is slept through.
            for (unsigned callsSeen = wakeUpCalls; !stopping; callsSeen = wakeUpCalls)
            {
                tick();
                if (tasks.empty())
                    wakeUpCalls.wait (callsSeen);
                else
                    Thread::sleep (pauseBetweenTicksMs);
            }
        })
{}

RepeatedRunner::~RepeatedRunner()
{
    stopping = true;
    wakeUp();
    thread.join();
}

int RepeatedRunner::addTask (Callback callback, int maxRuns, RelativeTime interval)
{
    const int id = nextTaskId++;
    const std::scoped_lock guard (additionLock);
    additions.emplace (id, RunTask { std::move (callback), 0, maxRuns, interval, Time::getSteadyMillis() });
    wakeUp();
    return id;
}

void RepeatedRunner::tick()
{
    {
        const std::scoped_lock guard (additionLock);
        tasks.merge (additions);
    }

    for (auto task = tasks.begin(); task != tasks.end() && !stopping;)
        task = runWhileDue (task->second) == CallbackResult::Finished ? tasks.erase (task) : std::next (task);
}

RepeatedRunner::CallbackResult RepeatedRunner::runWhileDue (RunTask& task) noexcept
try
{
    // On a steady clock, setting the date neither stalls the tasks nor makes up years of runs.
    const auto now = Time::getSteadyMillis();
    while (task.maxRuns < 0 || task.runCount < task.maxRuns)
    {
        const auto due = task.lastRunMs + std::max<std::int64_t> (task.interval.inMilliseconds(), 1);
        if (due > now || stopping)
            return CallbackResult::Continue;

        task.lastRunMs = due;
        if (task.callback (++task.runCount, task.maxRuns, task.interval) == CallbackResult::Finished)
            break;
    }
    return CallbackResult::Finished;
}
catch (...)
{
    return CallbackResult::Finished;
}
} // namespace basekit
