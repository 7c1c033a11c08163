/*
 * Implements a byte buffer on top of MArray, with its text and file forms, and a cursor that reads
 * it back. The cursor's reads go through advance(), which checks the count before it moves the
 * position. Text and file input is checked or read in full before it reaches the array.
 */
#include "core/memory/ByteArray.h"

#include "core/Exception.h"
#include "core/files/SafeReplace.h"
#include "core/text/UntrustedText.h"
#include "platform/FileHandle.h"

#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

namespace miniwl
{
namespace
{
/** JUCE allocates whatever the length prefix asks for, and the text may come from the clipboard. */
bool holdsWhatItClaims (const juce::String& base64)
{
    constexpr int bitsPerCharacter = 6;
    const int dot = base64.indexOfChar ('.');
    const auto prefix = base64.substring (0, dot);
    // Digits only, so a minus sign cannot slip a negative length past the comparison below.
    if (dot < 0 || !prefix.trimStart().containsOnly ("0123456789"))
        return false;

    // Six bits per character, rounded down to whole bytes: "3.abcd" holds 4 * 6 / 8 = 3 bytes and
    // passes, while "4.abcd" fails. A number too large for strtoll() comes back as the largest
    // value and fails as well.
    const auto held = std::int64_t { base64.length() - dot - 1 } * bitsPerCharacter / 8;
    return std::strtoll (prefix.toRawUTF8(), nullptr, 10) <= held;
}
} // namespace

ByteArray& ByteArray::operator= (const ByteArray& other)
{
    assign (other.data(), other.size());
    return *this;
}

void ByteArray::assign (const void* source, int length)
{
    if (length <= 0)
        return clear();

    if (length > size())
    {
        // Emptying first keeps the old bytes out of the growth: putting 10 bytes over 4 reserves 2
        // * 10 = 20 if the storage is too small, not 2 * 14 = 28.
        bytes.clearQuick();
        return append (source, length);
    }
    // The source may overlap the destination, for instance when an array is cut down to its own
    // tail, which memcpy() would not allow.
    std::memmove (data(), source, static_cast<std::size_t> (length));
    bytes.resize (length);
}

void ByteArray::append (const void* source, int length)
{
    bytes.insert (size(), length, static_cast<const char*> (source));
}

void ByteArray::appendCString (const juce::String& text)
{
    append (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()) + 1);
}

int ByteArray::byteSum (int start) const noexcept
{
    // Where char is signed, a byte of 0xF0 would add -16 without the cast instead of 240. The
    // unsigned sum wraps on overflow, which a signed one may not do.
    const auto addByte = [] (std::uint32_t sum, char byte) { return sum + static_cast<unsigned char> (byte); };
    return static_cast<int> (std::accumulate (begin() + start, end(), std::uint32_t { 0 }, addByte));
}

juce::String ByteArray::toString() const
{
    return ByteArrayReader (*this).readCString();
}

ByteArray ByteArray::subArray (int offset, int length) const
{
    // Comparing with size() - offset avoids the overflow that offset + length could cause. Of 10
    // bytes, offset 8 allows lengths up to 2, and offset 10 gives an empty array.
    if (offset < 0 || offset > size() || length < -1 || length > size() - offset)
        throw malformedData;
    return { data() + offset, length == -1 ? size() - offset : length };
}

juce::String ByteArray::toBase64() const
{
    return juce::MemoryBlock (data(), static_cast<std::size_t> (size())).toBase64Encoding();
}

void ByteArray::assignFromBase64 (const juce::String& text)
{
    juce::MemoryBlock block;
    if (holdsWhatItClaims (text) && block.fromBase64Encoding (text))
        assign (block.getData(), static_cast<int> (block.getSize()));
    else
        clear();
}

// Only a regular file is read: opening a pipe or a device could wait for ever.
std::error_code ByteArray::readRegularFile (const juce::File& file, ByteArray& contents)
{
    platform::FileHandle handle;

    if (const auto error = handle.open (file.getFullPathName().toStdString(), platform::FileHandle::Mode::readRegular))
        return error;

    const auto size = handle.size();

    // The array counts in int, so a larger file is refused before storage is allocated for it.
    if (size < 0 || size > std::numeric_limits<int>::max())
        return std::make_error_code (std::errc::file_too_large);

    // A separate buffer keeps `contents` intact if the read fails, which matters to
    // loadFromFile(), as it passes *this.
    std::vector<char> bytes (static_cast<std::size_t> (size));
    const auto transfer = handle.read (bytes.data(), bytes.size());

    if (transfer.error)
        return transfer.error;

    // A file that shrank while it was read ends where it ended.
    contents.assign (bytes.data(), static_cast<int> (transfer.bytes));
    return {};
}

std::optional<juce::String> ByteArray::readRegularText (const juce::File& file)
{
    ByteArray bytes;

    if (readRegularFile (file, bytes))
        return std::nullopt;

    // The false makes the stream read the bytes in place, so `bytes` has to outlive it.
    juce::MemoryInputStream stream (bytes.data(), static_cast<std::size_t> (bytes.size()), false);
    return stream.readEntireStreamAsString();
}

void ByteArray::loadFromFile (const juce::File& file)
{
    if (readRegularFile (file, *this))
        throw malformedData;
}

void ByteArray::saveToFile (const juce::File& file) const
{
    const bool saved =
        isEmpty() ? file.deleteFile() : replaceFileSafely (file, data(), static_cast<std::size_t> (size())).wasOk();
    if (!saved)
        throw malformedData;
}

ByteArray ByteArrayReader::read (int count)
{
    return { advance (count), count };
}

void ByteArrayReader::readInto (void* destination, int count)
{
    std::copy_n (advance (count), count, static_cast<char*> (destination));
}

juce::String ByteArrayReader::readCString()
{
    const auto* start = array->begin() + position;
    const auto length = static_cast<int> (std::find (start, array->end(), '\0') - start);
    // In "ab", NUL, "c" the length is 2 and the position moves on by 3. Without a NUL, find()
    // stops at the end, so length + 1 is one more than what remains and advance() throws.
    return basekit::readUntrustedText ({ advance (length + 1), static_cast<std::size_t> (length) });
}

const char* ByteArrayReader::advance (int count)
{
    if (count < 0 || count > getNumBytesRemaining())
        throw malformedData;
    // exchange() yields the old position, so the pointer marks the first of the bytes just taken.
    // It points into the array and is good only until the array's storage changes.
    return array->data() + std::exchange (position, position + count);
}
} // namespace miniwl
