#include "Playback.h"

#include <algorithm>

namespace render
{
namespace
{
using dsp1d::ABuffer;
using dsp1d::msToSamples;

constexpr int stereo = 2, blockSize = 512;

// Past the cabinets' IRs, the room, the matcher and the delays can't keep a sound hidden for this many samples plus
// this many milliseconds. After that only filters ring, and they only get quieter.
constexpr int laterStagesSamples = 16384;
constexpr double laterStagesMs = 100.0, maxRingingMs = 30000.0;

// The convolvers add faint noise even to silence, so a tail is over once it has sunk into that.
constexpr float silence = 1e-7f, marginOverNoise = 2.0f;

void play (MvlProcessor& processor, dsp1d::AudioBufferView<float> audio)
{
    // The processor cuts this up into the blocks that it was prepared for.
    float* const channels[] = { audio[0], audio[1] };
    juce::AudioBuffer<float> buffer (channels, stereo, audio.length);
    juce::MidiBuffer noMidi;
    processor.processBlock (buffer, noMidi);
}

/** Lets the fade-in and every glide pass, and returns the peak level of the silence after that. */
float playLeadIn (MvlProcessor& processor, int stretch)
{
    ABuffer<float> audio (stereo, 2 * stretch);
    play (processor, audio);
    return audio.slice (stretch, stretch).peak();
}

int longestCabinetTail (MvlProcessor& processor)
{
    int longest = 0;

    for (int slot = 0; slot < numCabSlots; ++slot)
        longest =
            std::max (longest, processor.getIrGroup().getLoader (slot)->irProcessorChain().getProcessed().length - 1);

    return longest;
}
} // namespace

ABuffer<float> playWithTail (MvlProcessor& processor, dsp1d::AudioBufferView<const float> input, double sampleRate)
{
    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    const int stretch = laterStagesSamples + msToSamples (laterStagesMs, sampleRate);
    const float inaudible = std::max (silence, marginOverNoise * playLeadIn (processor, stretch));

    const int shortestLength = input.length + longestCabinetTail (processor);
    ABuffer<float> audio (stereo, shortestLength + stretch + msToSamples (maxRingingMs, sampleRate));
    audio.copyFrom (input);

    int length = shortestLength;
    play (processor, audio.slice (0, length));

    for (bool isRinging = true; isRinging && length + stretch <= audio.length(); length += stretch)
    {
        play (processor, audio.slice (length, stretch));
        isRinging = audio.slice (length, stretch).peak() > inaudible;
    }

    while (length > shortestLength && audio.slice (length - 1, 1).peak() <= inaudible)
        --length;

    return ABuffer<float> (audio.slice (0, length));
}
} // namespace render
