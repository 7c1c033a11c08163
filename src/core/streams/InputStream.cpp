#include "core/streams/InputStream.h"

#include "core/streams/MemoryOutputStream.h"

#include <algorithm>
#include <array>
#include <vector>

namespace basekit
{
namespace
{
constexpr std::int64_t maxSkipChunkBytes = 16384;
}

std::uint64_t InputStream::readInteger (int numBytes, std::endian order)
{
    std::array<char, sizeof (std::uint64_t)> bytes {};
    for (int filled = 0; filled < numBytes;)
    {
        const int count = read (bytes.data() + filled, numBytes - filled);
        if (count <= 0)
            return 0;
        filled += count;
    }

    const int unusedBits = 8 * (static_cast<int> (bytes.size()) - numBytes);
    return order == std::endian::big ? juce::ByteOrder::bigEndianInt64 (bytes.data()) >> unusedBits
                                     : juce::ByteOrder::littleEndianInt64 (bytes.data());
}

std::int32_t InputStream::readCompressedInt()
{
    const int header = static_cast<std::uint8_t> (readByte());
    const int numBytes = header & ~OutputStream::compressedSignBit;
    if (numBytes > static_cast<int> (sizeof (std::int32_t)))
        return 0;

    const auto magnitude = readInteger (numBytes, std::endian::little);
    return static_cast<std::int32_t> ((header & OutputStream::compressedSignBit) != 0 ? 0 - magnitude : magnitude);
}

String InputStream::readNextLine()
{
    std::string line;
    auto byte = readByte();
    for (; byte != 0 && byte != '\n' && byte != '\r'; byte = readByte())
        line += static_cast<char> (byte);

    if (const auto afterLineEnd = getPosition(); byte == '\r' && readByte() != '\n')
        setPosition (afterLineEnd);
    return String::fromUTF8 (line);
}

String InputStream::readString()
{
    std::string text;
    while (const auto byte = readByte())
        text += static_cast<char> (byte);
    return String::fromUTF8 (text);
}

String InputStream::readEntireStreamAsString()
{
    MemoryOutputStream contents;
    contents.writeFromInputStream (*this, -1);
    return contents.toString();
}

std::int64_t InputStream::readIntoMemoryBlock (MemoryBlock& block, std::int64_t maxBytes)
{
    return MemoryOutputStream (block, true).writeFromInputStream (*this, maxBytes);
}

void InputStream::skipNextBytes (std::int64_t count)
{
    std::vector<char> scratch (static_cast<std::size_t> (std::clamp<std::int64_t> (count, 0, maxSkipChunkBytes)));
    while (count > 0 && !isExhausted())
    {
        const int skipped = read (scratch.data(), static_cast<int> (std::min (count, maxSkipChunkBytes)));
        if (skipped <= 0)
            return;
        count -= skipped;
    }
}
} // namespace basekit
