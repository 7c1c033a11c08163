#pragma once

namespace test
{
/** Counts what the calling thread allocates and frees while the guard lives, through `malloc` or `new` alike.

        test::AllocationGuard guard;
        convolver.process (block);
        EXPECT_EQ (guard.count(), 0);

    To see where a call comes from, break on `test::onGuardedHeapCall` in a debugger.
*/
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    int count() const noexcept;

private:
    int callsAtStart;
};

/** The most the heap has held, on every thread, beyond what it held when this was constructed; or when peak() is
    called, if the heap holds less then.
*/
class HeapPeak
{
public:
    HeapPeak() noexcept;

    long long peak() const noexcept;

private:
    long long held;
};

/** What the heap holds now, on every thread, in bytes. */
long long heapHeld() noexcept;

/** While it lives, any allocation of more than `bytes` on the calling thread fails, as when memory runs short.
    The sanitizers own the allocator, so there `works` is false and nothing fails.
*/
class LargeAllocationsFail
{
public:
    static const bool works;

    explicit LargeAllocationsFail (long long bytes) noexcept;
    ~LargeAllocationsFail();
    LargeAllocationsFail (const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator= (const LargeAllocationsFail&) = delete;
};
} // namespace test
