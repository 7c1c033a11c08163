/*
 * Level and position follow each other linearly through one shared range, and the gain versions
 * put the step between decibels and amplitude on top.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace dsp1d
{
/** Maps the levels -range..+range dB to the positions 0..1 of a panel. With `clamp`, both stay within those limits. */
class DbAxis
{
public:
    static constexpr double maxRangeDb = 30.0;

    void setRange (double db) noexcept { range = std::min (db, maxRangeDb); }
    double getRange() const noexcept { return range; }

    double positionToDb (double position, bool clamp) const noexcept
    {
        return range * (2.0 * limit (position, clamp) - 1.0);
    }
    double dbToPosition (double db, bool clamp) const noexcept { return limit ((db / range + 1.0) / 2.0, clamp); }

    double positionToGain (double position, bool clamp) const noexcept
    {
        // At a range of 12 dB, position 0.75 is 12 * (1.5 - 1) = 6 dB, a gain of about 2.
        return std::pow (10.0, positionToDb (position, clamp) / 20.0);
    }
    double gainToPosition (double gain, bool clamp) const noexcept
    {
        // A gain of 0 gives minus infinity here, which `clamp` turns into position 0.
        return dbToPosition (20.0 * std::log10 (gain), clamp);
    }

private:
    static double limit (double position, bool clamp) noexcept
    {
        return clamp ? std::clamp (position, 0.0, 1.0) : position;
    }

    double range = 12.0;
};
} // namespace dsp1d
