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
    // between audible gains bends so in decibels. A gain sent back just short of silence bends up to three times as
    // much, since it must turn before it passes 0.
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
                           3 * mostBend * std::abs (law (to) - law (from)))
                    << from << " to " << to << ", back at " << turn << ": " << i;

            EXPECT_EQ (values.back(), law (from)) << turn;
            EXPECT_FALSE (value.isRamping()) << turn;
        }
}

TEST (RampedValue, AGainTakenOverOnItsWayToSilenceNeitherPassesBelowItNorStopsThereWithACorner)
{
    // A fall to silence, or a fader pulled far down, sent somewhere else late in its glide: the speed it carries
    // would take it below 0, and a gain stopped at 0 there turns a corner, a click as sharp as a straight fade's.
    // It turns before silence, bending at most three times as much as a whole raised cosine from 1 to 0 does.
    constexpr double length = 100.0, mostBend = 4.934802200544679e-4;

    for (const auto& [first, then] :
         { std::pair { 0.0, 1e-3 }, { 0.0, 0.063 }, { 0.0, 0.5 }, { 0.0, 1.0 }, { 1e-3, 0.0 } })
        for (const int turn : { 50, 70, 80, 90, 97 })
        {
            RampedValue value (Curve::decibels, 1.0, length);
            value.prepare (1000.0);
            value.setTarget (first);
            std::vector<double> values { 1.0, 1.0 };

            for (int i = 0; i < turn; ++i)
                values.push_back (value.next());

            value.setTarget (then);

            for (int i = 0; i < (int) length; ++i)
                values.push_back (value.next());

            // From the turn on: the glide before it bends in decibels.
            for (auto i = static_cast<std::size_t> (turn) + 2; i < values.size(); ++i)
            {
                ASSERT_GE (values[i], 0.0) << first << " then " << then << " at " << turn << ": " << i;
                ASSERT_LE (std::abs (values[i] - 2 * values[i - 1] + values[i - 2]), 3 * mostBend)
                    << first << " then " << then << " at " << turn << ": " << i;
            }

            EXPECT_EQ (values.back(), then);
        }
}
