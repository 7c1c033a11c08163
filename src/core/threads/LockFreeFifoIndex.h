#pragma once

#include <atomic>

namespace miniwl
{
/** The read and write positions of a ring buffer between one producer and one consumer. The owner keeps the data.

    Each side prepares a span, works on those slots, and commits it. A third thread may call setCapacity() meanwhile:
    it starts a new generation, and spans of an older one are refused. Nothing here waits or allocates.
*/
class LockFreeFifoIndex
{
public:
    /** Where and when a span was prepared. (-1, -1) means that nothing was. */
    struct alignas (8) Token
    {
        int position = -1;
        int generation = -1;

        bool operator== (const Token&) const = default;
    };

    /** Up to two runs of slots; the second is used when the span wraps round. */
    struct Span
    {
        Token token;
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;

        int total() const noexcept { return size1 + size2; }
    };

    /** Takes the number of items to buffer. One slot always stays empty, so the ring has one slot more. */
    explicit LockFreeFifoIndex (int capacity = 0) noexcept : size (capacity + 1) {}

    /** Empties the ring. Unlike the constructor this takes the number of slots, of which one stays empty. */
    void setCapacity (int numSlots) noexcept;

    int getNumSlots() const noexcept { return size.load(); }

    /** A request for more than is free, or ready, is cut. */
    Span prepareToWrite (int count) const noexcept;
    Span prepareToRead (int count) const noexcept;

    /** False, with nothing changed, for an empty token or one of an older generation. */
    bool finishedWrite (Token token, int count) noexcept { return commit (writePos, token, count); }
    bool finishedRead (Token token, int count) noexcept { return commit (readPos, token, count); }

private:
    bool commit (std::atomic<Token>& cursor, Token token, int count) const noexcept;

    static_assert (std::atomic<Token>::is_always_lock_free);
    std::atomic<int> size;
    std::atomic<Token> readPos { Token { 0, 0 } };
    std::atomic<Token> writePos { Token { 0, 0 } };
};
} // namespace miniwl

using miniwl::LockFreeFifoIndex;
