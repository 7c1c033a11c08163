#pragma once

#include <juce_core/juce_core.h>

#include <string>

/* The one reading of a WAV file's layout, which the header check and the sample reader share, so that a file that one
   takes the other takes too. Both functions throw a `miniwl::Exception` that says what is wrong. */
namespace dsp1d
{
/** Where a chunk's body lies, as far as the stream holds it. */
using WavChunk = juce::Range<juce::int64>;

struct WavChunks
{
    WavChunk format, data;
};

/** What the format chunk says. */
struct WavFormat
{
    int numChannels = 0;
    double sampleRate = 0.0;
    int bytesPerFrame = 0;
    int bitsPerSample = 0; ///< As the samples are stored.
    int validBits = 0;     ///< Of those, the ones that carry the signal.
    bool isFloat = false;
};

/** Walks a RIFF or RF64 WAVE stream from its start until it has seen "fmt " and "data", in either order. Sizes are
    unsigned. A RIFF size of any value, a chunk of no bytes and a size that runs past the end, as a writer leaves it
    that streams or never finished, are no error: a chunk holds what the stream has of it.
*/
WavChunks findWavChunks (juce::InputStream& stream);

/** Integer samples of 8 to 32 bits or floats of 32, plain or as WAVE_FORMAT_EXTENSIBLE, of whole bytes that fill the
    frame, and of no more than a reader can take.
*/
WavFormat readWavFormat (juce::InputStream& stream, WavChunk chunk);

/** The four characters that name a chunk, or as many as are left. */
std::string readChunkId (juce::InputStream& stream);
} // namespace dsp1d
