#include "platform/math/Trigonometry.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
/** How far `value` lies from `reference`, in units in the last place of the double nearest the reference. */
double ulpsFrom (double value, long double reference)
{
    const auto nearest = std::abs (static_cast<double> (reference));
    const double ulp = std::nextafter (nearest, std::numeric_limits<double>::infinity()) - nearest;
    return static_cast<double> (std::abs (value - reference)) / ulp;
}
} // namespace

// Against the extended precision sine and cosine, from near zero to where the reduction by parts of pi / 2 ends, and
// past every multiple of pi / 4 in the first turns, where the reduction cancels most.
TEST (Trigonometry, IsWithinAUnitInTheLastPlaceUpToTheReducedRange)
{
    std::mt19937_64 random (5);
    std::vector<double> arguments;

    for (const double range : { 1e-9, 0.78, 3.2, 100.0, 2e4, 8.2e5 })
        for (int i = 0; i < 20000; ++i)
            arguments.push_back (std::uniform_real_distribution (-range, range) (random));

    for (int k = -64; k <= 64; ++k)
        for (const double nudge : { -1e-12, 0.0, 1e-12 })
            arguments.push_back (k * 0.78539816339744830962 + nudge);

    double worstSine = 0, worstCosine = 0;

    for (const double x : arguments)
    {
        worstSine = std::max (worstSine, ulpsFrom (platform::sine (x), sinl (static_cast<long double> (x))));
        worstCosine = std::max (worstCosine, ulpsFrom (platform::cosine (x), cosl (static_cast<long double> (x))));
    }

    EXPECT_LT (worstSine, 1.0);
    EXPECT_LT (worstCosine, 1.0);
}

TEST (Trigonometry, KeepsSymmetryZerosAndWhatIsNotANumber)
{
    for (const double x : { 0.3, 1.0, 2.5, 7.0, 1234.5, 1e6, 3e9 })
    {
        EXPECT_EQ (platform::sine (-x), -platform::sine (x)) << x;
        EXPECT_EQ (platform::cosine (-x), platform::cosine (x)) << x;
        EXPECT_LE (std::abs (platform::sine (x)), 1.0) << x;
        EXPECT_LE (std::abs (platform::cosine (x)), 1.0) << x;
    }

    EXPECT_TRUE (std::signbit (platform::sine (-0.0)));
    EXPECT_EQ (platform::sine (0.0), 0.0);
    EXPECT_EQ (platform::cosine (0.0), 1.0);
    EXPECT_EQ (platform::sine (1e-300), 1e-300);

    for (const double x : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN() })
    {
        EXPECT_TRUE (std::isnan (platform::sine (x)));
        EXPECT_TRUE (std::isnan (platform::cosine (x)));
    }
}
