#pragma once

#include "framework/ir/ImpulseResponse.h"

namespace dsp1d
{
/** Brings a response from its own rate to the processing rate as the same filter: of the same gain, of the same level
    in every sixth-octave band that is heard and of the same timing, without delay (see resampleResponse()). At its own
    rate it passes unchanged. */
class IRResampling final : public ImpulseResponse::OfflineProcessor
{
    ABuffer<float> process (View input, float sampleRate, float rawRate) override;
};
} // namespace dsp1d
