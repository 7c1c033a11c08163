/*
 * Defines functions under the names of C library calls that can block or touch a file, so that the
 * program's calls land here first. Each reports to `onWait`, then calls the library's own
 * function, found through `next`. `onWait` raises the thread's `calls` only while a guard lives on
 * that thread, and a guard's count is the rise since it was made. Both counters belong to one
 * thread, so other threads' calls never show.
 */
#include "support/WaitGuard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace test
{
namespace
{
// The number of live guards on this thread, not a flag, so that the end of an inner guard leaves
// an outer one counting. Constant initialisation lets the wrappers read it at any time, even
// before other statics are set up.
constinit thread_local volatile int guards = 0;
constinit thread_local volatile int calls = 0;
} // namespace

// Kept out of line so that a debugger has a function to stop in, with the waiting call above it on
// the stack.
[[gnu::noinline]] void onGuardedWait() noexcept
{
    calls = calls + 1;
}

// The callers below are compiled out under the sanitizers, hence `maybe_unused`.
[[maybe_unused]] static void onWait() noexcept
{
    if (guards > 0)
        onGuardedWait();
}

WaitGuard::WaitGuard() : callsAtStart (calls)
{
    guards = guards + 1;
}

// Must run on the thread that made the guard, since it lowers that thread's `guards`.
WaitGuard::~WaitGuard()
{
    guards = guards - 1;
}

int WaitGuard::count() const noexcept
{
    // `calls` is never reset, so guards can nest: if one starts at 5 and an inner one at 7, then
    // at 8 they report 3 and 1.
    return calls - callsAtStart;
}
} // namespace test

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace
{
/** The C library's own function of the same name, found on the first call. A static local would take a guard, whose
    waiting goes through `syscall` in turn, so the address is an atomic that two first callers may both fill. */
void* next (std::atomic<void*>& found, const char* name) noexcept
{
    // Relaxed order is enough, as the address is all that is shared and each caller that finds
    // null looks up the same one.
    auto* function = found.load (std::memory_order_relaxed);
    if (function == nullptr)
    {
        // RTLD_NEXT searches after this object; a plain lookup could find the wrapper itself and
        // recurse.
        function = dlsym (RTLD_NEXT, name);
        found.store (function, std::memory_order_relaxed);
    }
    return function;
}

template <typename Result, typename... Arguments>
Result forward (std::atomic<void*>& found, const char* name, Arguments... arguments) noexcept
{
    // Counted before the call, so one that fails or returns at once counts too, and nothing runs
    // afterwards that could change errno.
    test::onWait();
    return reinterpret_cast<Result (*) (Arguments...)> (next (found, name)) (arguments...);
}

// A futex operation that puts the caller to sleep until someone else wakes it.
bool isFutexWait (long operation) noexcept
{
    // The mask drops the flag bits: FUTEX_WAIT with FUTEX_PRIVATE_FLAG is 0 | 128, which comes out
    // as FUTEX_WAIT.
    switch (operation & FUTEX_CMD_MASK)
    {
        case FUTEX_WAIT:
        case FUTEX_WAIT_BITSET:
        case FUTEX_LOCK_PI:
        case FUTEX_WAIT_REQUEUE_PI: return true;
        default: return false;
    }
}
} // namespace

// Each counts the call and passes it on.
#define MVL_FORWARD(name, ...)                                                                                         \
    constinit static std::atomic<void*> real = nullptr;                                                                \
    return forward<decltype (name (__VA_ARGS__))> (real, #name, __VA_ARGS__)

#pragma GCC visibility push(default)
extern "C" {
// An uncontended lock counts as well, because it could have waited.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    MVL_FORWARD (pthread_mutex_lock, mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    MVL_FORWARD (pthread_rwlock_rdlock, lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    MVL_FORWARD (pthread_rwlock_wrlock, lock);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    MVL_FORWARD (pthread_cond_wait, condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
{
    MVL_FORWARD (pthread_cond_timedwait, condition, mutex, until);
}

int pthread_join (pthread_t thread, void** result)
{
    MVL_FORWARD (pthread_join, thread, result);
}

int sem_wait (sem_t* semaphore)
{
    MVL_FORWARD (sem_wait, semaphore);
}

int sem_timedwait (sem_t* semaphore, const timespec* until)
{
    MVL_FORWARD (sem_timedwait, semaphore, until);
}

int nanosleep (const timespec* duration, timespec* left)
{
    MVL_FORWARD (nanosleep, duration, left);
}

int clock_nanosleep (clockid_t clock, int flags, const timespec* duration, timespec* left)
{
    MVL_FORWARD (clock_nanosleep, clock, flags, duration, left);
}

int usleep (useconds_t microseconds)
{
    MVL_FORWARD (usleep, microseconds);
}

FILE* fopen (const char* path, const char* mode)
{
    MVL_FORWARD (fopen, path, mode);
}

// Counts for any descriptor, pipes and sockets included.
ssize_t read (int file, void* bytes, size_t size)
{
    MVL_FORWARD (read, file, bytes, size);
}

ssize_t write (int file, const void* bytes, size_t size)
{
    MVL_FORWARD (write, file, bytes, size);
}

// These two take a mode only when they create the file.
int open (const char* path, int flags, ...)
{
    constinit static std::atomic<void*> found = nullptr;
    auto* const real = reinterpret_cast<int (*) (const char*, int, ...)> (next (found, "open"));
    test::onWait();
    va_list arguments;
    va_start (arguments, flags);
    const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (arguments, mode_t) : 0;
    va_end (arguments);
    return real (path, flags, mode);
}

int openat (int folder, const char* path, int flags, ...)
{
    constinit static std::atomic<void*> found = nullptr;
    auto* const real = reinterpret_cast<int (*) (int, const char*, int, ...)> (next (found, "openat"));
    test::onWait();
    va_list arguments;
    va_start (arguments, flags);
    const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (arguments, mode_t) : 0;
    va_end (arguments);
    return real (folder, path, flags, mode);
}

// The standard library's atomic waits, latches and semaphores call the futex through this.
long syscall (long number, ...)
{
    constinit static std::atomic<void*> found = nullptr;
    auto* const real = reinterpret_cast<long (*) (long, ...)> (next (found, "syscall"));
    va_list arguments;
    va_start (arguments, number);
    // Six is the most arguments a Linux system call takes.
    long a[6];
    for (auto& argument : a)
        argument = va_arg (arguments, long);
    va_end (arguments);

    // The futex operation is the second argument after the call's number. Other system calls made
    // this way pass uncounted.
    if (number == SYS_futex && isFutexWait (a[1]))
        test::onWait();
    return real (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
}
#pragma GCC visibility pop

#endif
