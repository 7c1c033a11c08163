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
} // namespace test
