#pragma once

#include "core/text/String.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace basekit
{
/** A resizable block of raw bytes. Bytes that were never written are zero. Growth throws std::bad_alloc. */
class MemoryBlock
{
public:
    MemoryBlock() noexcept = default;
    explicit MemoryBlock (std::size_t size) : bytes (size) {}

    /** A null source gives `size` zeros. */
    MemoryBlock (const void* source, std::size_t size);

    bool operator== (const MemoryBlock&) const = default;

    /** Null while the block is empty. */
    char* getData() noexcept { return isEmpty() ? nullptr : bytes.data(); }
    const char* getData() const noexcept { return isEmpty() ? nullptr : bytes.data(); }
    std::size_t getSize() const noexcept { return bytes.size(); }
    bool isEmpty() const noexcept { return bytes.empty(); }
    std::string_view view() const noexcept { return { bytes.data(), bytes.size() }; }

    char& operator[] (std::size_t index) noexcept { return bytes[index]; }
    char operator[] (std::size_t index) const noexcept { return bytes[index]; }

    /** A size of 0 frees the storage. */
    void setSize (std::size_t size);
    void ensureSize (std::size_t size) { setSize (std::max (size, getSize())); }

    void append (const void* source, std::size_t size) { insert (source, size, getSize()); }

    /** A position past the end appends. The source may lie in this block. */
    void insert (const void* source, std::size_t size, std::size_t position);

    /** The section is cut to the block. */
    void removeSection (std::size_t position, std::size_t size);

    /** The bytes read as UTF-8. */
    String toString() const { return String::fromUTF8 (view()); }

private:
    std::vector<char> bytes;
};
} // namespace basekit
