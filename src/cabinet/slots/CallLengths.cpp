#include "cabinet/slots/CallLengths.h"

#include <algorithm>

namespace er3
{
using dsp1d::PartitionPlan;

void CallLengths::hear (int length) noexcept
{
    shortest = heard == 0 ? length : std::min (shortest, length);
    heard += length;

    // A call shorter than the head pays the head's whole transforms, so calls that drop settle after a few, and this
    // window counts as the first of two that want the shorter head. A block split once in a while, as at an
    // automation point, makes only one or two short calls, and leaves the head as it is.
    const int head = PartitionPlan::headPartitionFor (length);

    if (head >= PartitionPlan::headPartitionFor (settled()))
        shortInARow = 0;
    else if (++shortInARow == 1 || length < shortestInARow)
        shortestInARow = length;

    if (shortInARow >= callsThatDrop)
    {
        settledLength.store (shortestInARow, std::memory_order_relaxed);
        lastWindow = PartitionPlan::headPartitionFor (shortestInARow);
        shortInARow = 0;
    }

    if (heard < window)
        return;

    const int windowHead = PartitionPlan::headPartitionFor (shortest);

    if (windowHead == lastWindow)
        settledLength.store (shortest, std::memory_order_relaxed);

    lastWindow = windowHead;
    heard = 0;
}

void CallLengths::forget() noexcept
{
    settledLength.store (PartitionPlan::defaultCalls, std::memory_order_relaxed);
    shortest = heard = lastWindow = shortInARow = shortestInARow = 0;
}
} // namespace er3
