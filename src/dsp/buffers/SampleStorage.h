#pragma once

#include "core/memory/Heap.h"

#include <climits>
#include <cstddef>
#include <memory>

namespace dsp1d
{
/** Every row of an owned or temporary buffer starts on a multiple of this many bytes. */
inline constexpr std::size_t rowAlignment = 64;

/** `length` rounded up to whole aligned units of `T`. */
template <typename T>
constexpr int alignedStride (int length) noexcept
{
    constexpr auto unit = static_cast<int> (rowAlignment / sizeof (T));
    return (length + (unit - 1)) / unit * unit;
}

namespace details
{
using SampleBlock = std::unique_ptr<void, miniwl::AlignedDeleter>;

/** An aligned, zero-filled block, or none for 0 bytes. Throws std::bad_alloc. */
inline SampleBlock allocateSamples (std::size_t bytes)
{
    return SampleBlock { miniwl::alignedCalloc (bytes, rowAlignment) };
}

/** Enough for a block of 4096 doubles in eight channels. */
inline constexpr std::size_t maxStackScratchBytes = 256 * 1024;

/** Calls `use` with aligned room for `count` elements: on the stack, unless that exceeds maxStackScratchBytes. */
template <typename T, typename Use>
[[gnu::noinline]] auto withScratch (std::size_t count, Use use)
{
    const auto bytes = count * sizeof (T);

    if (bytes > maxStackScratchBytes)
        return use (static_cast<T*> (allocateSamples (bytes).get()));

    void* const room = __builtin_alloca_with_align (bytes + 1, rowAlignment * CHAR_BIT);
    return use (static_cast<T*> (room));
}
} // namespace details
} // namespace dsp1d
