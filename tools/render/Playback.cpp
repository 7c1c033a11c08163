#include "Playback.h"

#include <algorithm>

namespace render
{
namespace
{
using dsp1d::ABuffer;

constexpr int stereo = 2, blockSize = 512;

// Longer than the processor's fade-in and than any glide to the settings that were made before it was prepared.
constexpr double leadInMs = 1000.0;

void play (MvlProcessor& processor, dsp1d::AudioBufferView<float> audio)
{
    // The processor cuts this up into the blocks that it was prepared for.
    float* const channels[] = { audio[0], audio[1] };
    juce::AudioBuffer<float> buffer (channels, stereo, audio.length);
    juce::MidiBuffer noMidi;
    processor.processBlock (buffer, noMidi);
}

/** How many samples the processor's response outlasts the input: what its impulse response adds to a convolution. */
int tailSamples (const MvlProcessor& processor)
{
    return std::max (processor.ringingLength(), 1) - 1;
}
} // namespace

ABuffer<float> playWithTail (MvlProcessor& processor, dsp1d::AudioBufferView<const float> input, double sampleRate)
{
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    ABuffer<float> leadIn (stereo, dsp1d::msToSamples (leadInMs, sampleRate));
    play (processor, leadIn);

    ABuffer<float> audio (stereo, input.length + tailSamples (processor));
    audio.copyFrom (input);
    play (processor, audio);
    return audio;
}
} // namespace render
