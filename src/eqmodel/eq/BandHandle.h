#pragma once

#include "eqmodel/eq/ParamKeys.h"

#include <juce_graphics/juce_graphics.h>

#include <limits>

namespace equi
{
/** Where a band's handle sits. Positions run from 0 to 1 across and up the plot, and are not clamped. */
struct BandHandle
{
    static constexpr float unset = std::numeric_limits<float>::quiet_NaN();

    float frequency = unset; ///< In hertz.
    float level = unset;     ///< The gain in dB if the band has one; otherwise Q, or 1 on the centre line.
    float x = unset, y = unset;
    bool hasGain = false;
};

struct BandHit
{
    int band = noBand;
    BandHandle handle;
};

/** Whether the handle stays on the centre line, whatever the band's Q. */
bool bandTypeWithoutGain (EQFilterType) noexcept;

/** The lettered tab beside the handle of a band that works on one channel. In pixels. */
struct HandleTab
{
    static constexpr float height = 7.0f, inset = 9.0f, width = 23.0f;

    /** Left and mid bands have it on the left, right and side bands on the right. For others the area is empty. */
    HandleTab (juce::Point<float> handleCentre, dsp1d::ChannelMode::Id placement) noexcept;

    juce::Rectangle<float> area;
    float letterX = 0.0f; ///< The middle of what the handle leaves uncovered.
};

/** "L", "R", "M" or "S" for a band on one channel. For the others "C", or the pan in percent and its side: "50R". */
juce::String placementLabel (dsp1d::ChannelMode::Id placement, float panAmount);
} // namespace equi
