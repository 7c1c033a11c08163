#include "core/containers/RingQueue.h"

#include "core/threads/Thread.h"

#include <shared_mutex>

namespace basekit
{
RingQueue::RingQueue (int log2Size)
{
    resizeRing (std::uint64_t { 1 } << log2Size);
}

void RingQueue::push (void* item)
{
    while (!tryPush (item))
    {
        const std::scoped_lock exclusive (lock);
        if (isFull())
            resizeRing (2 * size);
    }
}

bool RingQueue::tryPush (void* item) noexcept
{
    const std::shared_lock shared (lock);
    while (!isFull())
    {
        auto position = tail.load();
        auto& slot = ring[position & (size - 1)];
        const auto turn = slot.turn.load (std::memory_order_acquire);

        if (turn < position) // The pop of the previous lap has not finished.
        {
            Thread::yield();
        }
        else if (turn == position && tail.compare_exchange_weak (position, position + 1))
        {
            slot.item = item;
            slot.turn.store (position + 1, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void* RingQueue::pop() noexcept
{
    const std::shared_lock shared (lock);
    for (;;)
    {
        auto position = head.load();
        auto& slot = ring[position & (size - 1)];
        const auto turn = slot.turn.load (std::memory_order_acquire);
        if (turn <= position)
            return nullptr;

        if (turn == position + 1 && head.compare_exchange_weak (position, position + 1))
        {
            auto* item = slot.item;
            slot.turn.store (position + size, std::memory_order_release);
            return item;
        }
    }
}

int RingQueue::getNumSlots() const noexcept
{
    const std::shared_lock shared (lock);
    return static_cast<int> (size);
}

bool RingQueue::isFull() const noexcept
{
    // Read in this order, a race can only make the ring look emptier, which the slot's turn then corrects.
    const auto end = tail.load();
    return end >= head.load() + size - 1;
}

void RingQueue::resizeRing (std::uint64_t newSize)
{
    auto grown = std::make_unique<Slot[]> (newSize);
    const auto first = head.load(), count = tail.load() - first;

    for (std::uint64_t i = 0; i < newSize; ++i)
    {
        grown[i].turn.store (i < count ? i + 1 : i, std::memory_order_relaxed);
        grown[i].item = i < count ? ring[(first + i) & (size - 1)].item : nullptr;
    }
    ring = std::move (grown);
    size = newSize;
    head = 0;
    tail = count;
}
} // namespace basekit
