/*
 * Turns down one side of a stereo buffer according to "Pan". The normalised parameter is the
 * target that the position glides to, and applyBalance() turns the position into gains while
 * advancing it. A position of 0.75 gives 0.5 on the left and 1 on the right.
 */
#pragma once

#include "framework/chain/SignalChainModuleEffect.h"
#include "framework/stages/Balance.h"

namespace dsp1d
{
template <typename Sample>
class ModulePanner;

/** A stage with a linear stereo balance, "Pan", that glides for 9 ms. It leaves other channel counts alone. */
template <>
class ModulePanner<double> final : public SignalChainModuleEffect<double>
{
public:
    ModulePanner() { paramMap.addParam (panParam); }

    const AParam::Ptr panParam = AParam::create ("Pan", ParamInfo::makeBipolarPercent (0.0));

    bool isNeutral() const override
    {
        // A moved knob counts as well, because the position only learns of it in process().
        return !paramMap.paramChanged (*panParam) && position.isSettledAt (centreBalance);
    }
    void prepare (const SignalChainModule<double>&, const ProcessSpec& spec, int) override
    {
        position.prepare (spec.sampleRate);
    }

private:
    void reset() override { position.jump(); }

    void process (const ChainBuffer& buffer, bool isReset) override
    {
        const bool isStereo = buffer.numChannels() == 2;
        // Without two channels the position jumps, as applyBalance() is not there to advance a
        // glide.
        position.follow (paramMap.getNormalised (*panParam), isReset || !isStereo);

        if (isStereo)
            applyBalance (position, buffer.channel (0), buffer.channel (1), buffer.numFrames());
    }

    RampedValue position { RampedValue::Curve::linear, centreBalance };
};
} // namespace dsp1d
