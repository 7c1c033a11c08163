#pragma once

#include <cstdint>

namespace dsp1d
{
/** The band shapes. The numbers are the choice indices of a band's "Type" parameter, and so are stored in presets. */
enum class EQFilterType : std::int32_t
{
    flatGain = -200, ///< A constant gain; not offered to the user.

    lowPass = 0,
    highPass = 1,
    bandPass = 2,
    bell = 3,
    lowShelf = 4,
    highShelf = 5,
    notch = 6,
    tiltShelf = 7,
    flatTilt = 8,
    flatTop = 9,
    sword = 10,
    eHp = 11,
    eLs = 12,
    eLowBell = 13,
    eLmf = 14,
    eHmf = 15,
    eHighBell = 16,
    eHs = 17,
    eLp = 18,
    gHp = 19,
    gLs = 20,
    gLmf = 21,
    gHmf = 22,
    gHs = 23,
    gLp = 24,
    britnHp = 25,
    britnLs = 26,
    britnBell = 27,
    britnHs = 28,
    ls250 = 29,
    bell250 = 30,
    hs250 = 31,
    vtHp = 32,
    vtLp = 33,
    vtLs = 34,
    vtBoost = 35,
    vtAtten = 36,
    vtLmf = 37,
    vtHmf = 38,
    toneLow = 39,
    toneHigh = 40,
    wallLp = 41,
    wallHp = 42,
    allpassLow = 43,
    allpassHigh = 44,
    blueLow = 45,
    blueHigh = 46,

    firstReserved = 47, ///< Reserved ids behave as a 12 dB/oct bell.
    lastReserved = 71
};

inline constexpr int numNamedFilterTypes = int (EQFilterType::firstReserved);
inline constexpr int numFilterTypes = int (EQFilterType::lastReserved) + 1;
} // namespace dsp1d
