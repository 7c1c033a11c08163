/*
 * Tracks a linear level with two smoothers in series, each averaging between a warp and its
 * inverse. The release stage runs first and feeds the attack stage, so the output rises with the
 * attack lag even after a short peak.
 */
#include "eq/dynamics/EnvelopeSmoother.h"

#include "dsp/math/FastMath.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
// For a shape of 0.25, x is 9 and warp (0.5) is (3 - 1) / 8 = 0.25. A shape of 0.5 gives x = 1,
// where the formula would divide by zero, so both directions pass values through.
SmoothingCurve::SmoothingCurve (double shape) noexcept
    : x (std::pow (1.0 / std::clamp (shape, 0.0001, 0.9999) - 1.0, 2.0)),
      stepsPerUnit (std::log (x) * fastExp2StepsPerNeper),
      inverseSpan (x == 1.0 ? 0.0 : 1.0 / (x - 1.0)),
      inverseLog2X (x == 1.0 ? 0.0 : 1.0 / std::log2 (x))
{}

double SmoothingCurve::warp (double v) const noexcept
{
    return x == 1.0 ? v : std::max ((fastExp2 (v * stepsPerUnit) - 1.0) * inverseSpan, 0.0);
}

double SmoothingCurve::unwarp (double y) const noexcept
{
    return x == 1.0 ? y : std::max (fastLog2Double ((x - 1.0) * y + 1.0) * inverseLog2X, 0.0);
}

void EnvelopeSmoother::Stage::setTime (double ms, double rate) noexcept
{
    timeMs = ms;
    coefficient = ms > 0.0 ? std::exp (-1000.0 / (ms * rate)) : 0.0;
}

void EnvelopeSmoother::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    setAttackMs (attack.timeMs);
    setReleaseMs (release.timeMs);
}

void EnvelopeSmoother::setAttackMs (double ms) noexcept
{
    attack.setTime (ms, sampleRate);
}

void EnvelopeSmoother::setReleaseMs (double ms) noexcept
{
    release.setTime (ms, sampleRate);
}

double EnvelopeSmoother::process (double level) noexcept
{
    // +24 dBFS. Not far above, a warp runs out of digits and can no longer be undone.
    constexpr double highestLevel = 16.0;
    level = std::min (level, highestLevel);

    // The maximum makes a rise instant and leaves the smoothing to the falls.
    release.state = std::max (level, release.curve.smooth (level, release.state, release.coefficient));
    attack.state = attack.curve.smooth (release.state, attack.state, attack.coefficient);
    return attack.state;
}
} // namespace dsp1d
