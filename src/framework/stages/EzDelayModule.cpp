#include "framework/stages/EzDelayModule.h"

#include <algorithm>
#include <utility>

namespace dsp1d
{
using DelayModule = EzDelayModule<double>;

DelayModule::EzDelayModule (juce::String moduleName)
    : SignalChainModule (std::move (moduleName), 1, 1),
      delayTime (
          AParam::create ("Delay Time", ParamInfo::makeTimeMsOrSeconds (0.0, 0.0, maxDelayMs / 2.0, maxDelayMs, false)))
{
    addParam (delayTime);
}

void DelayModule::onPrepare (const ProcessSpec& spec)
{
    // A ring no longer than the delays need stays in the cache between blocks.
    const auto& range = *delayTime->getInfo();
    const double longestMs = std::max (range.normalisedToReal (0.0), range.normalisedToReal (1.0));
    ring.setMaxDelayMs (std::clamp (longestMs, 0.0, maxDelayMs) + spareMs);
    ring.prepare (spec.sampleRate, spec.getNumChannels(), spec.blockSize);
    outgoing.resize (spec.getNumChannels(), spec.blockSize);
    curves.setLength (std::max (msToSamples (fadeMs, spec.sampleRate), 1));
}

void DelayModule::onReset (bool)
{
    ring.clear();
    snapSmoothing();
}

void DelayModule::process (const SignalChainContext& context)
{
    if (paramChanged (*delayTime))
        targetDelay = msToSamples (getParamValue (*delayTime), getProcessSpec().sampleRate);

    if (std::exchange (jumpPending, false))
    {
        currentDelay = targetDelay;
        startSegment();
    }

    context.passThrough();
    const auto block = context.getOutputPlanar (0);

    for (int done = 0; done < block.length;)
    {
        if (segmentPos == curves.getLength())
            startSegment();

        const int frames = std::min (curves.getLength() - segmentPos, block.length - done);
        processWithinSegment (block.slice (done, frames));
        done += frames;
    }
}

void DelayModule::startSegment() noexcept
{
    oldDelay = std::exchange (currentDelay, targetDelay);
    segmentPos = 0;
}

void DelayModule::processWithinSegment (AudioBufferView<double> span) noexcept
{
    // Without a delay in this segment nothing reads the ring, and the next delay reaches back into this one by no
    // more than the longest delay.
    const bool undelayed = currentDelay == 0 && oldDelay == 0;

    if (undelayed && segmentPos + span.length <= curves.getLength() - ring.getMaxDelayFrames())
        ring.skip (span.length);
    else
        ring.write (span);

    // Read back without delay, the ring gives what was just written, which the span holds already.
    if (currentDelay != 0)
        ring.readDelayed (span, currentDelay);

    if (oldDelay != currentDelay)
    {
        const auto old = outgoing.slice (0, span.length);
        ring.readDelayed (old, oldDelay);

        for (int c = 0; c < span.rows; ++c)
            for (int i = 0; i < span.length; ++i)
                span[c][i] =
                    span[c][i] * curves.fadeInAt (segmentPos + i) + old[c][i] * curves.fadeOutAt (segmentPos + i);
    }

    segmentPos += span.length;
}
} // namespace dsp1d
