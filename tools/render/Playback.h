#pragma once

#include "processor/MvlProcessor.h"

namespace render
{
/** Prepares the processor and plays mono or stereo audio through it. The result is stereo, starts where the input
    does, and is as long as the input and the processor's tail at that rate: the same length whatever the level. */
dsp1d::ABuffer<float> playWithTail (MvlProcessor&, dsp1d::AudioBufferView<const float> input, double sampleRate);
} // namespace render
