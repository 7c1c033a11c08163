/*
 * Holds the rules for how a band's handle looks: which types stay on the centre line, where the
 * channel tab lies, and what the placement text says. The results depend on the arguments alone.
 */
#include "eqmodel/eq/BandHandle.h"

namespace equi
{
using dsp1d::ChannelMode;

bool bandTypeWithoutGain (EQFilterType type) noexcept
{
    using enum EQFilterType;
    return type == bandPass || type == notch || type == wallLp || type == wallHp || type == allpassLow
           || type == allpassHigh;
}

HandleTab::HandleTab (juce::Point<float> handleCentre, ChannelMode::Id placement) noexcept
{
    if (placement == ChannelMode::stereo || placement == ChannelMode::midSide)
        return;

    constexpr float reach = height - 1.0f, letterDistance = (width + inset) / 2.0f;
    const bool isLeft = placement == ChannelMode::left || placement == ChannelMode::mid;

    // For a left band at x = 100 the tab spans 77 to 100. The handle covers the last 9 pixels, so
    // the letter goes to 84, the middle of 77 to 91.
    area = { handleCentre.x - (isLeft ? width : 0.0f), handleCentre.y - reach, width, 2.0f * reach };
    letterX = std::round (handleCentre.x + (isLeft ? -letterDistance : letterDistance));
}

juce::String placementLabel (ChannelMode::Id placement, float panAmount)
{
    const auto panned = [panAmount] (const char* negative, const char* positive) -> juce::String
    {
        if (panAmount == 0.0f)
            return "C";

        // The cast drops the fraction, so a pan of -0.256 reads "25L", or "25M" for mid/side.
        return juce::String (int (std::abs (panAmount) * 100.0f)) + (panAmount > 0.0f ? positive : negative);
    };

    switch (placement)
    {
        case ChannelMode::left: return "L";
        case ChannelMode::right: return "R";
        case ChannelMode::mid: return "M";
        case ChannelMode::side: return "S";
        case ChannelMode::midSide: return panned ("M", "S");
        case ChannelMode::stereo: break;
    }

    return panned ("L", "R");
}
} // namespace equi
