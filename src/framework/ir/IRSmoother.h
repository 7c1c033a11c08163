#pragma once

#include "framework/ir/ImpulseResponse.h"

namespace dsp1d
{
/** Smooths the frequency response by the amount of "IR Smooth". The response keeps its length and its timing. */
class IRSmoother final : public ImpulseResponse::OfflineProcessor
{
public:
    ParamList params() const override { return { amount }; }

private:
    ABuffer<float> process (View input, float sampleRate, float rawRate) override;

    const AParam::Ptr amount = AParam::create ("IR Smooth", ParamInfo::makePercent (0.0));
};
} // namespace dsp1d
