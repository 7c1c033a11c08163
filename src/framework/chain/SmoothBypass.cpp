/*
 * Delays the unprocessed block into dryBuffer ahead of the processing, and afterwards gives out
 * dry, wet or a mix of both by wetWeight. Each process call first goes through follow(), which
 * takes up parameter changes and sets the weight's target, so isDryNext() with the same
 * forceBypass tells what it will choose.
 */
#include "framework/chain/SmoothBypass.h"

namespace dsp1d
{
using Bypass = SmoothBypass<double>;

Bypass::SmoothBypass (const juce::String& paramName, double maxDryDelayMs)
    : bypassParam (AParam::create (paramName, ParamInfo::makeBypassSwitch (false))), dryDelay (maxDryDelayMs)
{
    listenTo (bypassParam);

    // A first poll reports every parameter, which would later undo a setBypassed().
    pollChanges();
}

void Bypass::prepare (double sampleRate, int blockSize, int channels)
{
    wetWeight.prepare (sampleRate);
    dryBuffer.resize (channels, blockSize);
    dryDelay.prepare (sampleRate, channels, blockSize);
}

Bypass::Source Bypass::pushDry (Source input) noexcept
{
    const auto dry = dryBuffer.slice (0, std::min (input.length, dryBuffer.length()));
    dryDelay.process (dry, input);
    return dry;
}

void Bypass::process (View output, Source wet, bool forceBypass)
{
    processWithDry (output, wet, dryBuffer.slice (0, std::min (output.length, dryBuffer.length())), forceBypass);
}

void Bypass::follow (bool forceBypass)
{
    pollChanges();
    wetWeight.follow (forceBypass || bypassed ? 0.0 : 1.0);
}

bool Bypass::isDryNext (bool forceBypass)
{
    follow (forceBypass);
    return wetWeight.isSettledAt (0.0);
}

void Bypass::processWithDry (View output, Source wet, Source dry, bool forceBypass)
{
    follow (forceBypass);

    // A settled weight needs no mixing, so one of the two signals is copied whole.
    if (wetWeight.isRamping())
        wetWeight.crossfadeBlock (output, dry, wet);
    else
        output.copyFrom (wetWeight.getTarget() == 0.0 ? dry : wet);
}

void Bypass::setBypassed (bool shouldBypass) noexcept
{
    // exchange() gives the old state, so only a step from bypassed to not bypassed counts; a
    // repeated false adds nothing.
    if (bypassed.exchange (shouldBypass) && !shouldBypass)
        ++unbypassCount;
}

int Bypass::skipFade()
{
    pollChanges();
    wetWeight.reset();
    return unbypassCount;
}
} // namespace dsp1d
