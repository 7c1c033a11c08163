/*
 * Wraps the C allocator so that failure throws and 0 bytes give null. An aligned block lies inside
 * a larger heap block, with a header from which alignedFree() finds that block's start, so the two
 * kinds of block must not be mixed up when freeing.
 */
#include "core/memory/Heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace miniwl
{
namespace
{
/** Stands just below the address of an aligned block. */
struct AlignedHeader
{
    std::int32_t offsetFromHeapBlock;
    std::int32_t unused;
    std::int64_t size;
};

void* checked (void* block)
{
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
} // namespace

void* heapMalloc (std::size_t size)
{
    return size == 0 ? nullptr : checked (std::malloc (size));
}

void* heapRealloc (void* block, std::size_t size)
{
    // What realloc() does for size 0 depends on the implementation, so that case is handled as a
    // free below.
    if (size > 0)
        return checked (std::realloc (block, size));

    heapFree (block);
    return nullptr;
}

void heapFree (void* block) noexcept
{
    std::free (block);
}

void* alignedMalloc (std::size_t size, std::size_t alignment)
{
    if (size == 0)
        return nullptr;

    const auto overhead = alignment + sizeof (AlignedHeader);
    // Otherwise the sum could wrap round to a small number and give too short a block.
    if (size > std::numeric_limits<std::size_t>::max() - overhead)
        throw std::bad_alloc();

    auto* raw = static_cast<char*> (heapMalloc (size + overhead));
    // With a 16-byte header, alignment 64 and raw at 1040, the offset is 80 - 1056 % 64 = 48,
    // giving address 1088 = 17 * 64. The offset always exceeds the header's size and never exceeds
    // the overhead, so header and data both fit.
    const auto offset = overhead - reinterpret_cast<std::uintptr_t> (raw + sizeof (AlignedHeader)) % alignment;
    const AlignedHeader header { static_cast<std::int32_t> (offset), 0, static_cast<std::int64_t> (size) };
    std::memcpy (raw + offset - sizeof header, &header, sizeof header);
    return raw + offset;
}

void* alignedCalloc (std::size_t size, std::size_t alignment)
{
    auto* block = alignedMalloc (size, alignment);
    return block != nullptr ? std::memset (block, 0, size) : nullptr;
}

void alignedFree (void* block) noexcept
{
    if (block == nullptr)
        return;

    auto* bytes = static_cast<char*> (block);
    AlignedHeader header;
    std::memcpy (&header, bytes - sizeof header, sizeof header);
    heapFree (bytes - header.offsetFromHeapBlock);
}
} // namespace miniwl
