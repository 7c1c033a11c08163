#pragma once

#include "framework/chain/RampedValue.h"
#include "framework/chain/SignalChainModuleEffect.h"

namespace dsp1d
{
template <typename Sample>
class ModulePhaseInvert;

/** A stage that flips the polarity of every channel while "Phase Invert" is on. A switch glides from one polarity to
    the other along a raised cosine of 9 ms, through silence halfway, as a flip at once would click.
*/
template <>
class ModulePhaseInvert<double> final : public SignalChainModuleEffect<double>
{
public:
    ModulePhaseInvert() { paramMap.addParam (invertParam); }

    const AParam::Ptr invertParam = AParam::create ("Phase Invert", ParamInfo::makeInvertSwitch (false));

    bool isNeutral() const override { return !paramMap.paramChanged (*invertParam) && polarity.isSettledAt (upright); }
    void prepare (const SignalChainModule<double>&, const ProcessSpec& spec, int) override
    {
        polarity.prepare (spec.sampleRate);
    }

private:
    static constexpr double upright = 1.0, inverted = -1.0;

    void reset() override { polarity.jump(); }

    void process (const ChainBuffer& buffer, bool isReset) override
    {
        polarity.follow (paramMap.isOn (*invertParam) ? inverted : upright, isReset);

        if (polarity.isRamping())
        {
            const auto rows = buffer.asPlanar();
            polarity.multiplyBlock (rows, rows);
        }
        else if (polarity.getTarget() == inverted)
        {
            buffer.scale (inverted);
        }
    }

    RampedValue polarity { RampedValue::Curve::smooth, upright };
};
} // namespace dsp1d
