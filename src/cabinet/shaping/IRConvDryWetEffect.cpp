/*
 * Builds one kernel from a delayed unit impulse and the built-in filter, so that a single
 * convolution yields the dry and wet parts together.
 */
#include "cabinet/shaping/IRConvDryWetEffect.h"

#include "dsp/convolution/ConvolveArrays.h"

namespace er3::details
{
using namespace dsp1d;

IRConvDryWetEffect::IRConvDryWetEffect (const juce::String& name, std::string_view builtInPath)
    : filter (builtInPath), mix (AParam::create (name + " Mix", ParamInfo::makePercent100 (0.0)))
{}

ABuffer<float> IRConvDryWetEffect::process (View input, float sampleRate, float)
{
    constexpr float offBelow = 0.01f;
    constexpr int dryDelay = 1;
    const auto amount = static_cast<float> (mix->getNormalised());

    if (amount < offBelow)
        return passOn();

    const auto wet = filter.atRate (sampleRate);
    // At least two samples long, so that the impulse at sample 1 fits even if the filter is
    // shorter.
    ABuffer<float> kernel (1, std::max (wet.length, dryDelay + 1));
    kernel[0][dryDelay] = 1.0f;
    kernel.view().crossfade (kernel, wet, amount);

    return convolveArrays (input, kernel, ConvolveMode::full);
}
} // namespace er3::details
