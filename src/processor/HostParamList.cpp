/*
 * Sets the plug-in's defaults on a new road and fills a table in which each parameter sits at its
 * host index. The index functions decide what the host sees: publishHostParams() drops whatever
 * maps to noHostParam, and savedOnlyParams() gathers the EQ band parameters dropped that way.
 * Names are changed on the road's own parameters, not on copies.
 */
#include "processor/HostParamList.h"

#include "processor/HostParams.h"

namespace
{
using dsp1d::AParam;
using MatchParam = er3::EQMatcher::Param;
using enum HostParam::RestoredBy;

constexpr double matchLowThresholdHz = 80.0, matchHighThresholdHz = 6000.0;

// The EQ's switch is a bypass, so true means that the EQ is off by default, whereas the cabinet's
// and the matcher's switches are enables.
void setDefaults (MvlAudioRoad& road)
{
    road.cabinets.getSlotParam (0, er3::SlotParam::enabled)->setDefaultBool (true);
    road.eq.getParam (dsp1d::ZEQKernel::bypassId)->setDefaultBool (true);
    road.matcher.getParam (MatchParam::enabled)->setDefaultBool (false);
    road.matcher.getParam (MatchParam::lowThreshold)->setDefaultValue (matchLowThresholdHz);
    road.matcher.getParam (MatchParam::highThreshold)->setDefaultValue (matchHighThresholdHz);
}

// The module must already have its bypass when this is called.
AParam::Ptr enableSwitchOf (dsp1d::SignalChainModule<double>& module, const juce::String& name)
{
    const auto& param = module.getModuleBypass()->enabledParam;
    param->setName (name);
    return param;
}
} // namespace

std::vector<HostParam> publishHostParams (MvlAudioRoad& road)
{
    setDefaults (road);
    // Full size from the start, so that entries can be placed by index in any order. An index that
    // nothing publishes would keep a blank entry.
    std::vector<HostParam> list (numHostParams);

    const auto publish = [&list] (int index, const char* prefix, const AParam::Ptr& param, HostParam::RestoredBy by)
    {
        if (index == noHostParam)
            return;

        // The prefix goes onto the present name, so a second call would give "Cab Cab" and so on.
        param->setName (prefix + param->getName());
        list[static_cast<std::size_t> (index)] = { param, by };
    };

    publish (bypassParamIndex, "", road.bypass, flatEntry);
    publish (masterGainParamIndex, "", road.masterGain, flatEntry);
    publish (doublerEnableParamIndex, "", enableSwitchOf (road.doubler, "Doubler Enable"), flatEntry);
    publish (nonlinearEnableParamIndex, "", enableSwitchOf (road.nonlinear, "Nonlinear Enable"), flatEntry);
    publish (nonlinearParamIndex, "", road.nonlinear.getNonlinearParam(), flatEntry);

    for (int number = 0; number < er3::numGroupParams; ++number)
    {
        const auto type = static_cast<er3::GroupParam> (number);

        // The group does not save this flag with the slots, so a state brings it back through its flat entry.
        const auto restoredBy = type == er3::GroupParam::irDataFlag ? flatEntry : moduleState;
        publish (irGroupParamIndex (type), "", road.cabinets.getGroupParam (type), restoredBy);
    }

    for (int slot = 0; slot < numCabSlots; ++slot)
        for (int number = 0; number < er3::numSlotParams; ++number)
        {
            const auto type = static_cast<er3::SlotParam> (number);
            publish (cabParamIndex (slot, type), "Cab ", road.cabinets.getSlotParam (slot, type), moduleState);
        }

    for (int id = 0; id < dsp1d::ZEQKernel::numParamIds; ++id)
        publish (eqGlobalParamIndex (id), "EQ ", road.eq.getParam (id), flatEntry);

    // Each band owns seven indices in a row from 164: band 2, place 3 gets 164 + 7 * 2 + 3 = 181.
    // Places from 7 on have no index and are left to savedOnlyParams().
    for (int band = 0; band < numEqBands; ++band)
        for (int number = 0; number < dsp1d::numBandParams; ++number)
        {
            const auto type = static_cast<dsp1d::BandListIndex> (number);
            publish (eqBandParamIndex (band, type), "EQ ", road.eq.getBand (band).getParam (type), flatEntry);
        }

    // Number 0 has no host index, so the first one listed is number 1, at 331 + 1 = 332.
    for (int number = 0; number < er3::EQMatcher::numParams; ++number)
    {
        const auto type = static_cast<MatchParam> (number);
        publish (eqMatchParamIndex (type), "EQMatch ", road.matcher.getParam (type), moduleState);
    }

    return list;
}

// Asks the same index function as publishHostParams(), so a band parameter is in one list or the
// other, never in both.
std::vector<AParam::Ptr> savedOnlyParams (MvlAudioRoad& road)
{
    std::vector<AParam::Ptr> list;

    for (int band = 0; band < numEqBands; ++band)
        for (int number = 0; number < dsp1d::numBandParams; ++number)
            if (const auto type = static_cast<dsp1d::BandListIndex> (number);
                eqBandParamIndex (band, type) == noHostParam)
                list.push_back (road.eq.getBand (band).getParam (type));

    return list;
}
