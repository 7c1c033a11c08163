#pragma once

#include <cstddef>

/* Heap blocks whose allocation throws std::bad_alloc instead of answering null. Never on the audio thread. */
namespace miniwl
{
/** Null for 0 bytes. */
void* heapMalloc (std::size_t size);

/** Resizes a block, which may be null and may move. If this throws, the old block is still valid. */
void* heapRealloc (void* block, std::size_t size);

void heapFree (void* block) noexcept;

/** A block at a multiple of `alignment`, a power of two. Null for 0 bytes. Release it with alignedFree(). */
void* alignedMalloc (std::size_t size, std::size_t alignment);

/** alignedMalloc(), filled with zeros. */
void* alignedCalloc (std::size_t size, std::size_t alignment);

void alignedFree (void* block) noexcept;

/** Frees the aligned block that a pointer holds and sets the pointer to null. */
template <typename T>
void alignedFreeSlot (T*& slot) noexcept
{
    alignedFree (slot);
    slot = nullptr;
}

/** Lets a std::unique_ptr own an aligned block. */
struct AlignedDeleter
{
    void operator() (void* block) const noexcept { alignedFree (block); }
};
} // namespace miniwl
