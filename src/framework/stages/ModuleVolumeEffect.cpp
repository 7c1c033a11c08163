/*
 * Multiplies a buffer by the product of its children's factors, worked out anew for each block.
 * Gain knobs and solo/mute switches are such children, so a single factor of 0 silences the whole.
 * A gliding gain is applied through the ramp, a steady one as a plain scale, and at a steady 1 the
 * buffer is left untouched.
 */
#include "framework/stages/ModuleVolumeEffect.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
void ModuleVolumeEffect<double>::addChild (std::unique_ptr<Child> child)
{
    // Read before the move, which leaves `child` null.
    paramMap.insertAll (child->getParams());
    children.push_back (std::move (child));
}

void ModuleVolumeEffect<double>::process (const ChainBuffer& buffer, bool isReset)
{
    gain.follow (productOf (children, paramMap), isReset);

    if (gain.isRamping())
    {
        const auto rows = buffer.asPlanar();
        gain.multiplyBlock (rows, rows);
    }
    else if (gain.getTarget() != 1.0)
    {
        buffer.scale (gain.getTarget());
    }
}

ModuleGainKnob<double>::ModuleGainKnob (float rangeDb, const juce::String& name)
    : gainParam (AParam::create (name, ParamInfo::makeDecibels (0.0, -rangeDb, rangeDb)))
{}

double ModuleGainKnob<double>::getFactor (const ModuleParamMap& values) const
{
    // 20 dB is a factor of 10, and -6 dB about 0.5.
    return std::pow (10.0, values.getValue (*gainParam) / 20.0);
}

void ModuleSoloMute<double>::setManager (miniwl::RefPtr<Manager> newGroup)
{
    // Leaves the old group before joining the new one, so that it is not listed in both. A null
    // group only leaves.
    if (group)
        std::erase (group->members, this);

    group = std::move (newGroup);

    if (group)
        group->members.push_back (this);
}

double ModuleSoloMute<double>::getFactor (const ModuleParamMap& values) const
{
    // Solo is read live: the other members' maps are not refreshed while their modules are bypassed.
    const auto isSoloed = [] (const ModuleSoloMute* member) { return member->soloParam->isOn(); };

    // Its own solo wins over its own mute and over solos elsewhere in the group.
    if (isSoloed (this))
        return 1.0;

    const bool anotherIsSoloed = group && std::ranges::any_of (group->members, isSoloed);
    return anotherIsSoloed || values.isOn (*muteParam) ? 0.0 : 1.0;
}
} // namespace dsp1d
