#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace dsp1d
{
/** What the header of an audio file says about it. */
struct WavHeaderInfo
{
    juce::File file;
    juce::int64 dataOffset = 0; ///< The position of the first sample, in bytes.
    juce::int64 numFrames = 0;
    int numChannels = 0;
    double sampleRate = std::numeric_limits<double>::quiet_NaN();
    int bitsPerSample = 0;
    bool isFloat = false;

    bool hasAudio() const noexcept { return !std::isnan (sampleRate) && numFrames > 0 && numChannels > 0; }
};

/** Checks a candidate impulse response without reading its samples. It accepts what the sample reader decodes (see
    `findWavChunks` and `readWavFormat`), and masked containers (see `TzavHeader`). For anything else it throws a
    `miniwl::Exception` that says what is wrong. The frames are those that the stream holds.
*/
WavHeaderInfo parseWavHeader (juce::InputStream& stream);

/** The same for a file. One that can't be opened, or is no regular file, gives an empty header at once. */
WavHeaderInfo readWavHeader (const juce::File& file);
} // namespace dsp1d
