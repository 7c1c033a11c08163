/*
 * Checks the container of filter sections and the responses computed from it, against values that
 * can be worked out by hand. Analog sections hold their coefficients from the highest power of s
 * down, so { 0, 1 } over { 1, 1 } is 1 / (s + 1); digital ones start with the constant term and go
 * on in powers of z⁻¹. The later tests cover the functions that multiply or divide an array of
 * values by a response, blended with the dry signal by a mix between 0 and 1.
 */
#include "eq/design/SectionCascade.h"
#include "eq/design/SectionResponse.h"

#include "platform/math/Trigonometry.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <numbers>

namespace dsp1d
{
namespace
{
using Complex = std::complex<double>;

const FilterSection onePole { { 0, 1 }, { 1, 1 } };

TEST (SectionCascade, InsertsInOrderAndRefusesToOverflow)
{
    const auto gain = FilterSection::constant;
    SectionCascade cascade { gain (1), gain (2) };
    // Two copies of 3 go in at index 1, giving 1, 3, 3, 2. The next call inserts the first two
    // sections of the cascade into itself, so the source must be read correctly although the
    // insertion moves it.
    cascade.insert (1, 2, gain (3));
    cascade.insertRange (0, 2, cascade);
    EXPECT_EQ (cascade, (SectionCascade { gain (1), gain (3), gain (1), gain (3), gain (3), gain (2) }));

    // Ten more sections on top of six make 16, which fills the cascade. The failed append must
    // leave the contents as they were, hence the copy to compare with.
    cascade.insert (0, 10, onePole);
    const auto full = cascade;
    EXPECT_THROW (cascade.append (onePole), miniwl::Exception);
    EXPECT_EQ (cascade, full);
    EXPECT_THROW ((SmallPoly { 1, 2, 3, 4 }), miniwl::Exception);

    // An empty cascade is an empty product, so its response is 1 rather than 0.
    cascade.clear();
    EXPECT_EQ (cascade.responseAt (100.0), Complex (1.0));
}

TEST (FilterSection, NormalisesScalesAndFlipsSign)
{
    FilterSection section { { 0, 0, 5 }, { 0, 2, 4 } };
    // 5 / (2s + 4) becomes 2.5 / (s + 2): the leading zeros go and the denominator starts with 1.
    section.normalise();
    EXPECT_EQ (section, (FilterSection { { 0, 2.5 }, { 1, 2 } }));

    // Replaces s by s / 1024. Made monic again, 2.5 / (s / 1024 + 2) is 2560 / (s + 2048).
    section.scaleFrequency (1024.0);
    EXPECT_EQ (section, (FilterSection { { 0, 2560 }, { 1, 2048 } }));

    section = FilterSection::firstOrder ({ 2, 4 }, { 2, 1 });
    section.normaliseDigital();
    EXPECT_EQ (section, (FilterSection { { 1, 2, 0 }, { 1, 0.5, 0 } }));

    // The flip negates the whole polynomial, the tiny leading coefficient included, so the shape
    // of the response stays the same.
    section.numerator = { -1e-12, 2, 0 };
    section.matchNumeratorSign (false);
    EXPECT_EQ (section.numerator, (SmallPoly { 1e-12, -2, 0 }));
}

TEST (FilterSection, AnalogResponsesMatchClosedForms)
{
    EXPECT_EQ (onePole.responseAt (1.0), Complex (0.5, -0.5));
    // 2s / 4s is 0 / 0 at DC, so the common factor s has to be cancelled to reach the limit of
    // 0.5. The same holds for (s² + s) / (s² + 2s) further down.
    EXPECT_EQ ((FilterSection { { 2, 0 }, { 4, 0 } }.responseAt (0.0)), Complex (0.5));
    EXPECT_DOUBLE_EQ ((FilterSection { { 1, 1 }, { 1, 2 } }.magnitudeAt (2.0)), std::sqrt (5.0 / 8.0));
    EXPECT_DOUBLE_EQ ((FilterSection { { 1, 1, 0 }, { 1, 2, 0 } }.magnitudeAt (0.0)), 0.5);
    EXPECT_DOUBLE_EQ ((FilterSection { { 1, 0, 0 }, { 1, std::sqrt (2.0), 1 } }.magnitudeAt (1.0)), std::sqrt (0.5));
    EXPECT_EQ ((FilterSection { { -3, 0 }, { 1, 0 } }.magnitudeAt (7.0)), -3.0) << "a pure gain keeps its sign";

    // s / (s² + s + 1) is 3 dB down at the golden ratio and its inverse.
    const auto edges = FilterSection { { 0, 1, 0 }, { 1, 1, 1 } }.frequenciesAtMagnitude (std::sqrt (0.5));
    EXPECT_NEAR (listMin (edges), std::numbers::phi - 1.0, 1e-12);
    EXPECT_NEAR (listMax (edges), std::numbers::phi, 1e-12);
    // 1 / √(1 + ω²) = 0.5 gives ω = √3. A magnitude of 2 is never reached, as the low-pass peaks
    // at 1, and the list comes back empty.
    EXPECT_NEAR (listMin (onePole.frequenciesAtMagnitude (0.5)), std::sqrt (3.0), 1e-12);
    EXPECT_TRUE (onePole.frequenciesAtMagnitude (2.0).isEmpty());
}

TEST (FilterSection, DigitalResponseMatchesTheDirectSum)
{
    const test::Signal b { 0.3, -0.2, 0.7 }, a { 1.0, -0.9, 0.4 };
    const auto section = FilterSection::fromRanges (b, a, FilterDomain::digital);

    for (const double nu : { 0.0, 0.11, 0.5 })
        EXPECT_LT (std::abs (section.responseAtNormalised (nu)
                             - test::responseAt (b, nu, 1.0) / test::responseAt (a, nu, 1.0)),
                   1e-13);
}

// The responses steer the designs, so they take the sine and cosine that are the same on every processor.
TEST (FilterSection, DigitalResponseTurnsByTheSameSineOnEveryProcessor)
{
    const auto delay =
        FilterSection::fromRanges (test::Signal { 0, 1, 0 }, test::Signal { 1, 0, 0 }, FilterDomain::digital);

    for (int i = 0; i <= 4096; ++i)
    {
        // The steps cover DC to half the rate. The small offset, at most 6e-7, moves most points
        // off exact binary fractions. The comparison is for equality, since a one-sample delay has
        // the response cos(turn) + j·sin(turn) with no further rounding.
        const double nu = i / 8192.0 + 1e-7 * (i % 7), turn = -2 * std::numbers::pi * nu;
        ASSERT_EQ (delay.responseAtNormalised (nu), Complex (platform::cosine (turn), platform::sine (turn))) << nu;
    }
}

TEST (SectionCascade, BlendsEachSectionsResponseIntoAnArray)
{
    const double frequencies[] { 0.0, 0.25 };
    Complex values[] { 2.0, 2.0 };
    // The 4.0 scales the frequencies, so 0.25 is evaluated at 1, where one section gives 0.5 -
    // 0.5j. Half of that and half of the dry signal make 0.75 - 0.25j, once per section. Blending
    // the cascade as a whole would give 0.5 - 0.25j instead of the expected square, 0.5 - 0.375j.
    SectionCascade { onePole, onePole }.multiplyBlendedResponse (values, frequencies, 2, 4.0, 0.5);
    EXPECT_EQ (values[0], Complex (2.0));
    EXPECT_EQ (values[1], 2.0 * Complex (0.75, -0.25) * Complex (0.75, -0.25));

    // (s² + 1)/(s² + s + 1) is 0 at 1 Hz: half of it leaves half of the value there.
    values[0] = 2.0;
    SectionCascade { { { 1, 0, 1 }, { 1, 1, 1 } } }.multiplyBlendedResponse (values, frequencies + 1, 1, 4.0, 0.5);
    EXPECT_EQ (values[0], Complex (1.0));

    // 1 - z⁻¹ is 0 at DC and 1 + j at a quarter of the rate.
    values[0] = values[1] = 2.0;
    // Where the response is 0 the quotient counts as 0, so half of the 2 remains. At a quarter of
    // the rate 1 / (1 + j) = 0.5 - 0.5j, blended to 0.75 - 0.25j and multiplied by 2.
    SectionCascade { { { 1, -1 }, { 1, 0 } } }.divideBlendedResponse (values, frequencies, 2, 0.5);
    EXPECT_EQ (values[0], Complex (1.0));
    EXPECT_LT (std::abs (values[1] - Complex (1.5, -0.5)), 1e-14);
}

TEST (SectionCascade, DividesOutOneDigitalSectionsResponseByItsOrder)
{
    // At DC z⁻¹ = 1, at a quarter of the rate -j, at half the rate -1.
    struct Case
    {
        int order;
        std::array<double, 5> coefficients; // b0, b1, b2, a1, a2
        double nu, mix;
        Complex expected;
    };

    // The expected factor is (1 - mix) + mix / H, or 1 - mix where H is 0.
    const Case cases[] {
        { 1, { 1, 0.5, 0, -0.5, 0 }, 0.0, 0.5, 0.5 + 0.5 / 3.0 }, // H = 1.5 / 0.5
        { 1, { 1, 0.5, 0, -0.5, 0 }, 0.5, 0.5, 0.5 + 0.5 * 3.0 }, // H = 0.5 / 1.5
        { 1, { 1, -1, 0, 0, 0 }, 0.0, 0.25, 0.75 },               // H = 0: only the dry share is left
        { 2, { 1, 0, -1, 0, 0.25 }, 0.25, 1.0, 0.375 },           // H = 2 / 0.75
        { 2, { 1, 0, -1, 0, 0.25 }, 0.0, 0.5, 0.5 },              // H = 0
        { 2, { 0.5, 0, 0.5, 0, -0.5 }, 0.125, 0.0, 1.0 },         // no mix: untouched
        { 2, { 1, 1, 0, 0, 0 }, 0.25, 1.0, Complex (0.5, 0.5) },  // H = 1 - j
    };

    for (const auto& [order, c, nu, mix, expected] : cases)
    {
        Complex value = 2.0;

        if (order == 1)
            digitalFirstOrderDivideBlend (&value, &nu, 1, c[0], c[1], c[3], mix);
        else
            digitalSecondOrderDivideBlend (&value, &nu, 1, c[0], c[1], c[2], c[3], c[4], mix);

        EXPECT_LT (std::abs (value - 2.0 * expected), 1e-14) << order << " " << nu << " " << mix;
    }
}
} // namespace
} // namespace dsp1d
