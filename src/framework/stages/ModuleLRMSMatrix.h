#pragma once

#include "framework/chain/SignalChainModuleEffect.h"

namespace dsp1d
{
template <typename Sample>
class ModuleLRMSMatrix;

/** A pair of stages that lets a stereo module work on mid and side while "MS Mode On" is on. It switches between
    blocks, without a fade, and leaves other channel counts alone. One pair serves one module.
*/
template <>
class ModuleLRMSMatrix<double> final : public SignalChainModuleEffectPair<double>
{
public:
    const AParam::Ptr midSideParam = AParam::create ("MS Mode On", ParamInfo::makeEnableSwitch (false));

    StagePtr createInputStage() override;
    StagePtr createOutputStage() override;

private:
    StagePtr inputStage;
};
} // namespace dsp1d
