#pragma once

#include "eq/modules/EQModule.h"

namespace dsp1d
{
template <typename Sample>
class EQModuleBypassable;

/**
    A 12 dB/oct Butterworth low- or high-pass. Its "Freq." reads "Off" over the last 5 % at the open end, which is where
    it starts.
*/
template <>
class EQModuleBypassable<double> final : public EQModule<double>
{
public:
    using Ptr = miniwl::RefPtr<EQModuleBypassable>;

    /** `passType` is `lowPass` or `highPass`. */
    EQModuleBypassable (juce::String name, EQFilterType passType, double minHz, double maxHz);
    ~EQModuleBypassable() override;

    ParamList getParams() const override { return { frequencyParam }; }

    const AParam::Ptr frequencyParam;

private:
    void design (TDF2FilterHost& host, bool jump) override;
    void updateDisplay (SectionCascade&) override {}

    const EQFilterType type;
};
} // namespace dsp1d
