#pragma once

#include "dsp/math/SampleTime.h"

namespace dsp1d
{
/** An exponential warp that keeps 0 and 1 in place. Smoothing a warped level bends its path in time. */
class SmoothingCurve
{
public:
    /** `shape` is the value that 0.5 is warped to, so 0.5 means no warp. */
    explicit SmoothingCurve (double shape) noexcept;

    double warp (double v) const noexcept;
    double unwarp (double y) const noexcept;

    /** One step of a one-pole filter, taken between the warp and its inverse. */
    double smooth (double input, double state, double coefficient) const noexcept
    {
        return unwarp ((1.0 - coefficient) * warp (input) + coefficient * warp (state));
    }

private:
    // warp (v) = (X^v - 1) / (X - 1)
    double x, stepsPerUnit, inverseSpan, inverseLog2X;
};

/** Follows a level in two stages: a peak hold that decays with the release time, then a lag of the attack time. */
class EnvelopeSmoother
{
public:
    EnvelopeSmoother (double attackShape, double releaseShape) noexcept : attack (attackShape), release (releaseShape)
    {}

    void setSampleRate (double newSampleRate) noexcept;
    void setAttackMs (double ms) noexcept;
    void setReleaseMs (double ms) noexcept;
    void reset() noexcept { attack.state = release.state = 0.0; }

    /** `level` is linear, and not negative. */
    double process (double level) noexcept;

private:
    struct Stage
    {
        explicit Stage (double shape) noexcept : curve (shape) {}

        void setTime (double ms, double rate) noexcept;

        SmoothingCurve curve;
        double timeMs = 0.0, coefficient = 0.0, state = 0.0;
    };

    double sampleRate = defaultSampleRate;
    Stage attack, release;
};
} // namespace dsp1d
