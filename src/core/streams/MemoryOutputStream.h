#pragma once

#include "core/streams/OutputStream.h"

namespace basekit
{
/** Writes into a MemoryBlock that grows as needed. */
class MemoryOutputStream : public OutputStream
{
public:
    /** Writes into a block of its own. */
    explicit MemoryOutputStream (std::size_t initialSize = 256) : ownBlock (initialSize), block (ownBlock) {}

    /** Writes into the caller's block, which flush() and the destructor cut to the size written. */
    MemoryOutputStream (MemoryBlock& destination, bool append) noexcept;

    MemoryOutputStream (const MemoryOutputStream&) = delete;
    MemoryOutputStream& operator= (const MemoryOutputStream&) = delete;
    ~MemoryOutputStream() override { MemoryOutputStream::flush(); }

    std::size_t getDataSize() const noexcept { return size; }

    /** The bytes written; valid until the next write. */
    std::string_view view() const noexcept { return block.view().substr (0, size); }

    /** See String::createStringFromData(). */
    String toString() const { return String::createStringFromData (block.getData(), size); }

    void flush() override;

    /** False beyond the size written. */
    bool setPosition (std::int64_t newPosition) override;
    std::int64_t getPosition() override { return static_cast<std::int64_t> (position); }
    bool write (const void* data, std::size_t count) override;

private:
    MemoryBlock ownBlock;
    MemoryBlock& block;
    std::size_t position = 0, size = 0;
};
} // namespace basekit
