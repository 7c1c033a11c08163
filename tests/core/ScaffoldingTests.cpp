#include "support/AllocationGuard.h"
#include "support/WaitGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// Every "allocates nothing" test stands on this one.
TEST (AllocationGuard, SeesNewAndMalloc)
{
    const test::AllocationGuard guard;
    auto* volatile block = std::malloc (16);
    std::free (block);
    const auto afterMalloc = guard.count();

    std::vector<int> numbers (100);
    block = numbers.data();
    const auto afterNew = guard.count();

    EXPECT_EQ (afterMalloc, 2);
    EXPECT_EQ (afterNew, 3);
}

namespace
{
/** Whether the thread is asleep, as the system's own table of the process's threads shows it. */
bool sleeps (pid_t thread)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (thread) + "/stat");
    const std::string line { std::istreambuf_iterator<char> (stat), {} };
    const auto end = line.rfind (')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}
} // namespace

// Every "waits for nothing" test stands on this one. The sanitizers' builds count nothing.
TEST (WaitGuard, SeesLocksSleepsFutexWaitsAndFilesButNotTries)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP();
#endif
    std::mutex mutex;
    std::atomic<int> flag = 1;
    std::atomic<bool> aboutToWait = false;
    const auto waiter = gettid();

    // Clears the flag only once this thread sleeps in its wait, however late a loaded machine lets it get there:
    // a flag cleared before the wait begins lets the wait return at once. A system whose table never shows it asleep
    // has the flag cleared in the end all the same, and the count tells.
    std::jthread waker (
        [&]
        {
            aboutToWait.wait (false);
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                 !sleeps (waiter) && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            flag = 0;
            flag.notify_one();
        });

    const test::WaitGuard guard;
    if (mutex.try_lock())
        mutex.unlock();
    const auto afterTry = guard.count();

    mutex.lock();
    mutex.unlock();
    std::this_thread::sleep_for (std::chrono::microseconds (1));
    const auto afterSleep = guard.count();

    aboutToWait = true;
    aboutToWait.notify_one();
    flag.wait (1);
    const auto afterWait = guard.count();

    std::ifstream ("/proc/self/stat").get();
    const auto afterFile = guard.count();

    EXPECT_EQ (afterTry, 0);
    EXPECT_EQ (afterSleep, 2);
    EXPECT_GE (afterWait, 3);
    EXPECT_GT (afterFile, afterWait);
}
