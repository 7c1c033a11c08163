#pragma once

#include "framework/ir/ImpulseResponse.h"

namespace dsp1d
{
/** Brings a response from its own rate to the processing rate as the same filter: of the same gain, and of the same
    shape up to 80 % of the lower rate's half or of 22050 Hz, without delay. At its own rate it passes unchanged. */
class IRResampling final : public ImpulseResponse::OfflineProcessor
{
    ABuffer<float> process (View input, float sampleRate, float rawRate) override;
};
} // namespace dsp1d
