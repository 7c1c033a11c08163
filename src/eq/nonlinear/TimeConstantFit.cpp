/*
 * Fits a ratio of two quadratics to a power of the one-pole coefficient for the longest time, so
 * that a shorter time needs only plain arithmetic. A change of rate or law solves for the fit
 * again, and coefficient() just evaluates it.
 */
#include "eq/nonlinear/TimeConstantFit.h"

#include "eq/design/SmallSolvers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp1d
{
RationalDecay fitRationalDecay (double sampleRate, double maxTimeMs, double p1, double p2, double p3,
                                double p4) noexcept
{
    // The share of the step still left, spread over the samples: 100 ms at 48 kHz takes the 4800th
    // root.
    const auto m = std::pow ((p1 - p2) / (p3 - p4), 1000.0 / (sampleRate * maxTimeMs));
    const auto exactAt = [m] (double s) -> FilterDesign::Equation<4>
    {
        const auto target = std::pow (m, 1.0 / s - 1.0);
        // The ratio multiplied out, which makes it linear in u0 to u3; the right-hand side comes
        // last.
        return { s * s, s, -s * target, -target, s * s * target };
    };

    const auto u = FilterDesign::solveLinear (exactAt (0.0001), exactAt (0.001), exactAt (0.01), exactAt (1.0));
    return { u[0], u[1], u[2], u[3], m };
}

TimeConstantFit::TimeConstantFit (const CurveLaw& warp, double longestMs) noexcept : law (warp), maxTimeMs (longestMs)
{
    refit();
}

void TimeConstantFit::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    refit();
}

void TimeConstantFit::refit() noexcept
{
    const auto end = law.apply (1.0);
    fit = fitRationalDecay (sampleRate, maxTimeMs, law.apply (1.0 - 1.0 / std::numbers::e), end, law.apply (0.0), end);
}

double TimeConstantFit::coefficient (double timeMs) const noexcept
{
    const auto s = std::clamp (timeMs / maxTimeMs, 0.0, 1.0);
    const auto r = (fit.u0 * s * s + fit.u1 * s) / (s * s + fit.u2 * s + fit.u3);
    // s = 1 gives m itself and s = 0 gives 0. The comparison also turns a NaN into 0.
    return r > 0.0 ? fit.m * std::min (r, 1.0) : 0.0;
}
} // namespace dsp1d
