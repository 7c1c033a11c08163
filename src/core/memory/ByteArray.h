#pragma once

#include "core/memory/MArray.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <optional>
#include <system_error>
#include <type_traits>

namespace miniwl
{
/** A growable run of bytes: the binary images of state and presets.

    It grows to twice the size it needs, and holds no storage once it is set to no bytes. Malformed or short data
    throws the integer `malformedData`. Not thread-safe.
*/
class ByteArray
{
public:
    ByteArray() noexcept = default;
    ByteArray (const void* source, int length) { append (source, length); }
    ByteArray (const ByteArray& other) { append (other); }
    ByteArray (ByteArray&&) noexcept = default;

    /** The text as UTF-8, with its terminating NUL. */
    explicit ByteArray (const juce::String& text) { appendCString (text); }

    ByteArray& operator= (const ByteArray& other);
    ByteArray& operator= (ByteArray&&) noexcept = default;
    bool operator== (const ByteArray&) const = default;

    char* data() noexcept { return bytes.data(); }
    const char* data() const noexcept { return bytes.data(); }
    const char* begin() const noexcept { return bytes.begin(); }
    const char* end() const noexcept { return bytes.end(); }
    int size() const noexcept { return bytes.size(); }
    int capacity() const noexcept { return bytes.capacity(); }
    bool isEmpty() const noexcept { return bytes.isEmpty(); }

    /** In assign() and append() the source may lie in this array. */
    void assign (const void* source, int length);
    void append (const void* source, int length);
    void append (const ByteArray& other) { append (other.data(), other.size()); }

    /** Appends the text as UTF-8, with its terminating NUL. */
    void appendCString (const juce::String& text);

    /** Appends a number as it lies in memory, which is little-endian. */
    template <typename T>
    void appendValue (const T& value)
    {
        static_assert (std::is_trivially_copyable_v<T>);
        append (&value, static_cast<int> (sizeof value));
    }

    void ensureCapacity (int length) { bytes.setCapacity (length); }
    void clear() noexcept { bytes.clear(); }

    /** The sum of the bytes from `start` on, taken as unsigned, modulo 2^32. */
    int byteSum (int start = 0) const noexcept;

    /** The UTF-8 text before the first NUL. Throws if there is none. */
    juce::String toString() const;

    /** A copy of a range; a length of -1 reaches to the end. Throws if the range does not lie within the array. */
    ByteArray subArray (int offset, int length = -1) const;

    /** The text form of juce::MemoryBlock, which has its own alphabet and a length prefix. */
    juce::String toBase64() const;

    /** Text that is not of that form, or that claims more bytes than it holds, gives an empty array. */
    void assignFromBase64 (const juce::String& text);

    /** Reads the whole of a regular file into `contents`, or says why not and leaves `contents` as it was. What is no
        regular file (a pipe, a device, a socket) gives `not_supported` at once. Any thread. */
    static std::error_code readRegularFile (const juce::File& file, ByteArray& contents);

    /** The text of a regular file, read as juce::File::loadFileAsString() reads it, or none, also at once for what is
        no regular file. Any thread. */
    static std::optional<juce::String> readRegularText (const juce::File& file);

    /** readRegularFile() that throws, and changes nothing, if the file cannot be read. */
    void loadFromFile (const juce::File& file);

    /** An empty array deletes the file. Throws, and leaves the old file whole, if writing fails. */
    void saveToFile (const juce::File& file) const;

private:
    struct Doubling
    {
        static constexpr std::int64_t grownTo (std::int64_t needed, bool) noexcept { return 2 * needed; }
    };

    MArray<char, Doubling> bytes;
};

/** A cursor over a ByteArray, which must outlive it. A read that finds too few bytes throws the integer
    `malformedData` and leaves the position where it was. */
class ByteArrayReader
{
public:
    explicit ByteArrayReader (const ByteArray& source) noexcept : array (&source) {}
    explicit ByteArrayReader (ByteArray&&) = delete;

    ByteArray read (int count);
    ByteArray readRemaining() { return read (getNumBytesRemaining()); }

    /** As read(), into storage of the caller's. */
    void readInto (void* destination, int count);

    /** The UTF-8 text up to the next NUL, which is skipped. */
    juce::String readCString();

    /** The counterpart of ByteArray::appendValue(). */
    template <typename T>
    T readValue()
    {
        static_assert (std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy (&value, advance (static_cast<int> (sizeof value)), sizeof value);
        return value;
    }

    int getPosition() const noexcept { return position; }
    int getNumBytesRemaining() const noexcept { return array->size() - position; }

private:
    const char* advance (int count);

    const ByteArray* array;
    int position = 0;
};
} // namespace miniwl
