#pragma once

#include "framework/chain/SignalChainModuleEffect.h"

namespace dsp1d
{
template <typename Sample>
class ModulePhaseInvert;

/** A stage that flips the polarity of every channel, at once, while "Phase Invert" is on. */
template <>
class ModulePhaseInvert<double> final : public SignalChainModuleEffect<double>
{
public:
    ModulePhaseInvert() { paramMap.addParam (invertParam); }

    const AParam::Ptr invertParam = AParam::create ("Phase Invert", ParamInfo::makeInvertSwitch (false));

    bool isNeutral() const override { return !paramMap.isOn (*invertParam); }

private:
    void process (const ChainBuffer& buffer, bool) override
    {
        if (!isNeutral())
            buffer.scale (-1.0);
    }
};
} // namespace dsp1d
