#pragma once

#include "cabinet/data/BuiltInIR.h"
#include "framework/ir/ImpulseResponse.h"

namespace er3::details
{
/** Mixes a cabinet's response with what a built-in filter makes of it, as a second microphone would.
    The filter's direct sound lies at sample 1, so the dry part is delayed by a sample to meet it.
*/
class IRConvDryWetEffect final : public dsp1d::ImpulseResponse::OfflineProcessor
{
public:
    /** The parameter is called `name` and " Mix". Below 1 % the response stays as it is. */
    IRConvDryWetEffect (const juce::String& name, std::string_view builtInPath);

    dsp1d::ParamList params() const override { return { mix }; }

private:
    dsp1d::ABuffer<float> process (View input, float sampleRate, float rawRate) override;

    BuiltInIR filter;
    const dsp1d::AParam::Ptr mix;
};
} // namespace er3::details
