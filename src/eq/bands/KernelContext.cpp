/*
 * Builds the EQ-wide parameters and sizes the shared work space to the channel count and block
 * length. prepare() records the same figures in plain fields, so it must not run while a block is
 * being processed.
 */
#include "eq/bands/KernelContext.h"

namespace dsp1d
{
KernelContext::KernelContext (double coefficientFadeMs)
    : gainScale (AParam::create ("Gain Scale", ParamInfo::makeLinear (1.0, -2.0, 2.0, "%"))),
      phaseMode (AParam::create ("Phase Mode", ParamInfo::makeChoice (0, { "Minimum", "Analog", "Mix", "Linear" }))),
      mixCrossover (AParam::create ("Mix Phase Crossover Freq.",
                                    ParamInfo::makeChoice (3, { "16kHz", "8kHz", "4kHz", "2kHz", "1kHz", "500Hz" }))),
      monitorState (AParam::create ("MonitorState", ParamInfo::makeEnableSwitch (false))),
      fadeMs (coefficientFadeMs)
{
    // The members' own defaults serve as arguments, so the buffers hold 2 channels of 128 samples
    // before any outside call to prepare().
    prepare (sampleRate, channels, maxBlockSize);
}

void KernelContext::prepare (double newSampleRate, int numChannels, int blockSize)
{
    for (auto* buffer : { &scratch.placed, &scratch.abovePath, &scratch.staticPath, &scratch.belowPath })
        buffer->resize (numChannels, blockSize);

    for (auto* buffer : { &scratch.detector, &scratch.relation, &scratch.positions })
        buffer->resize (1, blockSize);

    sampleRate = rateOrDefault (newSampleRate);
    fadeSamples = msToSamples (fadeMs, newSampleRate);
    channels = numChannels;
    maxBlockSize = blockSize;
}
} // namespace dsp1d
