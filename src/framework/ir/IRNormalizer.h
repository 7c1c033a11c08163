#pragma once

#include "framework/ir/ImpulseResponse.h"

namespace dsp1d
{
/** While "IR Normalize" is on, scales a response so that its loudest channel has an energy of 1/pi at the response's
    own rate. At another rate it gets the same gain, so that it sounds as loud. It comes right after the resampling. */
class IRNormalizer final : public ImpulseResponse::OfflineProcessor
{
public:
    ParamList params() const override { return { enabled }; }

private:
    ABuffer<float> process (View input, float sampleRate, float rawRate) override;

    const AParam::Ptr enabled = AParam::create ("IR Normalize", ParamInfo::makeEnableSwitch (true));
};
} // namespace dsp1d
