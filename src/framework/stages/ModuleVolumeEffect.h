#pragma once

#include "framework/chain/RampedValue.h"
#include "framework/chain/SignalChainModuleEffect.h"
#include "framework/stages/StageFactor.h"

namespace dsp1d
{
template <typename Sample>
class ModuleVolumeEffect;
template <typename Sample>
class ModuleGainKnob;
template <typename Sample>
class ModuleSoloMute;

/** A stage whose gain is the product of its children's, and glides for 9 ms: along a straight line in decibels
    between audible gains, and along a raised cosine from or to silence.
*/
template <>
class ModuleVolumeEffect<double> final : public SignalChainModuleEffect<double>
{
public:
    using Child = StageFactor;

    template <typename... Children>
    explicit ModuleVolumeEffect (std::unique_ptr<Children>... initialChildren)
    {
        (addChild (std::move (initialChildren)), ...);
    }

    /** Only before the stage is put on a port. */
    void addChild (std::unique_ptr<Child>);

    bool isNeutral() const override { return !paramMap.changedThisBlock() && gain.isSettledAt (1.0); }
    void prepare (const SignalChainModule<double>&, const ProcessSpec& spec, int) override
    {
        gain.prepare (spec.sampleRate);
    }

private:
    void reset() override { gain.jump(); }
    void process (const ChainBuffer&, bool isReset) override;

    RampedValue gain { RampedValue::Curve::decibels, 0.0 };
    StageFactors children;
};

/** A child of the volume stage: a knob from `-rangeDb` to `rangeDb`. */
template <>
class ModuleGainKnob<double> final : public ModuleVolumeEffect<double>::Child
{
public:
    ModuleGainKnob (float rangeDb, const juce::String& name);

    const AParam::Ptr gainParam;

    ParamList getParams() const override { return { gainParam }; }
    double getFactor (const ModuleParamMap&) const override;
};

/** A child of the volume stage with "Solo" and "Mute" switches. A soloed member is heard, even if it is muted, and
    silences the members of its group that are not soloed.
*/
template <>
class ModuleSoloMute<double> final : public ModuleVolumeEffect<double>::Child
{
public:
    /** A group. Members join and die only while none of them is being processed. */
    class Manager : public miniwl::RefObj
    {
        friend ModuleSoloMute;
        std::vector<const ModuleSoloMute*> members;
    };

    ModuleSoloMute() = default;
    ModuleSoloMute (const ModuleSoloMute&) = delete;
    ~ModuleSoloMute() override { setManager (nullptr); }

    const AParam::Ptr soloParam = AParam::create ("Solo", ParamInfo::makeEnableSwitch (false));
    const AParam::Ptr muteParam = AParam::create ("Mute", ParamInfo::makeEnableSwitch (false));

    /** Leaves the present group, and joins this one unless it is null. */
    void setManager (miniwl::RefPtr<Manager>);

    ParamList getParams() const override { return { muteParam, soloParam }; }
    double getFactor (const ModuleParamMap&) const override;

private:
    miniwl::RefPtr<Manager> group;
};
} // namespace dsp1d
