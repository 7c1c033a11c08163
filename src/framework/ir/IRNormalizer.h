#pragma once

#include "framework/ir/ImpulseResponse.h"

namespace dsp1d
{
/** While "IR Normalize" is on, scales a response so that its loudest channel has an energy of 1/pi as it would be
    at 48 kHz, so that a cabinet plays at one level whatever the rate of its file and of the session. It comes right
    after the resampling, and measures the response at its own rate that the chain started from (or, run on its own,
    its input at the processing rate): one gain at every session rate.

    A response that stays the same filter at another rate has samples that sum to the same energy per second, not
    per sample: its sum of squares is scaled by its rate / 48 kHz (Parseval). At 48 kHz this is the plain sum of
    squares, to the bit.
*/
class IRNormalizer final : public ImpulseResponse::OfflineProcessor
{
public:
    /** The rate at which the energy is the sum of squares of the samples. */
    static constexpr float referenceRateHz = 48000.0f;

    ParamList params() const override { return { enabled }; }

private:
    ABuffer<float> process (View input, float sampleRate, float rawRate) override;

    const AParam::Ptr enabled = AParam::create ("IR Normalize", ParamInfo::makeEnableSwitch (true));
};
} // namespace dsp1d
