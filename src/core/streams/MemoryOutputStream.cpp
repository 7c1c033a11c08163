#include "core/streams/MemoryOutputStream.h"

#include <algorithm>

namespace basekit
{
MemoryOutputStream::MemoryOutputStream (MemoryBlock& destination, bool append) noexcept
    : block (destination), position (append ? destination.getSize() : 0), size (position)
{}

void MemoryOutputStream::flush()
{
    if (&block != &ownBlock)
        block.setSize (size);
}

bool MemoryOutputStream::setPosition (std::int64_t newPosition)
{
    if (newPosition < 0 || newPosition > static_cast<std::int64_t> (size))
        return false;
    position = static_cast<std::size_t> (newPosition);
    return true;
}

bool MemoryOutputStream::write (const void* data, std::size_t count)
{
    constexpr std::size_t maxSpareBytes = 1024 * 1024, granule = 32;
    if (count == 0)
        return true;

    const auto needed = position + count;
    if (needed >= block.getSize())
        block.ensureSize ((needed + std::min (needed / 2, maxSpareBytes) + granule) / granule * granule);

    std::copy_n (static_cast<const char*> (data), count, block.getData() + position);
    position = needed;
    size = std::max (size, needed);
    return true;
}
} // namespace basekit
