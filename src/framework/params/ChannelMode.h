#pragma once

#include <juce_core/juce_core.h>

namespace dsp1d
{
/** Which part of a stereo signal a stage works on. */
struct ChannelMode
{
    /** The choice indices of a channel-mode parameter. */
    enum Id : int
    {
        stereo = 0,
        midSide = 1,
        left = 2,
        right = 3,
        mid = 4,
        side = 5
    };

    /** Whether a stage in this mode has to sit between a pair of mid/side matrices. */
    static constexpr bool needsMidSide (int mode) noexcept { return mode == midSide || mode == mid || mode == side; }
};

/** The labels of the channel modes, in the order of their ids. */
inline juce::StringArray makeChannelModeNames()
{
    return { "Stereo", "Mid/Side", "Left", "Right", "Mid", "Side" };
}

/** Placeholder labels for a choice that keeps its place in saved state but selects nothing. */
inline juce::StringArray makeReservedNames()
{
    constexpr int numNames = 11;
    juce::StringArray names;

    for (int i = 0; i < numNames; ++i)
        names.add ("Reserved");

    return names;
}
} // namespace dsp1d
