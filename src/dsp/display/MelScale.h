/*
 * Converts frequencies between hertz and mels through two mutually inverse functions, where 0 Hz
 * corresponds to 0 mel.
 */
#pragma once

#include <cmath>

namespace dsp1d
{
inline constexpr double melBreakHz = 700.0, melsPerDecade = 2595.0;

inline double hzToMel (double hz) noexcept
{
    return melsPerDecade * std::log10 (1.0 + hz / melBreakHz);
}

inline double melToHz (double mel) noexcept
{
    return melBreakHz * (std::pow (10.0, mel / melsPerDecade) - 1.0);
}
} // namespace dsp1d
