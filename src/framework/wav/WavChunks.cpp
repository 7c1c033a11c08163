#include "framework/wav/WavChunks.h"

#include "core/Exception.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace dsp1d
{
namespace
{
constexpr const char* strange = "stream content is strange!";
constexpr const char* readFailed = "stream content read fail!";
constexpr const char* noAudio = "bad WAV content!";

enum FormatTag
{
    integerSamples = 1,
    floatSamples = 3
};

void require (bool condition, const char* message)
{
    if (!condition)
        throw miniwl::Exception (message);
}

/** After the format tag that starts it, the rest of a sub-format's GUID: for plain samples, and for ambisonic ones. */
bool hasKnownSubFormat (juce::InputStream& stream)
{
    using Rest = std::array<std::uint8_t, 14>;
    constexpr Rest known[] { { 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 },
                             { 0, 0, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0, 0, 0 } };
    Rest rest {};
    return stream.read (rest.data(), static_cast<int> (rest.size())) == static_cast<int> (rest.size())
           && std::ranges::find (known, rest) != std::end (known);
}

juce::uint32 readSize (juce::InputStream& stream)
{
    juce::uint32 size = 0;
    require (stream.read (&size, sizeof size) == sizeof size, readFailed);
    return juce::ByteOrder::swapIfBigEndian (size);
}
} // namespace

std::string readChunkId (juce::InputStream& stream)
{
    char id[4];
    return { id, static_cast<std::size_t> (std::max (stream.read (id, int { sizeof id }), 0)) };
}

WavChunks findWavChunks (juce::InputStream& stream)
{
    require (stream.setPosition (0), "seek fail!");
    const auto container = readChunkId (stream);
    require (container.size() == 4, "stream is empty!");
    require (container == "RIFF" || container == "RF64", "file is not RIFF file!");
    stream.skipNextBytes (4); // The size of the whole, which many programs get wrong.

    const auto form = readChunkId (stream);
    require (!form.empty(), readFailed);
    require (form == "WAVE", "stream content is not WAVE file!");

    std::optional<WavChunk> format, data;
    juce::int64 longDataSize = -1;

    while (!(format && data))
    {
        require (!stream.isExhausted(), noAudio);
        const auto id = readChunkId (stream);
        require (id.size() == 4, readFailed);
        const juce::int64 shortSize = readSize (stream);
        const auto size = id == "data" && longDataSize >= 0 ? longDataSize : shortSize;
        const auto start = stream.getPosition();
        const auto held = stream.getNumBytesRemaining();
        const auto body = WavChunk::withStartAndLength (start, std::min (size, held));

        if (id == "fmt ")
            format = body;
        else if (id == "data")
            data = body;
        else if (id == "ds64" && container == "RF64" && body.getLength() >= 16)
        {
            stream.skipNextBytes (8); // The size of the whole again.
            longDataSize = std::max (stream.readInt64(), juce::int64 {});
        }

        // An odd chunk is followed by a byte of padding. A chunk that runs past the end leaves nothing after it, even
        // one of a size near the largest that a long size can have.
        if (!(format && data))
            require (stream.setPosition (size < held ? start + size + size % 2 : start + held) || stream.isExhausted(),
                     noAudio);
    }

    return { *format, *data };
}

WavFormat readWavFormat (juce::InputStream& stream, WavChunk chunk)
{
    // The fields up to the bits, the size of the extension, and the extension itself.
    constexpr int plainSize = 16, extendedSize = 18, extensionSize = 22;

    // JUCE's reader never returns from a longer frame.
    constexpr int maxBytesPerFrame = 5760;

    require (chunk.getLength() >= plainSize && stream.setPosition (chunk.getStart()), strange);
    int tag = static_cast<juce::uint16> (stream.readShort());
    WavFormat format;
    format.numChannels = stream.readShort();
    format.sampleRate = stream.readInt();
    stream.readInt(); // Bytes per second.
    format.bytesPerFrame = stream.readShort();
    format.bitsPerSample = format.validBits = stream.readShort();

    if (const int extension = chunk.getLength() >= extendedSize ? stream.readShort() : 0; extension != 0)
    {
        require (extension == extensionSize && chunk.getLength() >= extendedSize + extensionSize, strange);
        format.validBits = stream.readShort();
        stream.readInt();                                     // Which loudspeaker each channel feeds.
        tag = static_cast<juce::uint16> (stream.readShort()); // The start of the sub-format's GUID.
        require (hasKnownSubFormat (stream), strange);
    }

    const int bits = format.bitsPerSample;
    format.isFloat = tag == floatSamples;
    require ((tag == integerSamples && bits % 8 == 0 && bits >= 8 && bits <= 32) || (format.isFloat && bits == 32),
             strange);
    require (format.validBits > 0 && format.validBits <= bits, strange);
    require (format.numChannels > 0 && format.sampleRate > 0.0, strange);
    require (format.bytesPerFrame == bits / 8 * format.numChannels && format.bytesPerFrame <= maxBytesPerFrame,
             strange);
    return format;
}
} // namespace dsp1d
