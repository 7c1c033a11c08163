#pragma once

#include "framework/ir/ImpulseResponse.h"

namespace dsp1d
{
/** Brings a response from its own rate to the processing rate. It keeps the height of the samples, not the gain of the
    filter, so a response gets louder as the rate rises. */
class IRResampling final : public ImpulseResponse::OfflineProcessor
{
    ABuffer<float> process (View input, float sampleRate, float rawRate) override;
};
} // namespace dsp1d
