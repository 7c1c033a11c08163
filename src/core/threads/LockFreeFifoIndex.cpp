#include "core/threads/LockFreeFifoIndex.h"

#include <algorithm>

namespace miniwl
{
namespace
{
using Token = LockFreeFifoIndex::Token;

/** The span from `from` towards `limit`. Positions beyond `slots` are left over from before a re-size. */
LockFreeFifoIndex::Span spanBetween (Token from, Token limit, int slots, int wanted, int slotsToSpare) noexcept
{
    if (from.generation != limit.generation || from.position >= slots || limit.position >= slots)
        return {};

    const int available = (limit.position - from.position - slotsToSpare + slots) % slots;
    const int count = std::min (wanted, available);
    if (count <= 0)
        return {};

    const int beforeWrap = std::min (count, slots - from.position);
    return { from, from.position, beforeWrap, 0, count - beforeWrap };
}
} // namespace

void LockFreeFifoIndex::setCapacity (int numSlots) noexcept
{
    size.store (numSlots);
    for (auto* cursor : { &readPos, &writePos })
        cursor->store ({ 0, static_cast<int> (static_cast<unsigned> (cursor->load().generation) + 1) });
}

LockFreeFifoIndex::Span LockFreeFifoIndex::prepareToWrite (int count) const noexcept
{
    const Token write = writePos.load(), read = readPos.load();
    return spanBetween (write, read, size.load(), count, 1);
}

LockFreeFifoIndex::Span LockFreeFifoIndex::prepareToRead (int count) const noexcept
{
    const Token read = readPos.load(), write = writePos.load();
    return spanBetween (read, write, size.load(), count, 0);
}

bool LockFreeFifoIndex::commit (std::atomic<Token>& cursor, Token token, int count) const noexcept
{
    if (token == Token {})
        return false;

    const int slots = size.load(), end = token.position + count;
    const Token advanced { end >= slots ? end - slots : end, token.generation };

    for (Token found = token; found.generation == token.generation;)
        if (cursor.compare_exchange_strong (found, advanced))
            return true;
    return false;
}
} // namespace miniwl
