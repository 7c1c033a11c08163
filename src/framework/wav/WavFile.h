#pragma once

#include "dsp/buffers/ABuffer.h"

#include <juce_core/juce_core.h>

#include <memory>

/* WAV files to and from buffers with one row per channel. Every failure throws the integer `miniwl::malformedData`.
   Any thread but the audio thread. */
namespace dsp1d
{
/** How much of a file to decode. 0 or less is no limit. */
struct WavReadLimits
{
    int maxChannels = 0;
    int maxLength = 0;
};

/** A file that is cut short gives the frames it holds. `sampleRate`, if not null, is set on success. What is no regular
    file, such as a pipe, is refused at once. */
ABuffer<float> readWavFile (const juce::File& file, float* sampleRate = nullptr, WavReadLimits = {});
ABuffer<float> readWavMemory (const void* data, std::size_t numBytes, float* sampleRate = nullptr, WavReadLimits = {});
ABuffer<float> readWavStream (std::unique_ptr<juce::InputStream>, float* sampleRate = nullptr, WavReadLimits = {});

/** Writes a WAV file and creates its folder. 32 bits store floats, unclipped; fewer store integers. The file holds the
    format, the frame count if the samples are floats, and the samples: no metadata, which some readers warn of. After
    a failure the old file is still there. Returns the bytes written. */
juce::MemoryBlock writeWavFile (const juce::File& file, AudioBufferView<const float> samples, double sampleRate,
                                int bitsPerSample);

/** A relative path starts at the working directory. */
void writeWavFileNamed (const juce::String& path, AudioBufferView<const float> samples, double sampleRate,
                        int bitsPerSample);
} // namespace dsp1d
