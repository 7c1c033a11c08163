#include "core/threads/SpinLocks.h"

#include "core/threads/Thread.h"
#include "platform/Cpu.h"

namespace miniwl
{
void Backoff::wait() noexcept
{
    constexpr int lastRetry = 20, lastPause = 50, lastYield = 80, lastShortSleep = 90, lastMediumSleep = 100;

    if (tries > lastMediumSleep)
        return basekit::Thread::sleep (100);

    if (tries > lastYield)
        basekit::Thread::sleep (tries > lastShortSleep ? 10 : 1);
    else if (tries > lastPause)
        basekit::Thread::yield();
    else if (tries > lastRetry)
        platform::cpuPause();
    ++tries;
}
} // namespace miniwl

namespace basekit
{
namespace
{
template <typename Attempt>
void retryWithSleeps (Attempt attempt) noexcept
{
    constexpr unsigned triesBetweenSleeps = 40;
    constexpr int sleepMs = 100;

    for (unsigned failures = 1; !attempt(); ++failures)
        if (failures % triesBetweenSleeps == 0)
            Thread::sleep (sleepMs);
}
} // namespace

void SpinLock::enter() noexcept
{
    for (int quickRetries = 20; !tryEnter();)
    {
        if (quickRetries > 0)
            --quickRetries;
        else
            Thread::yield();
    }
}

void SpinCounter::acquireShared() noexcept
{
    retryWithSleeps (
        [this]
        {
            // Losing a race against another shared holder is no reason to sleep.
            for (int seen = holders.load(); seen != exclusive;)
                if (holders.compare_exchange_weak (seen, seen + 1))
                    return true;
            return false;
        });
}

void SpinCounter::acquireExclusive() noexcept
{
    retryWithSleeps (
        [this]
        {
            int none = 0;
            return holders.compare_exchange_strong (none, exclusive);
        });
}
} // namespace basekit
