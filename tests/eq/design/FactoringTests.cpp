/*
 * Checks the path from polynomial coefficients to second-order sections: roots are gathered into
 * groups, left-over real roots are paired, zeros are handed to poles, and the finished cascade is
 * compared with the rational function evaluated directly. Coefficients run from the constant term
 * upwards, so { 4, -5, 1 } is s² - 5s + 4. The gain is returned apart from the sections, whose
 * highest non-zero coefficients are 1.
 */
#include "eq/design/Factoring.h"

#include "eq/design/SectionResponse.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gmock/gmock.h>

namespace dsp1d::FilterDesign
{
namespace
{
using Roots = std::vector<std::complex<double>>;
using test::Signal;
using testing::ElementsAre;

TEST (Factoring, PairsTheOuterRealRoots)
{
    // The outermost two of 1, 2 and 4 are joined: (s - 1)(s - 4) = s² - 5s + 4. The 2 stays alone
    // as s - 2, and its group comes first.
    auto groups = groupRoots (Roots { 4.0, 1.0, 2.0 });
    pairSingleRoots (groups);
    ASSERT_EQ (groups.size(), 2);
    EXPECT_THAT (groups[0].polynomial(), ElementsAre (-2, 1, 0));
    EXPECT_THAT (groups[1].polynomial(), ElementsAre (4, -5, 1));
}

TEST (Factoring, FindsAConjugateBeyondARealRootAndThrowsOnlyWithoutOne)
{
    EXPECT_EQ (groupRoots (Roots { { 1, 1 }, 1.0, { 1, -1 } }).size(), 2);

    const auto groupUnpaired = [] { groupRoots (Roots { 0.5, { 1, -1 } }); };
    EXPECT_THAT (groupUnpaired,
                 testing::ThrowsMessage<std::runtime_error> (testing::StrEq ("singleton root is not real: 1,-1")));
}

TEST (Factoring, FactorsSmallPolynomialsExactly)
{
    // Against (s² + s + 1), whose poles take the one group of zeros.
    const std::pair<Signal, std::array<double, 3>> cases[] {
        { { 1, 0, 1 }, { 1, 0, 1 } },                 // ±j
        { { 2, -3, 1 }, { 2, -3, 1 } },               // 1 and 2, paired
        { { 0, 0, 5 }, { 0, 0, 1 } },                 // a double zero at DC
        { { 1 + 1e-8, -2, 1 }, { 1 + 1e-8, -2, 1 } }, // 1 ± 1e-4·j
    };

    for (const auto& [numerator, zeros] : cases)
    {
        // The last 0 of the denominator is an empty s³ term. It must not raise the degree, or a
        // second section would appear.
        const auto [gain, sections] = factorRational (numerator, Signal { 1, 1, 1, 0 });
        EXPECT_EQ (gain, numerator.back());
        ASSERT_EQ (sections.size(), 1);

        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (sections[0].numerator[std::size_t (k)], zeros[std::size_t (k)], 1e-12) << numerator[0];
    }
}

TEST (Factoring, GivesZerosToTheNearestPoles)
{
    // The poles are -0.5 ± j and -2 ± 3j. The double zero at 0 is nearer to the first pair, so
    // that section gets s² and the other a plain 1.
    const auto [gain, sections] =
        factorRational (Signal { 0, 0, 3, 0, 0 }, test::convolve (Signal { 1.25, 1, 1 }, Signal { 13, 4, 1 }));
    EXPECT_EQ (gain, 3.0);
    ASSERT_EQ (sections.size(), 2);
    EXPECT_THAT (sections[0].numerator, ElementsAre (0, 0, 1));
    EXPECT_NEAR (sections[0].denominator[0], 1.25, 1e-12);
    EXPECT_THAT (sections[1].numerator, ElementsAre (1, 0, 0));
}

TEST (Factoring, KeepsTheResponseAtEveryDegreeWithoutAllocating)
{
    // Roots over six decades, every other pair complex.
    Signal numerator { 2.0 }, denominator { 1.0 };

    for (int degree = 2; degree <= maxPolynomialDegree; degree += 2)
    {
        // The roots lie around 1 / corner: near 30 for degree 2, 1 for degree 4, 1/30 for degree
        // 6.
        const double corner = std::pow (30.0, degree / 2 - 2);
        numerator = test::convolve (numerator, Signal { 1, (degree % 4 == 0 ? 3.0 : 0.4) * corner, corner * corner });
        denominator =
            test::convolve (denominator, Signal { 1, (degree % 4 == 0 ? 0.2 : 2.5) * corner, 1.1 * corner * corner });

        // Starts after the convolutions, whose vectors allocate, so that the count covers the
        // factoring alone.
        test::AllocationGuard guard;
        const auto cascade = polynomialsToCascade (numerator, denominator);
        EXPECT_EQ (guard.count(), 0);
        EXPECT_EQ (cascade.count(), degree / 2);

        for (const double f : { 0.0, 0.03, 1.0, 50.0, 1e5 })
            EXPECT_LT (std::abs (cascade.responseAt (f) / evaluateRational (numerator, denominator, f) - 1.0), 1e-6)
                << degree << " at " << f;
    }
}
} // namespace
} // namespace dsp1d::FilterDesign
