#include "core/memory/MemoryBlock.h"

#include <algorithm>

namespace basekit
{
MemoryBlock::MemoryBlock (const void* source, std::size_t size) : bytes (size)
{
    if (source != nullptr)
        std::copy_n (static_cast<const char*> (source), size, bytes.begin());
}

void MemoryBlock::setSize (std::size_t size)
{
    bytes.resize (size);
    if (size == 0)
        bytes.shrink_to_fit();
}

void MemoryBlock::insert (const void* source, std::size_t size, std::size_t position)
{
    const MemoryBlock inserted (source, size);
    const auto offset = static_cast<std::ptrdiff_t> (std::min (position, getSize()));
    bytes.insert (bytes.begin() + offset, inserted.bytes.begin(), inserted.bytes.end());
}

void MemoryBlock::removeSection (std::size_t position, std::size_t size)
{
    position = std::min (position, getSize());
    size = std::min (size, getSize() - position);
    std::shift_left (bytes.begin() + static_cast<std::ptrdiff_t> (position), bytes.end(),
                     static_cast<std::ptrdiff_t> (size));
    setSize (getSize() - size);
}
} // namespace basekit
