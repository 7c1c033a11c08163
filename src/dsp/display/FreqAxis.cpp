/*
 * Maps a frequency to a position in two steps, first along the mode's scale and then through an
 * exponential warp, and maps a position back by undoing them in reverse order. The warp depends on
 * both the mode and the range, so changing either computes it again, while the level range plays
 * no part in it.
 */
#include "dsp/display/FreqAxis.h"

#include "dsp/display/MelScale.h"
#include "dsp/math/FastMath.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
constexpr double barkBreakHz = 600.0, barkFactor = 6.0;

double hzToBark (double hz) noexcept
{
    return barkFactor * std::asinh (hz / barkBreakHz);
}

double barkToHz (double bark) noexcept
{
    return barkBreakHz * std::sinh (bark / barkFactor);
}

/** Mirrored about 0, so that the axis goes on beyond its left edge. */
double signedPower (double x, double exponent) noexcept
{
    // std::pow gives NaN for a negative base with a fractional exponent, so the sign is set aside
    // and put back.
    return std::copysign (std::pow (std::abs (x), exponent), x);
}
} // namespace

void FreqAxis::setMode (Mode newMode) noexcept
{
    mode = newMode;
    updateWarp();
}

void FreqAxis::setRange (double lowest, double centre, double highest) noexcept
{
    minHz = lowest;
    centreHz = centre;
    maxHz = highest;
    updateWarp();
}

void FreqAxis::setDbRange (double floor, double ceiling) noexcept
{
    dbFloor = floor;
    dbCeiling = ceiling;
}

void FreqAxis::updateWarp() noexcept
{
    // The k for which s = (e^kp - 1) / (e^k - 1) reaches the centre at p = 1/2. It is nearly 0 for a centre near the
    // middle, hence expm1 and log1p.
    const double s = toScale (centreHz);
    // At p = 1/2 the formula shrinks to s = 1 / (e^(k/2) + 1), so k = 2 ln ((1 - s) / s). A centre
    // a quarter of the way along gives k = ln 9 and a span of 8, and log1p (0.25 * 8) / ln 9 is
    // 1/2 again. At s = 0 or 1, k would be infinite.
    warp = std::log ((s - 1.0) * (s - 1.0) / (s * s));
    warpSpan = std::expm1 (warp);
}

double FreqAxis::freqToPosition (double hz, bool clamp) const noexcept
{
    constexpr double smallestArgument = 1.0e-7;

    if (clamp && hz <= minHz)
        return 0.0;

    const double s = toScale (hz);
    // Far outside the range the argument can reach -1 or less, where the logarithm has no finite
    // value, hence the lower limit.
    return warp == 0.0 ? s : std::log1p (std::max (smallestArgument - 1.0, s * warpSpan)) / warp;
}

double FreqAxis::positionToFreq (double position, bool clamp) const noexcept
{
    const double p = clamp ? std::clamp (position, 0.0, 1.0) : position;
    return fromScale (warp == 0.0 ? p : std::expm1 (warp * p) / warpSpan);
}

double FreqAxis::toScale (double hz) const noexcept
{
    // Frequencies are held within the range here, so mel and bark do not extrapolate in this
    // direction as the other modes do.
    const auto along = [&] (double (*v) (double))
    { return (v (std::clamp (hz, minHz, maxHz)) - v (minHz)) / (v (maxHz) - v (minHz)); };
    const auto logarithmic = [&] { return fastLog2Double (hz / minHz) / fastLog2Double (maxHz / minHz); };

    switch (mode)
    {
        case Mode::mel: return along (hzToMel);
        case Mode::bark: return along (hzToBark);
        case Mode::logarithmic: return logarithmic();
        case Mode::logarithmicTwoThirds: return signedPower (logarithmic(), 2.0 / 3.0);
        case Mode::linear: break;
    }

    return (hz - minHz) / (maxHz - minHz);
}

double FreqAxis::fromScale (double s) const noexcept
{
    switch (mode)
    {
        case Mode::mel: return melToHz (std::lerp (hzToMel (minHz), hzToMel (maxHz), s));
        case Mode::bark: return barkToHz (std::lerp (hzToBark (minHz), hzToBark (maxHz), s));
        case Mode::logarithmic: return minHz * std::pow (maxHz / minHz, s);
        case Mode::logarithmicTwoThirds: return minHz * std::pow (maxHz / minHz, signedPower (s, 1.5));
        case Mode::linear: break;
    }

    return std::lerp (minHz, maxHz, s);
}
} // namespace dsp1d
