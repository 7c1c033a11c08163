#pragma once

#include "framework/chain/SignalChainModuleEffect.h"
#include "framework/stages/StageFactor.h"

namespace dsp1d
{
template <typename Sample>
class ModuleDryWetEffect;
template <typename Sample>
class DryWetInputer;
template <typename Sample>
class ModuleDryMix;
template <typename Sample>
class ModuleWetMix;

/** A pair of stages that blends a module's input into its output. The input is delayed by the latency that the module
    had when it was prepared. The output's weight is the product of the children's, and glides for 9 ms.
    One pair serves one module.
*/
template <>
class ModuleDryWetEffect<double> final : public SignalChainModuleEffectPair<double>
{
public:
    using Child = StageFactor;

    template <typename... Children>
    explicit ModuleDryWetEffect (std::unique_ptr<Children>... initialChildren)
    {
        (children.push_back (std::move (initialChildren)), ...);
    }

    StagePtr createInputStage() override;
    StagePtr createOutputStage() override;

private:
    StageFactors children;
    DryWetInputer<double>* inputStage = nullptr;
};

/** A child of the dry/wet pair: a knob for the share of the unprocessed signal. Its default is given from 0 to 1. */
template <>
class ModuleDryMix<double> final : public ModuleDryWetEffect<double>::Child
{
public:
    ModuleDryMix (const juce::String& name, double defaultMix)
        : mixParam (AParam::create (name, ParamInfo::makePercent (defaultMix)))
    {}

    const AParam::Ptr mixParam;

    ParamList getParams() const override { return { mixParam }; }
    double getFactor (const ModuleParamMap& values) const override { return 1.0 - values.getNormalised (*mixParam); }
};

/** A child of the dry/wet pair: a knob for the share of the processed signal. */
template <>
class ModuleWetMix<double> final : public ModuleDryWetEffect<double>::Child
{
public:
    ModuleWetMix (const juce::String& name, double defaultPercent)
        : mixParam (AParam::create (name, ParamInfo::makePercent100 (defaultPercent)))
    {}

    const AParam::Ptr mixParam;

    ParamList getParams() const override { return { mixParam }; }
    double getFactor (const ModuleParamMap& values) const override { return values.getNormalised (*mixParam); }
};
} // namespace dsp1d
