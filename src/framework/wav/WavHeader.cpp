/*
 * Reads the format and the extent of an audio file without decoding a sample. The first four bytes
 * choose the path: the masked container's tag leads to its own header reader, and anything else is
 * searched for WAV chunks. Both paths fill the same struct, whose `file` stays empty unless the
 * header was read through the file overload.
 */
#include "framework/wav/WavHeader.h"

#include "core/Exception.h"
#include "core/streams/RegularFileStream.h"
#include "framework/wav/TzavHeader.h"
#include "framework/wav/WavChunks.h"

namespace dsp1d
{
namespace
{
void require (bool condition, const char* message)
{
    if (!condition)
        throw miniwl::Exception (message);
}

WavHeaderInfo parseMasked (juce::InputStream& stream)
{
    // The tag check has already read four bytes, so the header is read again from the start.
    require (stream.setPosition (0), "stream seek fail!");
    const TzavHeader header (stream);
    require (header.valid, "ZAV header reading failed!");

    // Here the bit depth alone tells floats from integers: 32 bits count as float.
    return { {},
             header.dataPosition,
             header.numFrames,
             header.numChannels,
             header.sampleRate,
             header.bitsPerSample,
             header.bitsPerSample == 32 };
}
} // namespace

WavHeaderInfo parseWavHeader (juce::InputStream& stream)
{
    require (stream.setPosition (0), "seek fail!");
    const auto id = readChunkId (stream);
    require (id.size() == 4, "stream is empty!");

    if (id == TzavHeader::tag)
        return parseMasked (stream);

    const auto chunks = findWavChunks (stream);
    const auto format = readWavFormat (stream, chunks.format);

    // The division drops a partial last frame: 1003 bytes at 4 bytes per frame give 250 frames.
    return { {},
             chunks.data.getStart(),
             chunks.data.getLength() / format.bytesPerFrame,
             format.numChannels,
             format.sampleRate,
             format.validBits,
             format.isFloat };
}

WavHeaderInfo readWavHeader (const juce::File& file)
{
    const auto stream = basekit::RegularFileStream::open (file);

    // The default header has a NaN sample rate and no frames, so its hasAudio() is false.
    if (stream == nullptr)
        return {};

    auto info = parseWavHeader (*stream);
    info.file = file;
    return info;
}
} // namespace dsp1d
