/*
 * Convolves the input with a built-in room response, while the dry/wet effect wrapped around the
 * module does the blending. Preparing cuts the response, loads the convolver and publishes two
 * figures, the ringing and the magnitude sum. The queries combine these with the current
 * parameters.
 */
#include "cabinet/stages/GuitarCabinetRoomReverb.h"

#include "dsp/convolution/Ringing.h"
#include "framework/stages/ModuleDryWetEffect.h"

#include <algorithm>
#include <cmath>

namespace er3
{
using namespace dsp1d;

GuitarCabinetRoomReverb::GuitarCabinetRoomReverb() : SignalChainModule ("Room", 1, 1)
{
    convolver.setChannelMapping (miniwl::makeRef<InputNumChFIRChannelMapping>());

    auto mix = std::make_unique<ModuleWetMix<double>> ("Room", 0.0);
    mixParam = mix->mixParam;
    addEffectPair (0, miniwl::makeRef<ModuleDryWetEffect<double>> (std::move (mix)));

    setBypassable (true, BypassMode::passInput, false, false);
    getModuleBypass()->bypassParam->setStateExcluded (true);
}

void GuitarCabinetRoomReverb::onPrepare (const ProcessSpec& spec)
{
    const auto ir = room.atRate (spec.sampleRate);
    // The cut is counted in samples: 8192 last about 171 ms at 48 kHz, but 85 ms at 96 kHz.
    const auto played = ir.slice (0, std::min (ir.length, maxIrSamples));

    work.resize (spec.getNumChannels(), spec.blockSize);
    convolver.setInputs (spec.getNumChannels());
    convolver.setImpulse (played);
    roomRinging.store (dsp1d::RingingLadder::lengthsOf (played, 1));
    reflectionsSum.store (dsp1d::magnitudeSum (played), std::memory_order_relaxed);
}

bool GuitarCabinetRoomReverb::isHeard() const noexcept
{
    return getEnabledParam()->isOn() && mixParam->getValue() > 0.0;
}

int GuitarCabinetRoomReverb::ringingLength (double liftDb) const noexcept
{
    return isHeard() ? roomRinging.lengthFor (liftDb) : 1;
}

double GuitarCabinetRoomReverb::liftDb() const noexcept
{
    if (!isHeard())
        return 0.0;

    const double wet = mixParam->getNormalised();
    // The dry path adds 1 at most. With wet at 0.5 and a sum of 3, this gives 0.5 + 1.5 = 2, about
    // 6 dB. A sum below 1 would give negative decibels, hence the floor at 0.
    const double sum = (1.0 - wet) + wet * reflectionsSum.load (std::memory_order_relaxed);
    return std::max (20.0 * std::log10 (sum), 0.0);
}

void GuitarCabinetRoomReverb::process (const SignalChainContext& context)
{
    if (convolver.irLength() == 0)
        return context.clearOutputs();

    // The convolver works in float, the chain in double. `work` holds one prepared block, so a
    // longer one must not arrive.
    const auto block = work.slice (0, context.getNumSamples());
    block.convertFrom (context.getInputPlanar (0));
    convolver.process (block, block);
    context.getOutputPlanar (0).convertFrom (block);
}
} // namespace er3
