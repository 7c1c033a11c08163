#pragma once

#include "processor/MvlProcessor.h"

namespace render
{
/** Prepares the processor and plays mono or stereo audio through it. The result is stereo, starts where the input
    does, and goes on until the sound has died away. */
dsp1d::ABuffer<float> playWithTail (MvlProcessor&, dsp1d::AudioBufferView<const float> input, double sampleRate);
} // namespace render
