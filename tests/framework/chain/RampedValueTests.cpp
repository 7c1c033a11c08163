#include "framework/chain/RampedValue.h"

#include <gtest/gtest.h>

#include <cmath>

using dsp1d::RampedValue;
using Curve = RampedValue::Curve;

namespace
{
/** The value halfway through a glide of 100 samples. */
double halfwayOf (Curve curve, double start, double target)
{
    RampedValue value (curve, start, 100.0);
    value.prepare (1000.0);
    value.setTarget (target);

    for (int i = 0; i < 49; ++i)
        value.next();

    return value.next();
}
} // namespace

TEST (RampedValue, GlidesFromOrToSilenceAlongARaisedCosineAndBetweenAudibleGainsInDecibels)
{
    struct Case
    {
        Curve curve;
        double start, target, halfway;
    };

    const Case cases[] {
        { Curve::decibels, 0.0, 1.0, 0.5 },    { Curve::decibels, 0.8, 0.0, 0.4 },
        { Curve::decibels, 1e-17, 0.5, 0.25 }, // rounding's idea of silence
        { Curve::decibels, 1.0, 0.25, 0.5 },   { Curve::decibels, 2.0, 0.02, 0.2 },
        { Curve::smooth, 1.0, -1.0, 0.0 },     { Curve::linear, 1.0, -1.0, 0.0 },
    };

    for (const auto& [curve, start, target, halfway] : cases)
        EXPECT_NEAR (halfwayOf (curve, start, target), halfway, 1e-6) << start << " to " << target;
}
