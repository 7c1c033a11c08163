/*
 * Derives the constants of the warp from its shape, once per change.
 */
#include "eq/nonlinear/CurveLaw.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
CurveLaw::CurveLaw (double lawScale) noexcept : scale (lawScale), invScale (1.0 / lawScale)
{
    setShape (0.0);
}

void CurveLaw::setShape (double shape) noexcept
{
    linear = std::abs (shape) < 0.01;
    logDirection = shape >= 0.0;

    // A shape of 0.25 gives floor 2^-6, logOffset 6 and range about 6.02.
    floor = std::exp2 ((1.0 - 3.5 * std::sqrt (std::min (std::abs (shape), 1.0))) * 8.0);
    logOffset = -std::log2 (floor);
    range = std::log2 (floor + 1.0) + logOffset;
    invRange = 1.0 / range;
}
} // namespace dsp1d
