#include "framework/wav/WavFile.h"

#include "core/Exception.h"
#include "core/files/SafeReplace.h"
#include "core/streams/RegularFileStream.h"
#include "framework/wav/WavChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace dsp1d
{
using miniwl::requireWellFormed;

namespace
{
template <typename T>
std::vector<T*> rowPointers (AudioBufferView<T> view)
{
    std::vector<T*> rows;
    rows.reserve (static_cast<std::size_t> (view.rows));

    for (int row = 0; row < view.rows; ++row)
        rows.push_back (view[row]);

    return rows;
}

template <typename Count>
Count limited (Count count, juce::int64 limit)
{
    return limit > 0 && limit < count ? static_cast<Count> (limit) : count;
}

/** The layout that the header check reads, as the integer error. */
template <typename Read>
auto orMalformed (Read read)
{
    try
    {
        return read();
    }
    catch (const miniwl::Exception&)
    {
        throw miniwl::malformedData;
    }
}

void copyChunk (juce::OutputStream& out, const char* id, juce::InputStream& stream, WavChunk chunk)
{
    requireWellFormed (chunk.getLength() <= std::numeric_limits<int>::max() && stream.setPosition (chunk.getStart()));
    out.write (id, 4);
    out.writeInt (static_cast<int> (chunk.getLength()));
    requireWellFormed (out.writeFromInputStream (stream, chunk.getLength()) == chunk.getLength());
    out.writeRepeatedByte (0, static_cast<std::size_t> (chunk.getLength() % 2));
}

/** An image with only the format and the wanted frames. JUCE's reader believes every size in a file: a damaged metadata
    chunk can make it allocate gigabytes or loop for ever, so it is shown none. */
juce::MemoryBlock extractAudio (juce::InputStream& stream, int maxLength)
{
    const auto chunks = orMalformed ([&] { return findWavChunks (stream); });
    const int bytesPerFrame = orMalformed ([&] { return readWavFormat (stream, chunks.format); }).bytesPerFrame;
    auto data = chunks.data;
    data.setLength (
        limited (data.getLength() / bytesPerFrame * bytesPerFrame, juce::int64 { maxLength } * bytesPerFrame));

    juce::MemoryBlock image;
    juce::MemoryOutputStream out (image, false);
    out << "RIFF";
    out.writeInt (-1); // Up to the end.
    out << "WAVE";
    copyChunk (out, "fmt ", stream, chunks.format);
    copyChunk (out, "data", stream, data);
    out.flush();
    return image;
}

constexpr int plainFormatSize = 16, floatFormatSize = 18, frameCountSize = 4;

/** A plain IEEE float format chunk, with the size of its extension (none), and the frame count that all but integer
    samples have. sox warns of an extensible float format however it is written, and of a plain one without that size.
*/
void writeFloatFormat (juce::OutputStream& out, juce::InputStream& stream, WavChunks chunks, WavFormat format)
{
    constexpr juce::int16 ieeeFloat = 3, noExtension = 0;
    constexpr int fieldsAfterTag = plainFormatSize - sizeof ieeeFloat; // The same in either layout.

    out << "fmt ";
    out.writeInt (floatFormatSize);
    out.writeShort (ieeeFloat);
    requireWellFormed (stream.setPosition (chunks.format.getStart() + sizeof ieeeFloat)
                       && out.writeFromInputStream (stream, fieldsAfterTag) == fieldsAfterTag);
    out.writeShort (noExtension);

    out << "fact";
    out.writeInt (frameCountSize);
    out.writeInt (static_cast<int> (chunks.data.getLength() / format.bytesPerFrame));
}

/** JUCE's image with a header that other readers take without a word: the format, the frame count for floats, the
    samples, and no chunk that they might not know. An image too long for a RIFF size stays as it is. */
juce::MemoryBlock repack (const juce::MemoryBlock& encoded)
{
    juce::MemoryInputStream stream (encoded, false);
    const auto chunks = findWavChunks (stream);
    const auto format = readWavFormat (stream, chunks.format);
    const auto formatSize = format.isFloat ? floatFormatSize : chunks.format.getLength();
    const auto dataSize = chunks.data.getLength() + chunks.data.getLength() % 2;
    const auto riffSize = 4 + (8 + formatSize) + (format.isFloat ? 8 + frameCountSize : 0) + (8 + dataSize);

    if (riffSize > std::numeric_limits<juce::uint32>::max())
        return encoded;

    juce::MemoryBlock image;
    juce::MemoryOutputStream out (image, false);
    out << "RIFF";
    out.writeInt (static_cast<int> (static_cast<juce::uint32> (riffSize)));
    out << "WAVE";

    if (format.isFloat)
        writeFloatFormat (out, stream, chunks, format);
    else
        copyChunk (out, "fmt ", stream, chunks.format);

    copyChunk (out, "data", stream, chunks.data);
    out.flush();
    return image;
}

juce::MemoryBlock encode (AudioBufferView<const float> samples, double sampleRate, int bitsPerSample)
{
    juce::MemoryBlock image;
    auto stream = std::make_unique<juce::MemoryOutputStream> (image, false);

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, static_cast<unsigned> (samples.rows), bitsPerSample, {}, 0));

    requireWellFormed (writer != nullptr);
    static_cast<void> (stream.release()); // Only a writer that was made owns its stream.

    requireWellFormed (writer->writeFromFloatArrays (rowPointers (samples).data(), samples.rows, samples.length));
    writer.reset(); // Completes the header.
    return orMalformed ([&] { return repack (image); });
}
} // namespace

ABuffer<float> readWavFile (const juce::File& file, float* sampleRate, WavReadLimits limits)
{
    return readWavStream (basekit::RegularFileStream::open (file), sampleRate, limits);
}

ABuffer<float> readWavMemory (const void* data, std::size_t numBytes, float* sampleRate, WavReadLimits limits)
{
    return readWavStream (std::make_unique<juce::MemoryInputStream> (data, numBytes, false), sampleRate, limits);
}

ABuffer<float> readWavStream (std::unique_ptr<juce::InputStream> stream, float* sampleRate, WavReadLimits limits)
{
    requireWellFormed (stream != nullptr);
    const auto image = extractAudio (*stream, limits.maxLength);

    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        std::make_unique<juce::MemoryInputStream> (image, false).release(), true));
    requireWellFormed (reader != nullptr && reader->lengthInSamples <= static_cast<juce::int64> (image.getSize()));

    ABuffer<float> samples (limited (static_cast<int> (reader->numChannels), limits.maxChannels),
                            static_cast<int> (reader->lengthInSamples));
    requireWellFormed (samples.isEmpty()
                       || reader->read (rowPointers (samples.view()).data(), samples.rows(), 0, samples.length()));

    if (sampleRate != nullptr)
        *sampleRate = static_cast<float> (reader->sampleRate);

    return samples;
}

juce::MemoryBlock writeWavFile (const juce::File& file, AudioBufferView<const float> samples, double sampleRate,
                                int bitsPerSample)
{
    requireWellFormed (samples.rows > 0 && sampleRate >= 1.0 && sampleRate <= std::numeric_limits<int>::max());
    const auto image = encode (samples, sampleRate, bitsPerSample);

    requireWellFormed (miniwl::createFolder (file.getParentDirectory()));
    requireWellFormed (miniwl::replaceFileSafely (file, image.getData(), image.getSize()).wasOk());
    return image;
}

void writeWavFileNamed (const juce::String& path, AudioBufferView<const float> samples, double sampleRate,
                        int bitsPerSample)
{
    // An absolute path ignores the folder that it is asked of.
    writeWavFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), samples, sampleRate, bitsPerSample);
}
} // namespace dsp1d
