/*
 * Checks the analog designs against formulas and known levels, with no sample rate involved. The
 * tests build a `Band`, let it design its cascade afresh, and read that cascade's response in
 * hertz or decibels. The positional form of `Band` is type, frequency, gain, Q, slope, and fields
 * left out take the defaults of 1000 Hz, 0 dB, Q 1 and slope 2. Slope counts filter orders, so one
 * unit is about 6 dB per octave.
 */
#include "DesignHelpers.h"

#include <gtest/gtest.h>

namespace dsp1d
{
namespace
{
using enum EQFilterType;
using test::Band;

TEST (AnalogShapes, PassFiltersOfWholeOrderAreButterworth)
{
    constexpr double q = 2.0;

    for (int order = 1; order <= 16; ++order)
    {
        for (const double f : { 100.0, 700.0, 1100.0, 2500.0 })
        {
            const auto expectButterworth = [f] (Band band, double x, int n)
            {
                // Multiplying by the inverse of the ideal power makes this a relative check. At
                // order 16 and x = 10 the power is near 1e-32, where an absolute tolerance would
                // accept anything.
                EXPECT_NEAR (std::norm (band.analog().responseAt (f)) * (1.0 + std::pow (x, 2 * n)), 1.0,
                             band.type == notch ? 1e-6 : 1e-9)
                    << band << " at " << f;
            };

            // No test frequency may equal the 1000 Hz corner: bandX would be 0 there, and the
            // notch divides by it.
            const double x = f / 1000.0, bandX = q * (x - 1.0 / x);
            expectButterworth ({ .type = lowPass, .slope = double (order) }, x, order);
            expectButterworth ({ .type = highPass, .slope = double (order) }, 1.0 / x, order);

            if (order % 2 == 0)
            {
                // A band filter spends half its order on either side of its centre, so order 8
                // follows the formula with n = 4.
                expectButterworth ({ .type = bandPass, .q = q, .slope = double (order) }, bandX, order / 2);
                expectButterworth ({ .type = notch, .q = q, .slope = double (order) }, 1.0 / bandX, order / 2);
            }
        }
    }
}

TEST (AnalogShapes, SlopesBelowOneOrderFallByTheirShareOfSixDecibels)
{
    const Band band { .type = lowPass, .frequency = 20, .slope = 0.5 };
    // From 200 to 12800 Hz is six octaves, and half an order falls 3 dB in each, 18 dB in all.
    // Starting a decade above the 20 Hz corner keeps the bend at the corner out of the figure.
    EXPECT_NEAR (band.analogDb (200) - band.analogDb (12800), 6 * 3.0, 0.2);
    EXPECT_TRUE ((Band { .type = highPass, .slope = 0 }.analog().isEmpty()));
}

TEST (AnalogShapes, FractionalSlopesJoinUpWithWholeOnes)
{
    for (const auto type : { lowPass, lowShelf, bell })
        for (const double order : { 2.0, 3.0, 4.0, 7.0 })
            for (const double step : { -0.001, 0.001 })
                for (const double f : { 300.0, 1000.0, 2000.0 })
                {
                    const Band whole { type, 1000, 12, 1, order }, near { type, 1000, 12, 1, order + step };
                    EXPECT_NEAR (near.analogDb (f), whole.analogDb (f), 0.05) << near << " at " << f;
                }
}

// 0 Hz and 1e8 Hz stand for the two ends of the curve. A tilt of 6 dB runs from -6 to +6, so it
// spans twice its gain.
TEST (AnalogShapes, ShelvesOfAnySlopeReachTheirGainAndPassHalfOfItAtTheCorner)
{
    for (const double slope : { 1.0, 1.001, 1.5, 2.0, 2.5, 3.5, 16.0 })
    {
        const Band low { lowShelf, 1000, 12, 1, slope }, high { highShelf, 1000, -12, 3, slope },
            tilt { tiltShelf, 1000, 6, 1, slope };
        EXPECT_NEAR (low.analogDb (0), 12.0, 1e-6) << low;
        EXPECT_NEAR (low.analogDb (1000), 6.0, 1e-6) << low;
        EXPECT_NEAR (low.analogDb (1e8), 0.0, 1e-6) << low;
        EXPECT_NEAR (high.analogDb (0), 0.0, 1e-6) << high;
        EXPECT_NEAR (high.analogDb (1e8), -12.0, 1e-6) << high;
        EXPECT_NEAR (tilt.analogDb (0), -6.0, 1e-6) << tilt;
        EXPECT_NEAR (tilt.analogDb (1e8), 6.0, 1e-6) << tilt;
    }
}

TEST (AnalogShapes, WallIsFlatUpToItsCornerAndThenDrops)
{
    // The tolerance lets the passband lie between -0.0111 and +0.0001 dB: a slight ripple below
    // unity, but no boost.
    for (const double f : test::logSpaced (10, 1000, 200))
        EXPECT_NEAR (Band { wallLp }.analogDb (f), -0.0055, 0.0056) << f;

    EXPECT_NEAR (Band { wallLp }.analogDb (1500), -101.36, 0.01);
    EXPECT_NEAR (Band { wallHp }.analogDb (1000 / 1.5), -101.36, 0.01);
}

TEST (AnalogShapes, AllPassesOnlyTurnThePhase)
{
    const auto low = Band { .type = allpassLow, .q = 3, .slope = 3.7 }.analog(),
               high = Band { .type = allpassHigh, .q = 3, .slope = 3 }.analog();
    EXPECT_NEAR (low.responseAt (0).real(), 1.0, 1e-12);

    for (const double f : { 200.0, 1000.0, 4000.0 })
    {
        EXPECT_NEAR (low.magnitudeAt (f), 1.0, 1e-12);
        // A sum of zero means equal responses of opposite sign. It also shows that an all-pass
        // drops the fraction of its slope, as 3.7 here matches 3.
        EXPECT_LT (std::abs (low.responseAt (f) + high.responseAt (f)), 1e-12);
    }
}

TEST (AnalogShapes, TiltFlatTopAndSwordHaveTheirCharacter)
{
    const Band tilt { flatTilt, 2000, 6 };
    EXPECT_NEAR (tilt.analogDb (2000), 0.0, 1e-9);
    EXPECT_NEAR (tilt.analogDb (125), -4.0, 0.1);

    const Band pointed { flatTop, 1000, 12, 1, 0 }, flat { flatTop, 1000, 12, 1, 1 };
    EXPECT_NEAR (pointed.analogDb (1000), 12.0, 1e-9);
    EXPECT_GT (pointed.analogDb (1000) - pointed.analogDb (1100), 0.3);
    // Bounds the drop to between 0 and 0.05 dB, so the flat top may not rise beside its centre
    // either.
    EXPECT_NEAR (flat.analogDb (1000) - flat.analogDb (1100), 0.025, 0.025);

    const Band blade { sword, 1000, 12 };
    EXPECT_NEAR (blade.analogDb (1000), 12.0, 0.7);
    EXPECT_LT (blade.analogDb (1300), 1.5);
}

TEST (AnalogShapes, SlopesAreTidiedAndReservedIdsAreBells)
{
    // Equality here is exact, coefficient by coefficient. A slope this close below 4 must count as
    // 4, although all-passes otherwise drop the fraction.
    EXPECT_EQ ((Band { .type = allpassLow, .slope = 3.9999995 }.analog()),
               (Band { .type = allpassLow, .slope = 4 }.analog()));
    EXPECT_EQ ((Band { .type = lowPass, .slope = 3 + 1e-14 }.analog()),
               (Band { .type = lowPass, .slope = 3 }.analog()));
    EXPECT_EQ ((Band { .type = notch, .slope = 1 }.analog()), Band { notch }.analog());
    EXPECT_EQ ((Band { EQFilterType (60), 500, 6, 2, 8 }.analog()), (Band { bell, 500, 6, 2, 2 }.analog()));
}
} // namespace
} // namespace dsp1d
