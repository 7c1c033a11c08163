#pragma once

/** The editor's scale for a level of the scale setting: 1 to 2 in steps of a quarter. Unknown levels give 1. */
constexpr float uiScaleFactor (int level) noexcept
{
    constexpr int largestLevel = 4;
    return level >= 0 && level <= largestLevel ? 1.0f + 0.25f * float (level) : 1.0f;
}
