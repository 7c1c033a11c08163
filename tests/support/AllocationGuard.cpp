/*
 * Puts counting wrappers around the C heap functions, or hooks into the sanitizers' allocator when
 * one is built in. A heap call first goes through onHeapCall(), which counts it if the calling
 * thread has a guard, and its bytes then go through onHeld(). Guard counts and the failure limit
 * belong to a thread, while the byte totals are shared by all threads. The code that runs inside a
 * heap call must not allocate, or it would call itself without end.
 */
#include "support/AllocationGuard.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

namespace test
{
namespace
{
// Constant initialization matters: malloc can run before any constructor has.
constinit thread_local volatile int guards = 0;
constinit thread_local volatile int calls = 0;
// Atomic, because a block may be allocated on one thread and freed on another.
constinit std::atomic<long long> heldBytes { 0 }, mostBytes { 0 };
// Negative means no limit.
constinit thread_local long long failAbove = -1;
} // namespace

[[maybe_unused]] static bool fails (std::size_t size) noexcept
{
    // The limit itself still passes: with 1000, a request for 1000 bytes succeeds and one for 1001
    // fails.
    return failAbove >= 0 && static_cast<long long> (size) > failAbove;
}

static void onHeld (long long bytes) noexcept
{
    // fetch_add returns the old total, so the change is added again to get the new one.
    const auto now = heldBytes.fetch_add (bytes, std::memory_order_relaxed) + bytes;

    // A failed exchange reloads `most`, so the loop ends once this total is stored or another
    // thread has stored one at least as high.
    for (auto most = mostBytes.load (std::memory_order_relaxed);
         now > most && !mostBytes.compare_exchange_weak (most, now, std::memory_order_relaxed);)
    {}
}

[[gnu::noinline]] void onGuardedHeapCall() noexcept
{
    // Written out because ++ on a volatile is deprecated in C++20.
    calls = calls + 1;
}

static void onHeapCall() noexcept
{
    if (guards > 0)
        onGuardedHeapCall();
}

// `calls` is never reset, so guards can nest: each subtracts its own start. A guard must end on
// the thread that made it, as `guards` is per thread.
AllocationGuard::AllocationGuard() : callsAtStart (calls)
{
    guards = guards + 1;
}

AllocationGuard::~AllocationGuard()
{
    guards = guards - 1;
}

int AllocationGuard::count() const noexcept
{
    return calls - callsAtStart;
}

HeapPeak::HeapPeak() noexcept : held (heldBytes.load (std::memory_order_relaxed))
{
    // Restarts the one shared record, so an earlier HeapPeak that is still alive loses its peak.
    mostBytes.store (held, std::memory_order_relaxed);
}

long long HeapPeak::peak() const noexcept
{
    return mostBytes.load (std::memory_order_relaxed) - held;
}

long long heapHeld() noexcept
{
    return heldBytes.load (std::memory_order_relaxed);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool LargeAllocationsFail::works = false;
#else
const bool LargeAllocationsFail::works = true;
#endif

LargeAllocationsFail::LargeAllocationsFail (long long bytes) noexcept
{
    failAbove = bytes;
}

LargeAllocationsFail::~LargeAllocationsFail()
{
    failAbove = -1;
}
} // namespace test

#pragma GCC visibility push(default)
extern "C" {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

std::size_t __sanitizer_get_allocated_size (const volatile void*);

// The sanitizers own the allocator and call these.
void __sanitizer_malloc_hook (const volatile void*, std::size_t size)
{
    test::onHeapCall();
    test::onHeld (static_cast<long long> (size));
}

void __sanitizer_free_hook (const volatile void* block)
{
    test::onHeapCall();
    test::onHeld (-static_cast<long long> (__sanitizer_get_allocated_size (block)));
}

#else

// glibc's own entry points; calling malloc from the wrappers would recurse.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

// Counts the usable size, which can exceed the request, because release() can ask for the same
// figure later. A null block counts as 0.
static void* held (void* block) noexcept
{
    test::onHeld (static_cast<long long> (malloc_usable_size (block)));
    return block;
}

static void release (void* block) noexcept
{
    test::onHeld (-static_cast<long long> (malloc_usable_size (block)));
}

void* malloc (std::size_t size) noexcept
{
    test::onHeapCall();
    return test::fails (size) ? nullptr : held (__libc_malloc (size));
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    test::onHeapCall();
    return test::fails (count * size) ? nullptr : held (__libc_calloc (count, size));
}

void* realloc (void* block, std::size_t size) noexcept
{
    test::onHeapCall();
    // The size must be read first, since the block may be gone after the call.
    release (block);
    return held (__libc_realloc (block, size));
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    test::onHeapCall();
    return test::fails (size) ? nullptr : held (__libc_memalign (alignment, size));
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    // Counted once, inside memalign.
    return memalign (alignment, size);
}

int posix_memalign (void** block, std::size_t alignment, std::size_t size) noexcept
{
    *block = memalign (alignment, size);
    return *block != nullptr ? 0 : ENOMEM;
}

void free (void* block) noexcept
{
    // Freeing null does nothing, so it is not counted as a heap call.
    if (block != nullptr)
        test::onHeapCall();
    release (block);
    __libc_free (block);
}

#endif
}
#pragma GCC visibility pop
