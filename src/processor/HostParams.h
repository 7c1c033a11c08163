#pragma once

#include "cabinet/match/EQMatcher.h"
#include "cabinet/slots/SlotParam.h"
#include "eq/bands/BandParams.h"

/* Where the host finds each parameter. Projects store automation by these numbers, so they never change.
   The functions give `noHostParam` for whatever the host does not see. Slots and bands count from 0. */

inline constexpr int numCabSlots = 8, numEqBands = 24, numHostParams = 340, noHostParam = -1;

/** The parameters that come first, and belong to no family. */
enum MainParamIndex : int
{
    bypassParamIndex = 0,
    masterGainParamIndex = 1,
    doublerEnableParamIndex = 2,
    nonlinearEnableParamIndex = 3,
    nonlinearParamIndex = 4
};

constexpr int irGroupParamIndex (er3::GroupParam type) noexcept
{
    constexpr int first = 5;
    const int place = static_cast<int> (type);
    return place >= 0 && place < er3::numGroupParams ? first + place : noHostParam;
}

constexpr int cabParamIndex (int slot, er3::SlotParam type) noexcept
{
    constexpr int first = 11, perSlot = er3::numSlotParams - 1;
    const int place = static_cast<int> (type);

    if (slot < 0 || slot >= numCabSlots || place < 0 || place >= er3::numSlotParams || type == er3::SlotParam::bypass)
        return noHostParam;

    return first + perSlot * slot + (type < er3::SlotParam::bypass ? place : place - 1);
}

/** Takes a `dsp1d::ZEQKernel::ParamId`. The host sees only the first, the bypass switch. */
constexpr int eqGlobalParamIndex (int id) noexcept
{
    constexpr int first = 163;
    return id == 0 ? first : noHostParam;
}

constexpr int eqBandParamIndex (int band, dsp1d::BandListIndex type) noexcept
{
    constexpr int first = 164, perBand = 7;
    const int place = static_cast<int> (type);
    return band >= 0 && band < numEqBands && place >= 0 && place < perBand ? first + perBand * band + place
                                                                           : noHostParam;
}

constexpr int eqMatchParamIndex (er3::EQMatcher::Param type) noexcept
{
    constexpr int beforeFirst = 331;
    const int place = static_cast<int> (type);
    return place >= 1 && place < er3::EQMatcher::numParams ? beforeFirst + place : noHostParam;
}
