#pragma once

namespace er3
{
/** The parameters of one cabinet slot. The numbers are the keys of a copied slot, and give the host's order. */
enum class SlotParam : int
{
    enabled = 0,
    bypass = 1, ///< Not shown to the host, and not saved.
    phaseInvert = 2,
    mirtMix = 3,
    pan = 4,
    gain = 5,
    mute = 6,
    solo = 7,
    normalize = 8,
    dryMix = 9,
    mutations = 10,
    position = 11,
    distance = 12,
    smooth = 13,
    highPass = 14,
    lowPass = 15,
    low = 16,
    mid = 17,
    high = 18,
    phaseTime = 19
};

/** The parameters that the slots have in common, in the host's order. */
enum class GroupParam : int
{
    stereoMode = 0,
    mixerX = 1,
    mixerY = 2,
    roomEnabled = 3,
    room = 4,
    irDataFlag = 5 ///< Means nothing to the slots, and is not saved with them. It is touched when an IR is replaced.
};

inline constexpr int numSlotParams = 20, numGroupParams = 6;
} // namespace er3
