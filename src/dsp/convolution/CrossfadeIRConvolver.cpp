#include "dsp/convolution/CrossfadeIRConvolver.h"

#include <algorithm>
#include <utility>

namespace dsp1d
{
void CrossfadeIRConvolver::setChannelMapping (const FIRChannelMapping::Ptr& mapping)
{
    convolver.setChannelMapping (miniwl::makeRef<MultiIRChannelMapping> (mapping, slotCount));
    resizeOutput();
}

void CrossfadeIRConvolver::setIRSize (int irChannelsPerSlot, int length)
{
    if (!staging.hasShape (irChannelsPerSlot, length))
    {
        convolver.setIRSize (irChannelsPerSlot * slotCount, length);
        resizeOutput();
    }

    staging.resize (irChannelsPerSlot, length);
}

void CrossfadeIRConvolver::prepare (double newSampleRate, int channels, int maxBlockSize)
{
    blockSize = std::max (maxBlockSize, 1);
    convolver.setInputs (channels);
    resizeOutput();
    sampleRate = newSampleRate;
    setCrossfadeMs (fadeMs);
}

void CrossfadeIRConvolver::resizeOutput()
{
    output.resize (convolver.outputChannels(), blockSize);
}

void CrossfadeIRConvolver::setCrossfadeMs (double ms) noexcept
{
    fadeMs = ms;
    handOff.setFadeLength (msToSamples (ms, sampleRate));
    handle (HandOff::Event::fadeEnd);
}

bool CrossfadeIRConvolver::stageIR (int firstRow, AudioBufferView<const double> samples) noexcept
{
    if (firstRow < 0 || firstRow + samples.rows > staging.rows())
        return false;

    staging.view().sliceRows (firstRow, samples.rows).copyShifted (samples, 0);
    switchPending = true;
    return true;
}

void CrossfadeIRConvolver::reset() noexcept
{
    convolver.reset();
    skipCrossfade();
}

void CrossfadeIRConvolver::skipCrossfade() noexcept
{
    handle (HandOff::Event::reset);
}

void CrossfadeIRConvolver::setSlotEnabled (int slot, bool enabled) noexcept
{
    for (int channel = 0; channel < channelsPerSlot(); ++channel)
        convolver.setOutputEnabled (slot * channelsPerSlot() + channel, enabled);
}

void CrossfadeIRConvolver::handle (HandOff::Event event) noexcept
{
    act (handOff.on (event));
}

void CrossfadeIRConvolver::act (HandOff::Action action) noexcept
{
    switch (action)
    {
        case HandOff::Action::takeOver:
        case HandOff::Action::beginFade: switchToStagedIR(); break;
        case HandOff::Action::restartWithIncoming:
            // The staged IR, which waited for a fade, now switches in at once.
            switchPending = true;
            break;
        default:
            // The staging buffer holds the incoming IR until it switches in, the kernels start from any block as
            // they are, and the fade's end needs nothing done.
            break;
    }
}

void CrossfadeIRConvolver::switchToStagedIR() noexcept
{
    activeSlot = idleSlot();

    // Straight after a fade this slot is still running. Only if it is off will enabling it rebuild it for the new IR.
    setSlotEnabled (activeSlot, false);
    convolver.setIRRows (activeSlot * staging.rows(), staging);
}

void CrossfadeIRConvolver::process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
{
    if (!isReady())
        return out.copyFrom (in);

    if (std::exchange (switchPending, false))
        handle (HandOff::Event::offer);

    // A slot switched on rebuilds its output from the input it has heard, so its turn is now, and it has caught up.
    if (handOff.state() == HandOff::State::waitingForTurn)
        handle (HandOff::Event::turn);

    if (handOff.state() == HandOff::State::catchingUp)
        handle (HandOff::Event::caughtUp);

    handle (HandOff::Event::played);

    // Both are set in every block, because a new channel count moves the border between the slots' outputs.
    setSlotEnabled (idleSlot(), isFading());
    setSlotEnabled (activeSlot, true);

    const int total = std::min (in.length, out.length);

    for (int done = 0; done < total; done += output.length())
    {
        const int count = std::min (output.length(), total - done);
        processBlock (out.slice (done, count), in.slice (done, count));
    }
}

void CrossfadeIRConvolver::processBlock (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
{
    const auto both = output.slice (0, in.length);
    convolver.process (both, in);

    const auto outputOf = [&] (int slot) { return both.sliceRows (slot * channelsPerSlot(), channelsPerSlot()); };
    const auto active = outputOf (activeSlot);

    if (isFading())
        act (handOff.crossfade (active, outputOf (idleSlot())));

    out.copyFrom (active);
}
} // namespace dsp1d
