#include "framework/chain/RampedValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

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

TEST (RampedValue, AChangeBackMidGlideLeavesAtTheSpeedItHadAndArrivesOnTimeInEveryLaw)
{
    // A raised cosine over 100 samples bends by at most pi^2 / 2 / 100^2 of its swing from one sample to the next;
    // a glide that restarted at rest, or a straight line, would bend by its whole speed, up to pi / 2 / 100. A glide
    // between audible gains bends so in decibels.
    constexpr double length = 100.0, mostBend = 4.934802200544679e-4;

    for (const auto& [curve, from, to, inDecibels] : { std::tuple { Curve::smooth, 1.0, 0.0, false },
                                                       { Curve::smooth, 1.0, -1.0, false },
                                                       { Curve::linear, -0.5, 1.0, false },
                                                       { Curve::decibels, 1.0, 0.0, false },
                                                       { Curve::decibels, 0.0, 1.0, false },
                                                       { Curve::decibels, 1.0, 0.25, true },
                                                       { Curve::decibels, 0.063, 15.8, true } })
        for (const int turn : { 10, 35, 50, 80, 97 })
        {
            const auto law = [inDecibels] (double x) { return inDecibels ? std::log (x) : x; };
            RampedValue value (curve, from, length);
            value.prepare (1000.0);
            value.setTarget (to);
            std::vector<double> values { law (from), law (from) };

            for (int i = 0; i < turn; ++i)
                values.push_back (law (value.next()));

            value.setTarget (from);

            for (int i = 0; i < (int) length; ++i)
                values.push_back (law (value.next()));

            values.push_back (law (from));

            for (std::size_t i = 2; i < values.size(); ++i)
                ASSERT_LE (std::abs (values[i] - 2 * values[i - 1] + values[i - 2]),
                           2 * mostBend * std::abs (law (to) - law (from)))
                    << from << " to " << to << ", back at " << turn << ": " << i;

            EXPECT_EQ (values.back(), law (from)) << turn;
            EXPECT_FALSE (value.isRamping()) << turn;
        }
}
