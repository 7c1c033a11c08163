// Gives arbitrary bytes to the header check and to the sample reader.

#include "Seeds.h"
#include "core/Exception.h"
#include "framework/wav/TzavHeader.h"
#include "framework/wav/WavFile.h"
#include "framework/wav/WavHeader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace
{
using miniwl::ByteArray;

ByteArray makeWav (int numChannels, int bitsPerSample)
{
    const juce::TemporaryFile file;
    dsp1d::writeWavFile (file.getFile(), dsp1d::ABuffer<float> (numChannels, 5), 48000.0, bitsPerSample);

    ByteArray bytes;
    bytes.loadFromFile (file.getFile());
    return bytes;
}

/** With a mask of zero, so that the fields stand in the clear. */
ByteArray makeMaskedHeader()
{
    juce::MemoryOutputStream out;
    out << dsp1d::TzavHeader::tag;
    out.writeInt64BigEndian (0);        // Mask.
    out.writeIntBigEndian (1);          // Channels.
    out.writeInt64BigEndian (5);        // Frames.
    out.writeDoubleBigEndian (48000.0); // Rate.
    out.writeIntBigEndian (32);         // Bits.
    out.writeIntBigEndian (1);          // Pairs of texts.

    for (const juce::String text : { "key", "value" })
    {
        out.writeShortBigEndian (static_cast<short> (text.length()));
        out << text;
    }

    return { out.getData(), static_cast<int> (out.getDataSize()) };
}

/** More than two channels give the extensible format chunk. */
std::vector<ByteArray> makeSeeds()
{
    return { makeWav (1, 16), makeWav (2, 24), makeWav (1, 32), makeWav (6, 32), makeMaskedHeader() };
}

/** A read with limits, as the product makes them, gives the first channels and frames of the whole, bit for bit. */
void readLimited (const std::uint8_t* data, std::size_t size, const dsp1d::ABuffer<float>& whole)
{
    // From the size, so that one input always takes the same limits.
    const dsp1d::WavReadLimits limits { .maxChannels = static_cast<int> (size % 3),
                                        .maxLength = static_cast<int> (size / 3 % 9) };
    const auto rows = limits.maxChannels > 0 ? std::min (limits.maxChannels, whole.rows()) : whole.rows();
    const auto length = limits.maxLength > 0 ? std::min (limits.maxLength, whole.length()) : whole.length();
    dsp1d::ABuffer<float> part;

    try
    {
        part = dsp1d::readWavMemory (data, size, nullptr, limits);
    }
    catch (int)
    {
        std::abort(); // What can be read whole can be read in part.
    }

    if (part.rows() != rows || part.length() != length)
        std::abort();

    for (int row = 0; row < rows; ++row)
        if (length > 0 && std::memcmp (part[row], whole[row], static_cast<std::size_t> (length) * sizeof (float)) != 0)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    fuzz::plantSeeds ({ *argv, *argv + *argc }, makeSeeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::optional<dsp1d::WavHeaderInfo> header;

    try
    {
        juce::MemoryInputStream stream (data, size, false);
        header = dsp1d::parseWavHeader (stream);

        if (header->dataOffset > stream.getTotalLength())
            std::abort();
    }
    catch (const miniwl::Exception&)
    {}

    try
    {
        const auto samples = dsp1d::readWavMemory (data, size);

        if (std::int64_t { samples.rows() } * samples.length() > static_cast<std::int64_t> (size))
            std::abort();

        // What the reader decodes, the header check takes, with as many frames and channels.
        if (!header || header->numFrames != samples.length() || header->numChannels != samples.rows())
            std::abort();

        readLimited (data, size, samples);
    }
    catch (int)
    {}

    return 0;
}
