#pragma once

#include <mutex>

namespace basekit
{
/** A lock that its owner thread may enter again. It also works with std::scoped_lock and std::unique_lock. */
class CriticalSection
{
public:
    using ScopedLockType = std::lock_guard<const CriticalSection>;

    void enter() const { mutex.lock(); }
    bool tryEnter() const noexcept { return mutex.try_lock(); }
    void exit() const noexcept { mutex.unlock(); }

    void lock() const { enter(); }
    bool try_lock() const noexcept { return tryEnter(); }
    void unlock() const noexcept { exit(); }

private:
    mutable std::recursive_mutex mutex;
};

using ScopedLock = CriticalSection::ScopedLockType;
} // namespace basekit
