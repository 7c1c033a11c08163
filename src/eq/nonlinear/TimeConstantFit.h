#pragma once

#include "dsp/math/SampleTime.h"
#include "eq/nonlinear/CurveLaw.h"

namespace dsp1d
{
/** m is a one-pole coefficient, and (u0·s² + u1·s) / (s² + u2·s + u3) approximates m^(1/s - 1) for s in 0..1. */
struct RationalDecay
{
    double u0, u1, u2, u3, m;
};

/** The fit for a follower that, in `maxTimeMs`, covers the way from p3 to p1 of a step from p3 to p4 = p2. */
RationalDecay fitRationalDecay (double sampleRate, double maxTimeMs, double p1, double p2, double p3,
                                double p4) noexcept;

/** One-pole coefficients, without an exponential, for a follower that works on warped values. Nothing allocates. */
class TimeConstantFit
{
public:
    /** The law must outlive the fit. */
    TimeConstantFit (const CurveLaw& law, double maxTimeMs) noexcept;

    void setSampleRate (double) noexcept;

    /** Call when the law has changed. */
    void refit() noexcept;

    /** With this coefficient the unwarped follower covers 1 - 1/e of a unit step in the time given. */
    double coefficient (double timeMs) const noexcept;

    double getMaxTimeMs() const noexcept { return maxTimeMs; }

private:
    const CurveLaw& law;
    const double maxTimeMs;
    double sampleRate = defaultSampleRate;
    RationalDecay fit {};
};
} // namespace dsp1d
