#pragma once

namespace test
{
/** Counts the calls by which the calling thread could wait or touch a file while the guard lives: locking a mutex or
    a reader-writer lock, waiting on a condition, a semaphore or a futex, sleeping, joining, and opening, reading or
    writing a file. Trying a lock is not counted.

        test::WaitGuard guard;
        processor.processBlock (block, midi);
        EXPECT_EQ (guard.count(), 0);

    The sanitizers wrap these calls themselves, so in their builds nothing is counted. To see where a call comes from,
    break on `test::onGuardedWait` in a debugger.
*/
class WaitGuard
{
public:
    WaitGuard();
    ~WaitGuard();
    WaitGuard (const WaitGuard&) = delete;
    WaitGuard& operator= (const WaitGuard&) = delete;

    int count() const noexcept;

private:
    int callsAtStart;
};
} // namespace test
