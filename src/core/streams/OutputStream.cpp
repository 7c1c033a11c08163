#include "core/streams/OutputStream.h"

#include "core/streams/FileStreams.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace basekit
{
namespace
{
constexpr std::size_t chunkBytes = 8192;
constexpr char16_t byteOrderMark = 0xfeff;

String withCrLfLineEnds (const String& text)
{
    std::string result;
    for (const char byte : text.view())
    {
        if (byte == '\n' && !result.ends_with ('\r'))
            result += '\r';
        result += byte;
    }
    return String::fromUTF8 (result);
}
} // namespace

bool OutputStream::writeInteger (std::int64_t value, int numBytes, std::endian order)
{
    std::array<char, sizeof value> bytes {};
    for (int i = 0; i < numBytes; ++i)
        bytes[static_cast<std::size_t> (i)] =
            static_cast<char> (value >> (8 * (order == std::endian::big ? numBytes - 1 - i : i)));
    return write (bytes.data(), static_cast<std::size_t> (numBytes));
}

bool OutputStream::writeRepeatedByte (std::uint8_t value, std::size_t count)
{
    const std::string chunk (std::min (count, chunkBytes), static_cast<char> (value));
    for (std::size_t done = 0; done < count; done += chunk.size())
        if (!write (chunk.data(), std::min (chunk.size(), count - done)))
            return false;
    return true;
}

bool OutputStream::writeCompressedInt (std::int32_t value)
{
    const auto magnitude = std::abs (std::int64_t { value });
    const auto numBytes = static_cast<int> (std::bit_width (static_cast<std::uint64_t> (magnitude)) + 7) / 8;
    return writeByte (static_cast<char> (numBytes | (value < 0 ? compressedSignBit : 0)))
           && writeInteger (magnitude, numBytes, std::endian::little);
}

bool OutputStream::writeText (const String& text, bool asUTF16, bool writeByteOrderMark)
{
    const auto converted = withCrLfLineEnds (text);
    if (!asUTF16)
        return write (converted.toRawUTF8(), converted.getNumBytesAsUTF8());

    const auto writeUnit = [this] (char16_t unit) { return writeShort (static_cast<std::int16_t> (unit)); };
    return (!writeByteOrderMark || writeUnit (byteOrderMark)) && std::ranges::all_of (converted.toUTF16(), writeUnit);
}

std::int64_t OutputStream::writeFromInputStream (InputStream& source, std::int64_t maxBytes)
{
    std::array<char, chunkBytes> chunk;
    std::int64_t written = 0;
    while (written != maxBytes)
    {
        const auto wanted = maxBytes < 0 ? std::ssize (chunk) : std::min (std::ssize (chunk), maxBytes - written);
        const int count = source.read (chunk.data(), static_cast<int> (wanted));
        if (count <= 0 || !write (chunk.data(), static_cast<std::size_t> (count)))
            break;
        written += count;
    }
    return written;
}

OutputStream& OutputStream::writeBytes (std::string_view bytes)
{
    if (!bytes.empty())
        write (bytes.data(), bytes.size());
    return *this;
}

OutputStream& OutputStream::operator<< (InputStream& source)
{
    writeFromInputStream (source, -1);
    return *this;
}

OutputStream& OutputStream::operator<< (const File& file)
{
    FileInputStream source (file);
    return *this << source;
}
} // namespace basekit
