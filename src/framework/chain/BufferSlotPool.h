#pragma once

#include <vector>

namespace dsp1d
{
/** Hands out buffer numbers while a graph is planned: the last one given back is the first one handed out again,
    and a new number is made only when none is free, so the count of numbers is the most that were ever in use.
*/
class BufferSlotPool
{
public:
    int acquire()
    {
        if (freeSlots.empty())
            return nextSlot++;

        const int slot = freeSlots.back();
        freeSlots.pop_back();
        return slot;
    }

    void release (int slot) { freeSlots.push_back (slot); }

    /** How many distinct numbers were handed out. */
    int size() const noexcept { return nextSlot; }

    void clear() noexcept
    {
        nextSlot = 0;
        freeSlots.clear();
    }

private:
    int nextSlot = 0;
    std::vector<int> freeSlots;
};
} // namespace dsp1d
