/*
 * Passes each block through and then, for stereo input only, runs the right output channel in
 * place through a delay line held at its maximum length.
 */
#include "cabinet/stages/Doubler.h"

namespace er3
{
using namespace dsp1d;

Doubler::Doubler (juce::String moduleName) : SignalChainModule (std::move (moduleName), 1, 1)
{
    setBypassable (true, BypassMode::passInput, false, false);
}

void Doubler::onPrepare (const ProcessSpec& spec)
{
    delay.prepare (spec.sampleRate, 1, spec.blockSize);
    delay.setDelaySamples (delay.getMaxDelaySamples());
    // An impulse comes out that many samples late, so it rings for one sample more: 721 for a
    // delay of 720.
    delayRinging.store (delay.getMaxDelaySamples() + 1, std::memory_order_relaxed);
}

int Doubler::ringingLength() const noexcept
{
    return getModuleBypass()->enabledParam->isOn() ? delayRinging.load (std::memory_order_relaxed) : 1;
}

void Doubler::process (const SignalChainContext& context)
{
    context.passThrough();

    if (context.getInputBuffer (0).numChannels() != 2)
        return;

    const auto right = context.getOutputPlanar (0).rowView (1);
    delay.process (right, right);
}
} // namespace er3
