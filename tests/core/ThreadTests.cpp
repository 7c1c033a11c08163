/*
 * Exercises locks, the index FIFO, the worker pool, the repeated runner and turn taking with real
 * threads and real time. Most tests start work on other threads, let it signal through atomics,
 * and poll those from the test thread with a pump that gives up in the end. Job is the work handed
 * to the pool: it counts its runs and ends itself on destruction. Whatever a body or callback
 * captures is declared before the object that runs it, or outlives it by an enclosing block, since
 * a run may still be going on while the test's scope unwinds.
 */
#include "core/system/CPUID.h"
#include "core/threads/CriticalSection.h"
#include "core/threads/LockFreeFifoIndex.h"
#include "core/threads/RepeatedRunner.h"
#include "core/threads/SpinLocks.h"
#include "core/threads/TakeTurns.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadWork.h"
#include "support/MessagePump.h"

#include <gmock/gmock.h>

#include <future>
#include <shared_mutex>
#include <thread>

using namespace basekit;
using namespace testing;
using Outcome = RepeatedRunner::CallbackResult;

namespace
{
struct Job : miniwl::ThreadWork
{
    // The default body does nothing, so a plain Job serves as a mere counter of the pool's visits.
    explicit Job (std::function<void()> work = [] {}) : body (std::move (work)) {}
    // Stopping has to happen here: once the base class destructor runs, body and runs are already
    // destroyed, and a worker could still be using them.
    ~Job() override { stop(); }

    void run() override
    {
        // Counted before the body runs, so runs > 0 means that a run has begun, not that it has
        // ended, and a throwing body is counted too.
        ++runs;
        body();
    }

    std::function<void()> body;
    std::atomic<int> runs = 0;
};

/** Returns once the pool has come round several more times. */
void letThePoolTurn()
{
    // A fresh job that has run four times shows that the pool has gone on handing out work since
    // the call.
    Job witness;
    witness.start();
    ASSERT_TRUE (test::pumpUntil ([&] { return witness.runs >= 4; }));
}

// Matches a span by its parts and ignores its token. The second part begins at slot 0 whenever a
// span wraps, hence the fixed 0.
auto isSpan (int start1, int size1, int size2)
{
    return FieldsAre (_, start1, size1, 0, size2);
}

template <typename Lock>
struct LockThreads : Test
{};

using Locks = Types<BackoffSpinLock, SpinLock, SpinCounter, CriticalSection>;
TYPED_TEST_SUITE (LockThreads, Locks);
} // namespace

TYPED_TEST (LockThreads, AWaiterGetsInOnlyAfterTheHolderHasLeft)
{
    TypeParam lock;
    int guarded = 0;
    std::unique_lock held (lock);
    // The temporary lock lives to the end of the return expression, so guarded is copied into the
    // result while the lock is still held.
    auto seen = std::async (std::launch::async, [&] { return std::scoped_lock (lock), guarded; });

    EXPECT_EQ (seen.wait_for (std::chrono::milliseconds (150)), std::future_status::timeout);
    // Written only after the waiter has been seen blocked: a waiter that got in too early would
    // have returned 0.
    guarded = 1;
    held.unlock();
    EXPECT_EQ (seen.get(), 1);
}

TEST (SpinCounterThreads, SharedHoldersEnterTogetherAndKeepAnExclusiveOneOut)
{
    SpinCounter counter;
    // Both are taken on one thread, so shared holders that excluded each other would hang right
    // here.
    std::shared_lock first (counter), second (counter);
    auto exclusive = std::async (std::launch::async, [&] { const std::scoped_lock held (counter); });

    first.unlock();
    EXPECT_EQ (exclusive.wait_for (std::chrono::milliseconds (150)), std::future_status::timeout);
    // No get() is needed: the future of std::async waits in its destructor, and it is destroyed
    // before the locks and the counter. If the exclusive holder never got in, the test would hang
    // there.
    second.unlock();
}

TEST (LockFreeFifoIndex, SpansWrapAndKeepOneSlotEmpty)
{
    LockFreeFifoIndex fifo (7);
    EXPECT_THAT (fifo.prepareToWrite (10), isSpan (0, 7, 0));
    // Nothing has been written yet, so the read span carries the empty token.
    EXPECT_EQ (fifo.prepareToRead (1).token, LockFreeFifoIndex::Token {});

    // Seven items take a ring of eight slots. After six writes and two reads, slots 2 to 5 are
    // full and three may be written: 6 and 7, then 0 after the wrap.
    fifo.finishedWrite (fifo.prepareToWrite (6).token, 6);
    fifo.finishedRead (fifo.prepareToRead (2).token, 2);
    EXPECT_THAT (fifo.prepareToWrite (10), isSpan (6, 2, 1));
    EXPECT_THAT (fifo.prepareToRead (10), isSpan (2, 4, 0));

    // Now seven items are stored and slot 1 alone is empty, so nothing more can be written, and a
    // read gets slots 2 to 7 and then 0.
    fifo.finishedWrite (fifo.prepareToWrite (3).token, 3);
    EXPECT_EQ (fifo.prepareToWrite (1).total(), 0);
    EXPECT_THAT (fifo.prepareToRead (10), isSpan (2, 6, 1));
}

TEST (LockFreeFifoIndex, AResizeRefusesOlderSpans)
{
    LockFreeFifoIndex fifo (7);
    const auto old = fifo.prepareToWrite (3);
    // The count given here includes the slot kept empty: 4 leaves room for 3, whereas the
    // constructor's 7 left room for 7.
    fifo.setCapacity (4);

    EXPECT_FALSE (fifo.finishedWrite (old.token, 3));
    // An empty token is refused as well, whatever count comes with it.
    EXPECT_FALSE (fifo.finishedRead ({}, 1));
    EXPECT_THAT (fifo.prepareToWrite (10), isSpan (0, 3, 0));
}

TEST (FifoThreads, AMillionNumbersCrossInOrder)
{
    constexpr int total = 1'000'000, capacity = 9'999;
    LockFreeFifoIndex fifo (capacity);
    std::vector<int> ring (capacity + 1);

    // Runs one side of the FIFO to the end. The producer and the consumer differ only in the
    // member functions they call, their batch size and what they do with a slot.
    const auto transfer = [&] (auto prepare, auto commit, int batch, auto visit)
    {
        // An empty span moves nothing forward, so the loop yields and asks again until the other
        // side has caught up.
        for (int done = 0; done < total; Thread::yield())
        {
            // Never asks for more than is left, so done ends exactly at total.
            const auto span = (fifo.*prepare) (std::min (batch, total - done));
            for (int i = 0; i < span.total(); ++i)
                visit (ring[static_cast<std::size_t> (i < span.size1 ? span.start1 + i : i - span.size1)], done++);
            (fifo.*commit) (span.token, span.total());
        }
    };

    // The batch sizes, 3001 here and 4999 for the reader, do not divide the ring's 10,000 slots,
    // so the spans wrap at ever different places.
    const std::jthread producer (transfer, &LockFreeFifoIndex::prepareToWrite, &LockFreeFifoIndex::finishedWrite, 3001,
                                 [] (int& slot, int number) { slot = number; });
    int misplaced = 0;
    transfer (&LockFreeFifoIndex::prepareToRead, &LockFreeFifoIndex::finishedRead, 4999,
              [&] (int slot, int number) { misplaced += slot != number; });
    EXPECT_EQ (misplaced, 0);
}

TEST (WorkerThreads, EveryJobRunsAloneAtMostOnceIn10MsAndNeverAfterStop)
{
    const auto startMs = Time::getSteadyMillis();
    std::array<Job, 8> jobs;
    for (auto& job : jobs)
    {
        // The flag sits behind a shared pointer because std::function needs a copyable callable
        // and an atomic cannot be copied.
        job.body = [&job, inside = std::make_shared<std::atomic<bool>>()]
        {
            // A true value found here would mean that a second worker is inside the same job.
            EXPECT_FALSE (inside->exchange (true));
            job.start(); // Starting a job that is handed out must not give it to a second worker.
            Thread::sleep (2);
            *inside = false;
        };
        job.start();
        job.start();
    }
    ASSERT_TRUE (
        test::pumpUntil ([&] { return std::ranges::all_of (jobs, [] (auto& job) { return job.runs >= 10; }); }));

    for (auto& job : jobs)
    {
        job.stop();
        // After 95 ms, for instance, 95 / 10 + 1 = 10 runs are allowed. The exchange also sets the
        // count to zero for the check at the end.
        EXPECT_LE (job.runs.exchange (0), (Time::getSteadyMillis() - startMs) / 10 + 1);
        // A start after stop() must have no effect, which the zero counts below confirm once the
        // pool has turned.
        job.start();
    }
    letThePoolTurn();
    for (auto& job : jobs)
        EXPECT_EQ (job.runs, 0);
}

TEST (WorkerThreads, AsManyJobsRunAtOnceAsThereArePhysicalCoresUpToFour)
{
    // Eight jobs are more than the four workers allowed at most, so there is a job waiting for any
    // worker too many.
    const int numWorkers = std::min (juce::SystemStats::getNumPhysicalCpus(), 4);
    std::atomic<int> running = 0;
    std::atomic<bool> released = false;
    std::array<Job, 8> jobs;
    for (auto& job : jobs)
    {
        job.body = [&]
        {
            ++running;
            while (!released)
                Thread::sleep (1);
            --running;
        };
        job.start();
    }

    // Only expected, not asserted: an early return would skip the release below, and the jobs'
    // destructors would wait for bodies that never end.
    EXPECT_TRUE (test::pumpUntil ([&] { return running == numWorkers; }));
    EXPECT_FALSE (test::pumpUntil ([&] { return running > numWorkers; }, std::chrono::milliseconds (100)));
    released = true;
}

TEST (WorkerThreads, AJobFirstRunsMoreThan10MsAfterItWasMade)
{
    std::atomic<std::int64_t> firstRunMs = 0;
    // Read before the job is made, so the measured wait can only come out too long by the time
    // spent in between.
    const auto madeMs = Time::getSteadyMillis();
    Job job (
        [&]
        {
            // Has to be zero at each run, as a failed exchange overwrites it; this way only the
            // first run stores its time.
            std::int64_t none = 0;
            firstRunMs.compare_exchange_strong (none, Time::getSteadyMillis());
        });
    job.start();
    // The run is counted before its body runs, so wait for the body's own reading of the clock.
    ASSERT_TRUE (test::pumpUntil ([&] { return firstRunMs != 0; }));
    EXPECT_GT (firstRunMs - madeMs, 10);
}

TEST (WorkerThreads, StopWaitsForTheRunInProgress)
{
    bool finished = false;
    Job job;
    job.body = [&]
    {
        // Keeps the run going until stop() has been called, so that the 30 ms after it fall within
        // that call.
        while (!job.isStopping())
            Thread::sleep (1);
        Thread::sleep (30);
        finished = true;
    };
    job.start();
    ASSERT_TRUE (test::pumpUntil ([&] { return job.runs > 0; }));
    job.stop();
    EXPECT_TRUE (finished);
}

TEST (WorkerThreads, AJobThatHangsDoesNotHoldUpThoseListedBehindIt)
{
    // With a single worker, the hanging job would occupy the whole pool and quick could never run.
    if (miniwl::CPUID::getNumPhysicalCores() < 2)
        GTEST_SKIP() << "The pool has one worker";

    Job hanging, quick;
    hanging.body = [&]
    {
        while (!hanging.isStopping())
            Thread::sleep (1);
    };
    hanging.start();
    quick.start();
    EXPECT_TRUE (test::pumpUntil ([&] { return hanging.runs > 0 && quick.runs > 5; }));
}

TEST (WorkerThreads, AThrowingJobKeepsItsTurnAndThePoolGoesWithTheLastJob)
{
    for (int life = 0; life < 2; ++life)
    {
        // Holds in the second round only if the pool went with the first round's jobs; the second
        // round then shows that it can be made again.
        EXPECT_EQ (miniwl::SharedSingleton<miniwl::SlaveThreadManager>::get(), nullptr);
        Job neverStarted, throwing ([] { throw 3; });
        throwing.start();
        EXPECT_TRUE (test::pumpUntil ([&] { return throwing.runs > 5; }));
        EXPECT_EQ (neverStarted.runs, 0);
    }
}

TEST (RunnerThreads, TasksEndAtTheirMaximumWhenFinishedOrWhenTheyThrow)
{
    // Declared outside the block that holds the runner, and read only after it, when the runner's
    // user is gone.
    std::vector<int> limited, finishing, throwing, slowed, never;
    std::atomic<bool> done = false;
    {
        const RepeatedRunner::User runner;
        const auto add = [&] (std::vector<int>& counts, int maxRuns, std::function<Outcome (RelativeTime&)> body)
        {
            // Copies body, because add() returns before the first callback comes, but refers to
            // counts, which outlives the runner.
            const auto record = [&counts, body] (int count, int, RelativeTime& interval)
            {
                counts.push_back (count);
                return body (interval);
            };
            return runner->addTask (record, maxRuns, RelativeTime::milliseconds (1));
        };

        const int id = add (limited, 3, [] (auto&) { return Outcome::Continue; });
        EXPECT_EQ (add (finishing, -1, [] (auto&) { return Outcome::Finished; }), id + 1);
        add (throwing, -1, [] (auto&) -> Outcome { throw 3; });
        // Writing to the interval moves the next run 1000 seconds away, so a single run is seen,
        // although the task goes on.
        add (slowed, -1, [] (auto& interval) { return interval = RelativeTime::seconds (1000), Outcome::Continue; });
        add (never, 0, [] (auto&) { return Outcome::Continue; });

        // At 60 ms this comes long after the other tasks' interval of 1 ms, which gives them time
        // for runs they should not make.
        runner->addTask ([&] (int, int, auto&) { return done = true, Outcome::Finished; }, -1,
                         RelativeTime::milliseconds (60));
        ASSERT_TRUE (test::pumpUntil ([&] { return done.load(); }));
    }
    EXPECT_THAT (limited, ElementsAre (1, 2, 3));
    EXPECT_THAT ((std::array { finishing, throwing, slowed }), Each (ElementsAre (1)));
    EXPECT_THAT (never, IsEmpty());
}

TEST (RunnerThreads, RunsMissedBehindASlowCallbackAreMadeUpInARow)
{
    std::string calls;
    std::atomic<bool> done = false;
    const auto startMs = Time::getSteadyMillis();
    const RepeatedRunner::User runner;

    const auto periodic = [&] (int count, int, RelativeTime&)
    {
        // The start was read before the task was added, so run number count can never come earlier
        // than 50 * count ms after it.
        EXPECT_GE (Time::getSteadyMillis() - startMs, 50 * count);
        calls += 'p';
        return Outcome::Continue;
    };
    const auto last = [&] (int, int, RelativeTime&) { return calls += '.', done = true, Outcome::Finished; };
    const auto slow = [&] (int, int, RelativeTime&)
    {
        runner->addTask (periodic, 3, RelativeTime::milliseconds (50));
        runner->addTask (last, 1, RelativeTime());
        // Sleeps past 50, 100 and 150 ms, so all three periodic runs are overdue when the callback
        // returns.
        Thread::sleep (175);
        return Outcome::Finished;
    };

    runner->addTask (slow, -1, RelativeTime());
    ASSERT_TRUE (test::pumpUntil ([&] { return done.load(); }));
    EXPECT_EQ (calls, "ppp.");
}

// Every item is taken once, on what the thread that takes it owns: with helpers, where no helper may start, and where
// none can make what it would own, which leaves every turn to the calling thread.
TEST (TakeTurnsThreads, EveryItemIsTakenOnceWhereHelpersOrWhatTheyWouldOwnCannotBeHad)
{
    struct Way
    {
        const char* name;
        bool mayStart, ownFails;
    };

    struct Own
    {
        std::thread::id maker;
    };

    constexpr int count = 64;

    for (const auto& [name, mayStart, ownFails] :
         { Way { "helpers", true, false }, Way { "no helper may start", false, false },
           Way { "no helper can make its own", true, true } })
    {
        // The calling thread's own, marked with its id, as a helper's is marked when it is made.
        Own callers { std::this_thread::get_id() };
        std::vector<int> taken (count);
        // Plain elements suffice: an item's slots are written by the thread that takes it, and
        // read after takeTurns() has returned.
        std::vector<std::thread::id> owners (count), takers (count);

        miniwl::takeTurns (
            count, callers,
            [&]
            {
                if (ownFails)
                    throw std::bad_alloc();

                return Own { std::this_thread::get_id() };
            },
            [&] (int item, Own& own)
            {
                ++taken[static_cast<std::size_t> (item)];
                owners[static_cast<std::size_t> (item)] = own.maker;
                takers[static_cast<std::size_t> (item)] = std::this_thread::get_id();
            },
            [&] { return mayStart; });

        EXPECT_THAT (taken, Each (1)) << name;
        EXPECT_EQ (owners, takers) << name;

        // With helpers at work, which thread takes an item is open, so only the other two ways can
        // name the taker.
        if (!mayStart || ownFails)
        {
            EXPECT_THAT (takers, Each (callers.maker)) << name;
        }
    }
}
