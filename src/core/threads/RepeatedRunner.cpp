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
} // namespace

RepeatedRunner::RepeatedRunner()
    : thread (
        [this]
        {
            for (; !stopping; Thread::sleep (pauseBetweenTicksMs))
                tick();
        })
{}

RepeatedRunner::~RepeatedRunner()
{
    stopping = true;
    thread.join();
}

int RepeatedRunner::addTask (Callback callback, int maxRuns, RelativeTime interval)
{
    const int id = nextTaskId++;
    const std::scoped_lock guard (additionLock);
    additions.emplace (id, RunTask { std::move (callback), 0, maxRuns, interval, Time::getSteadyMillis() });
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
