#include "core/threads/ThreadWork.h"

#include "core/system/CPUID.h"
#include "core/threads/SpinLocks.h"
#include "core/time/Time.h"

#include <concurrentqueue/concurrentqueue.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace miniwl
{
namespace
{
constexpr int maxWorkers = 4;
constexpr int minRunIntervalMs = 10;
constexpr int noJobSleepMs = 10, handOutSleepMs = 1, noWorkerWaitMs = 100, workerWaitMs = 500, exitWaitMs = 10'000;
constexpr std::size_t returnQueueCapacity = 1024;
} // namespace

/** The pool: a thread that hands listed jobs to idle workers, and lists them again when they come back.

    Most runs only find that there is nothing to do, which costs far less than waking a thread. So a worker goes on to
    the other listed jobs by itself, and a second one is woken only if jobs are still waiting a millisecond later.
*/
class SlaveThreadManager final : private juce::Thread
{
public:
    SlaveThreadManager() : juce::Thread ("mw_ThreadWorkQueue_working_thread_manager")
    {
        for (int index = 0; index < std::min (CPUID::getNumPhysicalCores(), maxWorkers); ++index)
            workers.push_back (std::make_unique<SlaveWorkThread> (*this, index));
        for (auto& worker : workers)
            worker->startThread (Priority::normal);
        startThread (Priority::normal);
    }

    ~SlaveThreadManager() override
    {
        for (auto& worker : workers)
            worker->stopThread (exitWaitMs);
        stopThread (exitWaitMs);
    }

    void list (ThreadWork& job) noexcept
    {
        const std::scoped_lock guard (listLock);
        job.appendTo (jobs);
    }

    void unlist (ThreadWork& job) noexcept
    {
        const std::scoped_lock guard (listLock);
        job.unlink();
    }

private:
    using State = ThreadWork::State;

    struct SlaveWorkThread final : juce::Thread
    {
        SlaveWorkThread (SlaveThreadManager& owner, int index)
            : juce::Thread ("mw_ThreadWorkQueue_working_thread_" + juce::String (index)), manager (owner)
        {}

        void run() override
        {
            for (; !threadShouldExit(); wait (workerWaitMs))
            {
                for (auto* job = slot.load(); job != nullptr;)
                {
                    job->runIfDue();
                    manager.handBack (*job);
                    slot = job = manager.takeNextJob();
                    if (job == nullptr)
                        manager.notify();
                }
            }
        }

        SlaveThreadManager& manager;
        std::atomic<ThreadWork*> slot { nullptr };
    };

    void run() override
    {
        while (!threadShouldExit())
        {
            auto* worker = findIdleWorker();
            if (worker == nullptr)
            {
                drainReturned();
                wait (noWorkerWaitMs);
            }
            else if (auto* job = takeNextJob())
            {
                worker->slot = job;
                worker->notify();
                sleep (handOutSleepMs);
            }
            else
            {
                drainReturned();
                sleep (noJobSleepMs);
            }
        }
    }

    SlaveWorkThread* findIdleWorker() const noexcept
    {
        for (auto& worker : workers)
            if (worker->slot.load() == nullptr)
                return worker.get();
        return nullptr;
    }

    /** Takes the oldest listed job and marks it as handed out. Null if there is none. */
    ThreadWork* takeNextJob() noexcept
    {
        const std::scoped_lock guard (listLock);
        while (auto* job = jobs.first())
        {
            job->unlink();
            if (job->changeState (State::idle, State::handedOut))
                return job;
        }
        return nullptr;
    }

    void handBack (ThreadWork& job) noexcept
    {
        if (!returned.enqueue (&job))
            relist (job);
    }

    void drainReturned() noexcept
    {
        for (ThreadWork* job = nullptr; returned.try_dequeue (job);)
            relist (*job);
    }

    void relist (ThreadWork& job) noexcept
    {
        // A stopping job is not listed again: stop() could sleep through every one of its short idle moments.
        const std::scoped_lock guard (listLock);
        if (job.isStopping())
            job.state = State::stopped;
        else if (job.changeState (State::handedOut, State::idle))
            job.appendTo (jobs);
    }

    BackoffSpinLock listLock;
    ListObj<ThreadWork> jobs;
    moodycamel::ConcurrentQueue<ThreadWork*> returned { returnQueueCapacity };
    std::vector<std::unique_ptr<SlaveWorkThread>> workers;
};

ThreadWork::ThreadWork() : lastRunMs (basekit::Time::getSteadyMillis()) {}

ThreadWork::~ThreadWork()
{
    stop();
}

void ThreadWork::start() noexcept
{
    pool->list (*this);
}

void ThreadWork::stop() noexcept
{
    disabled = true;
    for (Backoff backoff; !changeState (State::idle, State::stopped) && state != State::stopped;)
        backoff.wait();
    pool->unlist (*this);
}

void ThreadWork::runIfDue() noexcept
{
    const auto now = basekit::Time::getSteadyMillis();
    if (isStopping() || now - lastRunMs <= minRunIntervalMs)
        return;

    lastRunMs = now;
    try
    {
        run();
    }
    catch (...)
    {
        // Nobody is there to be told, and the host must live on. The job has its next turn as usual.
    }
}
} // namespace miniwl
