/*
 * Sends the audio and both detector signals through rings of equal length, reading the detectors'
 * nearer to the write position by the lookahead time.
 */
#include "eq/dynamics/Lookahead.h"

#include "dsp/math/SampleTime.h"

#include <utility>

namespace dsp1d
{
void Lookahead<double>::prepare (double newSampleRate, int mainChannels, int detectorChannels, int blockSize)
{
    sampleRate = newSampleRate;
    mainRing.prepare (sampleRate, mainChannels, blockSize);
    dryRing.prepare (sampleRate, detectorChannels, blockSize);
    sideRing.prepare (sampleRate, detectorChannels, blockSize);
}

void Lookahead<double>::clear() noexcept
{
    for (auto* ring : { &mainRing, &dryRing, &sideRing })
        ring->clear();
}

void Lookahead<double>::process (AudioBufferView<double> main, AudioBufferView<double> dry,
                                 AudioBufferView<double> side)
{
    const bool wasEnabled = std::exchange (enabled, enableParam->isOn());

    if (!enabled)
        return;

    // Nothing is written while the switch is off, so the ring would replay audio from before that.
    if (!wasEnabled)
        mainRing.clear();

    const auto delay = [] (DelayRing& ring, AudioBufferView<double> block, int lead)
    {
        ring.write (block);
        ring.readDelayed (block, ring.getMaxDelayFrames() - lead);
    };

    // At 5 ms the audio comes out 20 ms late but the detector signals 15 ms, so a detector hears a
    // peak 5 ms ahead.
    const int detectorLead = msToSamples (timeParam->getValue(), sampleRate);
    delay (mainRing, main, 0);
    delay (dryRing, dry, detectorLead);
    delay (sideRing, side, detectorLead);
}
} // namespace dsp1d
