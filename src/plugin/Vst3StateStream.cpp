/*
 * Locates the processor's image and the wrapper's private block in any of the accepted state
 * layouts, then writes them out afresh in a single layout. A caller reads a host's stream with
 * readWhole and passes the bytes to wellFramed, which picks a parser by the leading tag. The
 * parsers narrow spans over the caller's bytes and record them in Parts, copying nothing until
 * frame builds the result. Each size read from the data is compared with the bytes at hand before
 * a span is cut by it in the header, bank and preset parsers. ReadOnlyStream then offers such
 * bytes as a stream, with one position that read and seek share.
 */
#include "plugin/Vst3StateStream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vst3state
{
namespace
{
using Bytes = std::span<const char>;

constexpr std::size_t readStep = std::size_t { 64 } << 10;
constexpr std::size_t vstwHeaderBytes = 16, bankHeaderBytes = 160, bankSizeAt = 156;
// A preset entry's 20 bytes are a four-byte tag, an eight-byte offset and an eight-byte size, the
// last two little-endian.
constexpr std::size_t presetHeaderBytes = 48, presetListAt = 40, presetEntryBytes = 20;
constexpr std::string_view privateMagic = "JUCEPrivateData";
constexpr std::uint32_t ourCode = 0x65327839, ourVersion = 0x10000;

// Checks no bounds: the caller must know that at + count lies within the bytes, and count may be
// at most 8. The bytes 00 00 01 2C give 300.
std::uint64_t bigEndian (Bytes bytes, std::size_t at, std::size_t count) noexcept
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char> (bytes[at + i]);
    return value;
}

std::uint64_t littleEndian (Bytes bytes, std::size_t at, std::size_t count) noexcept
{
    std::uint64_t value = 0;
    // Goes from the last byte to the first, so that the most significant one is shifted furthest.
    // The condition tests i before lowering it, which ends the unsigned count at zero without
    // wrapping.
    for (std::size_t i = count; i-- > 0;)
        value = value << 8 | static_cast<unsigned char> (bytes[at + i]);
    return value;
}

// The length is compared first, so data shorter than the tag answers false and is not read past
// its end.
bool startsWith (Bytes bytes, std::string_view tag) noexcept
{
    return bytes.size() >= tag.size() && std::equal (tag.begin(), tag.end(), bytes.begin());
}

/** Where each part lies; `bank` is empty when the state had none. */
struct Parts
{
    std::uint32_t bypass = 0;
    // Views into the state given to wellFramed, which must stay alive and unchanged until frame
    // has copied them.
    Bytes bank, image, privateBlock;
};

/** The chunk of a bank, if its sizes lie within it. */
std::optional<Bytes> bankChunk (Bytes bank, Parts& parts)
{
    if (bank.size() < bankHeaderBytes || !startsWith (bank, "CcnK") || !startsWith (bank.subspan (8), "FBCh"))
        return std::nullopt;

    const auto size = bigEndian (bank, bankSizeAt, 4);
    // The header's length was checked above, so the subtraction cannot wrap. Bytes after the chunk
    // are tolerated and dropped: a bank of 200 bytes may claim up to 40, and one claiming 30 loses
    // its last 10.
    if (size > bank.size() - bankHeaderBytes)
        return std::nullopt;

    parts.bank = bank.first (bankHeaderBytes);
    return bank.subspan (bankHeaderBytes, size);
}

std::optional<Bytes> vstwChunk (Bytes block, Parts& parts)
{
    if (block.size() < vstwHeaderBytes)
        return std::nullopt;

    // The length field leaves out the tag and itself, hence the 8: the usual value of 8 gives a
    // header of 16 bytes. A longer header is accepted and its extra bytes skipped, while a shorter
    // one would not hold the bypass field.
    const auto headerBytes = bigEndian (block, 4, 4) + 8;
    if (headerBytes < vstwHeaderBytes || headerBytes > block.size())
        return std::nullopt;

    parts.bypass = static_cast<std::uint32_t> (bigEndian (block, 12, 4));
    return bankChunk (block.subspan (headerBytes), parts);
}

/** The last "Comp" entry of a preset file, which the wrapper loads last. */
std::optional<Bytes> presetChunk (Bytes file, Parts& parts)
{
    if (file.size() < presetHeaderBytes)
        return std::nullopt;

    const auto list = littleEndian (file, presetListAt, 4);
    // Room for the list's tag and its count, eight bytes, must remain, or the reads that follow
    // would leave the file.
    if (list > file.size() - 8 || !startsWith (file.subspan (list), "List"))
        return std::nullopt;

    const auto entries = littleEndian (file, list + 4, 4);
    // Divides rather than multiplying the claimed count. With a file of 100 bytes and a list at
    // 52, 40 bytes remain after the list's head, so at most two entries are accepted.
    if (entries > (file.size() - list - 8) / presetEntryBytes)
        return std::nullopt;

    std::optional<Bytes> found;
    for (std::uint64_t entry = 0; entry < entries; ++entry)
    {
        const auto at = list + 8 + entry * presetEntryBytes;
        if (!startsWith (file.subspan (at), "Comp"))
            continue;

        const auto offset = littleEndian (file, at + 4, 8), size = littleEndian (file, at + 12, 8);
        // Compared by subtraction, since offset + size could wrap in 64 bits and seem to fit.
        if (offset > file.size() || size > file.size() - offset)
            return std::nullopt;

        // A later entry overwrites the bypass and the bank in parts as well as the chunk, so all
        // three come from the same entry. One malformed "Comp" entry refuses the whole file, even
        // if another is sound.
        found = vstwChunk (file.subspan (offset, size), parts);
        if (!found)
            return std::nullopt;
    }

    return found;
}

/** Splits the chunk into the image and the wrapper's private block, if the block's size lies within it. */
bool splitChunk (Bytes chunk, Parts& parts)
{
    constexpr auto trailerBytes = privateMagic.size() + 8, zeroBytes = std::size_t { 8 };
    const bool hasBlock = chunk.size() >= trailerBytes && startsWith (chunk.last (privateMagic.size()), privateMagic);
    if (!hasBlock)
    {
        // Without the closing tag the whole chunk is the image, and the private block stays empty.
        parts.image = chunk;
        return !chunk.empty();
    }

    const auto blockBytes = littleEndian (chunk, chunk.size() - trailerBytes, 8);
    if (blockBytes > chunk.size() - trailerBytes - zeroBytes)
        return false;

    const auto imageBytes = chunk.size() - trailerBytes - zeroBytes - blockBytes;
    parts.image = chunk.first (imageBytes);
    parts.privateBlock = chunk.subspan (imageBytes + zeroBytes, blockBytes);
    return imageBytes > 0;
}

void append (std::vector<char>& out, std::uint64_t value, int count, bool big)
{
    // The shift picks the byte to write: for four bytes in big-endian order it goes 24, 16, 8, 0,
    // and in little-endian order 0, 8, 16, 24.
    for (int i = 0; i < count; ++i)
        out.push_back (static_cast<char> (value >> (8 * (big ? count - 1 - i : i))));
}

std::vector<char> frame (const Parts& parts)
{
    // Must match what is appended below, as both size fields derive from it. An image of 100 bytes
    // and a block of 20 give 100 + 8 + 20 + 8 + 15 = 151.
    const auto chunkBytes = parts.image.size() + 8 + parts.privateBlock.size() + 8 + privateMagic.size();
    std::vector<char> out;
    out.reserve (vstwHeaderBytes + bankHeaderBytes + chunkBytes);

    for (const std::uint64_t field :
         { std::uint64_t { 0x56737457 }, std::uint64_t { 8 }, std::uint64_t { 1 }, std::uint64_t { parts.bypass } })
        append (out, field, 4, true);

    std::array<char, bankHeaderBytes> bank {};
    if (!parts.bank.empty())
        std::ranges::copy (parts.bank, bank.begin());
    else
    {
        std::memcpy (bank.data(), "CcnK", 4);
        std::memcpy (bank.data() + 8, "FBCh", 4);
        bank[15] = 2;
        for (int i = 0; i < 4; ++i)
        {
            bank[16 + (std::size_t) i] = static_cast<char> (ourCode >> (24 - 8 * i));
            bank[20 + (std::size_t) i] = static_cast<char> (ourVersion >> (24 - 8 * i));
        }
    }
    // Comes after the copy of a kept bank header, whose sizes may no longer hold: a chunk that
    // came without a private block grows by 31 bytes here. For a chunk of 151 bytes the fields
    // become 303 and 151.
    for (int i = 0; i < 4; ++i)
    {
        bank[4 + (std::size_t) i] = static_cast<char> ((chunkBytes + bankHeaderBytes - 8) >> (24 - 8 * i));
        bank[bankSizeAt + (std::size_t) i] = static_cast<char> (chunkBytes >> (24 - 8 * i));
    }
    out.insert (out.end(), bank.begin(), bank.end());

    out.insert (out.end(), parts.image.begin(), parts.image.end());
    append (out, 0, 8, false);
    out.insert (out.end(), parts.privateBlock.begin(), parts.privateBlock.end());
    append (out, parts.privateBlock.size(), 8, false);
    out.insert (out.end(), privateMagic.begin(), privateMagic.end());
    return out;
}
} // namespace

std::optional<std::vector<char>> readWhole (Steinberg::IBStream& stream)
{
    // The host may hand over the stream at any position, so reading starts only after a successful
    // return to the beginning.
    if (stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr) != Steinberg::kResultTrue)
        return std::nullopt;

    std::vector<char> bytes;
    for (;;)
    {
        const auto held = bytes.size();
        // Tested before the buffer grows, so an endless stream costs at most one step beyond the
        // limit.
        if (held > maxStateBytes)
            return std::nullopt;

        bytes.resize (held + readStep);
        Steinberg::int32 got = 0;
        const auto result = stream.read (bytes.data() + held, static_cast<Steinberg::int32> (readStep), &got);
        if (got < 0 || static_cast<std::size_t> (got) > readStep)
            return std::nullopt;

        bytes.resize (held + static_cast<std::size_t> (got));
        // A short read is not taken for the end: reading goes on until a read gives nothing or
        // fails, and the bytes that came with a failing read are kept.
        if (result != Steinberg::kResultOk || got == 0)
            return bytes;
    }
}

std::optional<std::vector<char>> wellFramed (std::span<const char> state)
{
    // A stream cut within its first tag would be taken for a bare image.
    const auto cutInTag = [&] (std::string_view tag)
    { return state.size() < tag.size() && std::equal (state.begin(), state.end(), tag.begin()); };
    // An empty state also counts as cut, since it matches the start of every tag.
    if (cutInTag ("VstW") || cutInTag ("CcnK") || cutInTag ("VST3"))
        return std::nullopt;

    Parts parts;
    std::optional<Bytes> chunk;
    if (startsWith (state, "VstW"))
        chunk = vstwChunk (state, parts);
    else if (startsWith (state, "CcnK"))
        chunk = bankChunk (state, parts);
    else if (startsWith (state, "VST3"))
        chunk = presetChunk (state, parts);
    else
        chunk = state;

    if (!chunk || !splitChunk (*chunk, parts))
        return std::nullopt;

    return frame (parts);
}

Steinberg::tresult PLUGIN_API ReadOnlyStream::queryInterface (const Steinberg::TUID iid, void** object)
{
    using namespace Steinberg;
    // FUnknown is a base of both interfaces, so the cast must name one of them, and IBStream
    // serves for both requests.
    QUERY_INTERFACE (iid, object, FUnknown::iid, IBStream)
    QUERY_INTERFACE (iid, object, IBStream::iid, IBStream)
    QUERY_INTERFACE (iid, object, ISizeableStream::iid, ISizeableStream)
    *object = nullptr;
    return kNoInterface;
}

Steinberg::tresult PLUGIN_API ReadOnlyStream::read (void* buffer, Steinberg::int32 numBytes,
                                                    Steinberg::int32* numBytesRead)
{
    // The position never exceeds the size, so the subtraction cannot wrap. A negative request
    // counts as zero, and asking for 5 bytes at position 8 of 10 gives 2.
    const auto count =
        std::min<std::size_t> (static_cast<std::size_t> (std::max (numBytes, 0)), bytes.size() - position);
    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);

    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<Steinberg::int32> (count);
    // Reading at the end also succeeds, with a count of zero, so a reader finds the end by the
    // count and not by the result.
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ReadOnlyStream::write (void*, Steinberg::int32, Steinberg::int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    return Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API ReadOnlyStream::seek (Steinberg::int64 pos, Steinberg::int32 mode,
                                                    Steinberg::int64* result)
{
    const auto base = mode == kIBSeekSet   ? 0
                      : mode == kIBSeekCur ? (Steinberg::int64) position
                                           : (Steinberg::int64) bytes.size();
    const auto target = base + pos;
    // An unknown mode has taken the end as its base above and is refused here. The end itself is a
    // valid target, and a refused seek leaves the position as it was.
    if (mode < kIBSeekSet || mode > kIBSeekEnd || target < 0 || target > (Steinberg::int64) bytes.size())
        return Steinberg::kInvalidArgument;

    position = static_cast<std::size_t> (target);
    if (result != nullptr)
        *result = target;
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API ReadOnlyStream::tell (Steinberg::int64* pos)
{
    if (pos == nullptr)
        return Steinberg::kInvalidArgument;

    *pos = static_cast<Steinberg::int64> (position);
    return Steinberg::kResultTrue;
}

Steinberg::tresult PLUGIN_API ReadOnlyStream::getStreamSize (Steinberg::int64& size)
{
    size = static_cast<Steinberg::int64> (bytes.size());
    return Steinberg::kResultTrue;
}
} // namespace vst3state
