/*
 * Decides once per fade length whether the module is bypassed, and supplies the faded dry copy
 * that crossfade() adds to the output. fadePos links the steps: update() reads the switches only
 * once it has reached the curve's length, and process() moves it on.
 */
#include "framework/chain/ModuleBypass.h"

#include "dsp/math/SampleTime.h"

#include <utility>

namespace dsp1d
{
ModuleBypass::ModuleBypass (BypassMode bypassMode, bool bypassDefault, bool enabledDefault)
    : enabledParam (AParam::create ("Enabled", ParamInfo::makeEnableSwitch (enabledDefault))),
      bypassParam (AParam::create ("Bypass", ParamInfo::makeBypassSwitch (bypassDefault))),
      mode (bypassMode),
      bypassed (bypassDefault)
{
    paramMap.addParam (enabledParam);
    paramMap.addParam (bypassParam);
}

void ModuleBypass::prepare (const ProcessSpec& spec, int numInputs)
{
    curves.setLength (msToSamples (fadeMs, spec.sampleRate));
    dryStorage.allocate (1, spec.getNumChannels(), mode == BypassMode::passInput ? spec.blockSize : 0);
    inputHeaders.resize (static_cast<std::size_t> (numInputs));
    snap();
}

void ModuleBypass::snap() noexcept
{
    fading = false;
    fadePos = curves.getLength();
}

bool ModuleBypass::update (bool isReset)
{
    if (fadePos < curves.getLength())
        return false;

    paramMap.refresh();
    const bool wasBypassed = std::exchange (bypassed, !paramMap.isOn (*enabledParam) || paramMap.isOn (*bypassParam));

    // With a fade of 480 frames and blocks of 128, fadePos goes 0, 128, 256, 384, 480, so the
    // switches are read every fourth block even if nothing fades. A reset leaves fadePos at the
    // end, so the next block reads them again.
    if (!isReset)
    {
        fading = bypassed != wasBypassed;
        fadePos = 0;
    }

    return wasBypassed && !bypassed;
}

ChainBuffer ModuleBypass::fadedDrySignal (const ChainBuffer& input) noexcept
{
    if (mode == BypassMode::silence)
        return {};

    // A copy is needed because the output may share the input's memory and is written before the
    // dry signal is added.
    const auto dry = dryStorage.take (0, input.numChannels(), input.numFrames(), input.layout());
    dry.copyFrom (input);

    if (bypassed)
        curves.fadeInFrom (dry, fadePos);
    else
        curves.fadeOutFrom (dry, fadePos);

    return dry;
}
} // namespace dsp1d
