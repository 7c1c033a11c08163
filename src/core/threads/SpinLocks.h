#pragma once

#include <atomic>
#include <mutex>

/* Busy-wait locks for short regions. None is recursive. Hold them with std::scoped_lock; on the audio thread, which
   must never wait, with std::unique_lock and std::try_to_lock. */
namespace miniwl
{
/** Paces one waiter: retries at once, then pauses, yields, and sleeps for 1, 10 and finally 100 ms. */
class Backoff
{
public:
    /** Call after each failed attempt. */
    void wait() noexcept;

private:
    int tries = 0;
};

/** A one-byte lock whose waiters follow Backoff, so lock() can sleep for 100 ms. */
class BackoffSpinLock
{
public:
    using ScopedLockType = std::lock_guard<BackoffSpinLock>;

    void lock() noexcept
    {
        for (Backoff backoff; !tryLock();)
            backoff.wait();
    }

    bool tryLock() noexcept { return !held.exchange (true, std::memory_order_acquire); }
    bool try_lock() noexcept { return tryLock(); }
    void unlock() noexcept { held.store (false, std::memory_order_release); }

private:
    std::atomic<bool> held { false };
};

/** For code that runs both offline, where it may `wait`, and on the audio thread. Check owns_lock() on the result. */
inline std::unique_lock<BackoffSpinLock> lockOrTry (BackoffSpinLock& lock, bool wait) noexcept
{
    return wait ? std::unique_lock (lock) : std::unique_lock (lock, std::try_to_lock);
}
} // namespace miniwl

using miniwl::BackoffSpinLock;

namespace basekit
{
/** A lock whose waiters retry 20 times and then yield between tries. They never sleep. */
class SpinLock
{
public:
    using ScopedLockType = std::lock_guard<SpinLock>;

    void enter() noexcept;
    bool tryEnter() noexcept { return flag.tryLock(); }
    void exit() noexcept { flag.unlock(); }

    void lock() noexcept { enter(); }
    bool try_lock() noexcept { return tryEnter(); }
    void unlock() noexcept { exit(); }

private:
    BackoffSpinLock flag;
};

/** Admits any number of shared holders or one exclusive holder. A waiter sleeps 100 ms after every 40 tries. */
class SpinCounter
{
public:
    void acquireShared() noexcept;
    void releaseShared() noexcept { holders.fetch_sub (1); }
    void acquireExclusive() noexcept;
    void releaseExclusive() noexcept { holders.store (0); }

    void lock_shared() noexcept { acquireShared(); }
    void unlock_shared() noexcept { releaseShared(); }
    void lock() noexcept { acquireExclusive(); }
    void unlock() noexcept { releaseExclusive(); }

private:
    static constexpr int exclusive = -1;
    std::atomic<int> holders { 0 };
};
} // namespace basekit
