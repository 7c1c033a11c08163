#pragma once

#include "dsp/convolution/PartitionPlan.h"

#include <atomic>

namespace er3
{
/** The lengths of the audio thread's calls, watched in windows of `window` samples: two windows in a row whose
    shortest calls want the same head settle the calls on that length, and so do `callsThatDrop` calls in a row that
    want a shorter head. The audio thread writes, any thread reads.
*/
class CallLengths
{
public:
    static constexpr int window = 1 << 14;

    /** Calls in a row that want a shorter head than the calls have settled on, after which they settle on the
        shortest of them at once.
    */
    static constexpr int callsThatDrop = 8;

    void hear (int length) noexcept;
    int settled() const noexcept { return settledLength.load (std::memory_order_relaxed); }
    void forget() noexcept;

private:
    std::atomic<int> settledLength { dsp1d::PartitionPlan::defaultCalls };
    int shortest = 0, heard = 0, lastWindow = 0;
    int shortInARow = 0, shortestInARow = 0;
};
} // namespace er3
