#include "support/AllocationGuard.h"

#include <cerrno>
#include <cstddef>

namespace test
{
namespace
{
constinit thread_local volatile int guards = 0;
constinit thread_local volatile int calls = 0;
} // namespace

[[gnu::noinline]] void onGuardedHeapCall() noexcept
{
    calls = calls + 1;
}

static void onHeapCall() noexcept
{
    if (guards > 0)
        onGuardedHeapCall();
}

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
} // namespace test

#pragma GCC visibility push(default)
extern "C" {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizers own the allocator and call these.
void __sanitizer_malloc_hook (const volatile void*, std::size_t)
{
    test::onHeapCall();
}

void __sanitizer_free_hook (const volatile void*)
{
    test::onHeapCall();
}

#else

void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) noexcept
{
    test::onHeapCall();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    test::onHeapCall();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size) noexcept
{
    test::onHeapCall();
    return __libc_realloc (block, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    test::onHeapCall();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    return memalign (alignment, size);
}

int posix_memalign (void** block, std::size_t alignment, std::size_t size) noexcept
{
    *block = memalign (alignment, size);
    return *block != nullptr ? 0 : ENOMEM;
}

void free (void* block) noexcept
{
    if (block != nullptr)
        test::onHeapCall();
    __libc_free (block);
}

#endif
}
#pragma GCC visibility pop
