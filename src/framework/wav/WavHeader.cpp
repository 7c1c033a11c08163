#include "framework/wav/WavHeader.h"

#include "core/Exception.h"
#include "framework/wav/TzavHeader.h"

namespace dsp1d
{
namespace
{
constexpr const char* strange = "stream content is strange!";
constexpr const char* readFailed = "stream content read fail!";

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

WavHeaderInfo parseMasked (juce::InputStream& stream)
{
    require (stream.setPosition (0), "stream seek fail!");
    const TzavHeader header (stream);
    require (header.valid, "ZAV header reading failed!");

    return { {},
             header.dataPosition,
             header.numFrames,
             header.numChannels,
             header.sampleRate,
             header.bitsPerSample,
             header.bitsPerSample == 32 };
}

void readFormatChunk (juce::InputStream& stream, int size, WavHeaderInfo& info)
{
    constexpr int plainSize = 16, extensionSize = 22, restOfGuidSize = 14;
    require (size >= plainSize, strange);

    int formatTag = stream.readShort();
    info.numChannels = stream.readShort();
    info.sampleRate = stream.readInt();
    stream.readInt(); // Bytes per second.
    const int blockAlign = stream.readShort();
    info.bitsPerSample = stream.readShort();

    if (const int extension = size > plainSize ? stream.readShort() : 0; extension != 0)
    {
        require (extension == extensionSize, strange);
        info.bitsPerSample = stream.readShort();
        stream.readInt(); // The channel mask.
        formatTag = stream.readShort();
        stream.skipNextBytes (restOfGuidSize);
    }

    const int bits = info.bitsPerSample;
    info.isFloat = formatTag == floatSamples;
    require (formatTag == integerSamples || info.isFloat, strange);
    require (info.numChannels > 0 && info.sampleRate > 0.0 && (bits == 16 || bits == 24 || bits == 32), strange);
    require (blockAlign == bits * info.numChannels / 8, strange);
}

/** Walks the chunks up to "data". */
WavHeaderInfo parseRiff (juce::InputStream& stream)
{
    require (stream.readInt() != 0, strange);
    const auto form = readChunkId (stream);
    require (!form.empty(), readFailed);
    require (form == "WAVE", "stream content is not WAVE file!");

    for (WavHeaderInfo info;;)
    {
        require (!stream.isExhausted(), "bad WAV content!");
        const auto id = readChunkId (stream);
        require (!id.empty(), readFailed);
        const int size = stream.readInt();
        require (size > 0, strange);
        const auto start = stream.getPosition();

        if (id == "data")
        {
            // 0 until the format has been seen.
            const int bytesPerFrame = info.bitsPerSample / 8 * info.numChannels;
            require (bytesPerFrame > 0 && size % bytesPerFrame == 0, strange);
            info.dataOffset = start;
            info.numFrames = size / bytesPerFrame;
            return info;
        }

        if (id == "fmt ")
            readFormatChunk (stream, size, info);

        const int padding = size % 2;
        require (stream.setPosition (std::max (start + size, stream.getPosition()) + padding), "bad WAV content!");
    }
}
} // namespace

std::string readChunkId (juce::InputStream& stream)
{
    char id[4];
    return { id, static_cast<std::size_t> (std::max (stream.read (id, int { sizeof id }), 0)) };
}

WavHeaderInfo parseWavHeader (juce::InputStream& stream)
{
    require (stream.setPosition (0), "seek fail!");
    const auto id = readChunkId (stream);
    require (id.size() == 4, "stream is empty!");

    if (id == TzavHeader::tag)
        return parseMasked (stream);

    require (id == "RIFF", "file is not RIFF file!");
    return parseRiff (stream);
}

WavHeaderInfo readWavHeader (const juce::File& file)
{
    const auto stream = file.createInputStream();

    if (stream == nullptr)
        return {};

    auto info = parseWavHeader (*stream);
    info.file = file;
    return info;
}
} // namespace dsp1d
