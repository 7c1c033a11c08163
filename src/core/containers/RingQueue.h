#pragma once

#include "core/threads/SpinLocks.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace basekit
{
/** A first-in, first-out queue of pointers for any number of producers and consumers. It takes no exclusive lock,
    except to double its ring when that is full. */
class RingQueue
{
public:
    /** Starts with 2^log2Size slots, of which one stays empty. */
    explicit RingQueue (int log2Size);

    /** `item` must not be null. Throws std::bad_alloc if the ring cannot grow. */
    void push (void* item);

    /** Null when the queue is empty, or when its oldest item is still being written. */
    void* pop() noexcept;

    int getNumSlots() const noexcept;

private:
    /** `turn` is the position whose push may fill the slot, and that position + 1 while the slot is full. As
        positions never repeat, a thread that was held up for a whole lap cannot claim a slot out of turn. */
    struct Slot
    {
        std::atomic<std::uint64_t> turn;
        void* item;
    };

    bool tryPush (void* item) noexcept;
    bool isFull() const noexcept;
    void resizeRing (std::uint64_t newSize);

    std::unique_ptr<Slot[]> ring;
    std::uint64_t size = 0;
    std::atomic<std::uint64_t> head { 0 }, tail { 0 };
    mutable SpinCounter lock;
};
} // namespace basekit
