/*
 * Checks the fast decibel, exponential and logarithm functions against the standard library, then
 * the vector kernels against plain scalar arithmetic, one run per CPU level. The scalar functions
 * are compared within tolerances over a working range, exactly at a few round values, and for
 * finite results beyond that range. The kernel tests share a fixture that limits the CPU level
 * before the test body and lifts the limit after it. The limit outlives a single test, so a test
 * that lowers it further relies on the fixture's tear-down. Where bits are compared, the order of
 * the additions is part of what is checked.
 */
#include "Rows.h"

#include "dsp/math/CPUType.h"
#include "dsp/math/FastMath.h"
#include "dsp/math/VectorKernels.h"
#include "dsp/resampling/Resample.h"
#include "support/Signals.h"

#include <cmath>
#include <numeric>

using namespace dsp1d;
using namespace rows;

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Computed at namespace scope rather than inside a test, so that the function is asked while
// statics are still being set up. 20 dB is a gain of 10^(20 / 20) = 10.
const double gainSeenByAStaticInitialiser = fastDbToGainDouble (20.0);

TEST (FastMath, AgreesWithTheLibraryFunctions)
{
    for (double db = -140.0; db <= 40.0; db += 0.0137)
    {
        const double gain = std::pow (10.0, db / 20.0);
        // The reference in the next line takes the rounded argument too. Near -140 dB, rounding to
        // float moves the level by up to 7.6e-6 dB, a relative error of 9e-7 that would use up
        // almost half of the 2e-6 allowed.
        const auto single = static_cast<float> (db);
        ASSERT_NEAR (fastDbToGainFloat (single) / std::pow (10.0, single / 20.0), 1.0, 2e-6) << db;
        ASSERT_NEAR (fastDbToGainDouble (db) / gain, 1.0, 3e-9) << db;
        ASSERT_NEAR (fastExpDouble (db) / std::exp (db), 1.0, 3e-9) << db;
        // Levels and logarithms are compared by difference, not by ratio, as they pass through
        // zero where the gain is 1.
        ASSERT_NEAR (fastGainToDbFloat (static_cast<float> (gain)), db, 3e-5);
        ASSERT_NEAR (fastGainToDbDouble (gain), db, 1e-8);
        ASSERT_NEAR (fastLog2Double (gain), std::log2 (gain), 1e-9);
        ASSERT_NEAR (fastLnDouble (gain), std::log (gain), 1e-9);
    }
}

TEST (FastMath, IsExactAtUnityAndWholeOctavesAndReadyBeforeOtherStatics)
{
    EXPECT_EQ (fastDbToGainFloat (0), 1.0f);
    EXPECT_EQ (fastExpDouble (0), 1.0);
    EXPECT_EQ (fastGainToDbFloat (1), 0.0f);
    EXPECT_EQ (fastGainToDbFloat (2), 6.0205998f); // The float nearest 20 log10 (2).
    EXPECT_EQ (fastGainToDbFloat (0.5f), -6.0205998f);
    EXPECT_EQ (fastLog2Double (8), 3.0);
    EXPECT_NEAR (gainSeenByAStaticInitialiser, 10.0, 1e-7);
}

TEST (FastMath, StaysFiniteOutsideItsDomain)
{
    EXPECT_NEAR (fastGainToDbFloat (0), -764.6, 0.1);

    for (const double db : { -infinity, -1e30, notANumber, 1e30, infinity })
    {
        for (const double gain : { fastDbToGainDouble (db), double { fastDbToGainFloat (static_cast<float> (db)) } })
        {
            EXPECT_TRUE (std::isnormal (gain)) << db;
            // A NaN compares false with 0 and so belongs to the low side: it must give a tiny
            // positive gain, as minus infinity does.
            EXPECT_TRUE (db > 0 ? gain > 1e38 : gain > 0 && gain < 2e-38) << db;
        }
    }
}

// The expected level is the number of flags set before the first one that is not: { true, true,
// false, true, true } gives 2, whatever follows the gap.
TEST (CPUType, WideLevelsNeedFusedMultiplyAdd)
{
    EXPECT_EQ (CPUType::levelFor ({ true, true, true, true }), 4);
    EXPECT_EQ (CPUType::levelFor ({ true, true, true, false }), 3);
    EXPECT_EQ (CPUType::levelFor ({ true, true, false, true }), 2);
    EXPECT_EQ (CPUType::levelFor ({ true, false, false, true }), 1);
    EXPECT_EQ (CPUType::levelFor ({}), 0);
    EXPECT_EQ (CPUType::levelFor ({ true, true, true, true, true }), 5);
    EXPECT_EQ (CPUType::levelFor ({ true, true, false, true, true }), 2);
}

class VectorKernels : public testing::TestWithParam<CPUType::Level>
{
protected:
    // The limit is an upper bound, so a processor with less reports a lower level than the one
    // asked for. Skipping here keeps the test body from running, while TearDown() still runs.
    void SetUp() override
    {
        CPUType::limitTo (GetParam());

        if (CPUType::level() != GetParam())
            GTEST_SKIP() << "This processor cannot run level " << GetParam();
    }

    void TearDown() override { CPUType::limitTo (CPUType::avx512); }

    static constexpr int n = 77; // Whole vectors and a remainder in every build.
    const test::Signal a = test::noise (n, 1), b = test::noise (n, 2);
};

INSTANTIATE_TEST_SUITE_P (AtEveryLevel, VectorKernels,
                          testing::Values (CPUType::sse2, CPUType::sse41, CPUType::avx, CPUType::avx2Fma,
                                           CPUType::avx512));

TEST_P (VectorKernels, MatchScalarArithmeticToTheBit)
{
    // The kernel works in place, its destination being its first source as well; `a` stays
    // untouched for the expected values below.
    auto sum = a;
    weightedSum (sum.data(), sum.data(), 0.3, b.data(), 0.7, n);

    // Split spectra: real parts, then imaginary parts, right after them or as far on as a long partition's, near or
    // far. Sums of more terms than a build takes in one pass, too, and lengths within one stretch of bins and of whole
    // stretches.
    for (const std::size_t bins : { std::size_t { 1 }, std::size_t { 8 }, std::size_t { n } })
        for (const std::size_t imaginaryOffset : { bins, std::size_t { 1100 } })
            for (const auto reach : { CacheReach::near, CacheReach::far })
            {
                const auto im = static_cast<std::ptrdiff_t> (imaginaryOffset);
                const auto length = static_cast<std::ptrdiff_t> (bins);
                // With 8 bins and an offset of 1100, the real parts lie at 0 to 7 and the
                // imaginary ones at 1100 to 1107, with unused zeros between.
                std::vector<double> x (imaginaryOffset + bins), h (imaginaryOffset + bins);
                std::copy (a.begin(), a.begin() + length, x.begin());
                std::copy (b.begin(), b.begin() + length, x.begin() + im);
                std::copy (b.rbegin(), b.rbegin() + length, h.begin());
                std::copy (a.rbegin(), a.rbegin() + length, h.begin() + im);
                const std::vector<double> offsets (a.rbegin(), a.rend());
                // Term t multiplies entry t by entry t + 1, so the longest sum, of 40 terms, needs
                // 41 pointers.
                std::vector<const double*> terms (41);

                // The order x, h, x, x, h, x makes the products run through x h, h x and x x, so
                // that swapped or skipped terms change the sum.
                for (std::size_t t = 0; t < terms.size(); ++t)
                    terms[t] = t % 3 == 1 ? h.data() : x.data();

                // A sum from zeros reads nothing of what its destination held.
                for (const int count : { 0, 2, 40 })
                    for (const bool withOffset : { false, true })
                        for (const bool fromZero : { false, true })
                        {
                            const double start = fromZero ? 0.0 : 1.0;
                            // NaN spreads through any sum that reads it, so a kernel that should
                            // start from zero cannot use the old contents unnoticed. The
                            // accumulating one must add to the 1 it finds.
                            std::vector<double> sums (imaginaryOffset + bins, fromZero ? notANumber : start);
                            const double* const offset = withOffset ? offsets.data() : nullptr;
                            const auto sum =
                                fromZero ? splitComplexMultiplySum<double> : splitComplexMultiplyAccumulate<double>;
                            sum (sums.data(), terms.data(), terms.data() + 1, count, offset, static_cast<int> (bins),
                                 static_cast<int> (imaginaryOffset), reach);

                            for (std::size_t i = 0; i < bins; ++i)
                            {
                                MyComplex<double> expected { start, start };

                                // Terms are added one by one in their order. Floating-point
                                // addition is not associative, so a kernel that grouped them
                                // otherwise could differ in the last bit.
                                for (std::size_t t = 0; t < static_cast<std::size_t> (count); ++t)
                                    expected = expected
                                               + MyComplex<double> { terms[t][i], terms[t][i + imaginaryOffset] }
                                                     * MyComplex<double> { terms[t + 1][i],
                                                                           terms[t + 1][i + imaginaryOffset] };

                                // The offset comes after the last term, again for the rounding,
                                // and the same real value goes to both the real and the imaginary
                                // part.
                                if (withOffset)
                                    expected = expected + MyComplex<double> { offsets[i], offsets[i] };

                                ASSERT_EQ (sums[i], expected.re)
                                    << count << " terms, bin " << i << " of " << bins << ", from zero " << fromZero;
                                ASSERT_EQ (sums[i + imaginaryOffset], expected.im)
                                    << count << " terms, bin " << i << " of " << bins << ", from zero " << fromZero;
                            }
                        }
            }

    std::vector<float> single (n), gains (n), levels (n);
    convertDoubleToFloat (single.data(), a.data(), n);
    dbToGainFloat (gains.data(), single.data(), n);
    // A sample below 0.1, a negative one too, counts as 0.1 and so reads about -20 dB.
    gainToDbFloatFloor (levels.data(), single.data(), n, 0.1f);

    for (std::size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ (sum[i], 0.3 * a[i] + 0.7 * b[i]);
        EXPECT_EQ (gains[i], fastDbToGainFloat (static_cast<float> (a[i])));
        EXPECT_EQ (levels[i], fastGainToDbFloat (std::max (single[i], 0.1f)));
    }

    // A tolerance here, since adding in lanes rounds differently from adding in a row.
    EXPECT_NEAR (sumDouble (a.data(), n), std::accumulate (a.begin(), a.end(), 0.0), 1e-13);
    // Exact, because rounding to float keeps the order of magnitudes: the rounded peak is the peak
    // of the rounded samples.
    EXPECT_EQ (peakAbsFloat (single.data(), n), static_cast<float> (test::peak (a)));
    clearWideRegisters();
}

TEST_P (VectorKernels, ReplaceWhatIsNotFiniteWithZero)
{
    // Seven values against vectors of 2, 4 or 8 lanes: each repeat starts in another lane, so the
    // values to be replaced do not stay in one place of the vector.
    const std::array pattern { 1.0, infinity, notANumber, -2.0, -infinity, 1e300, 0.0 };
    const std::array asDouble { 1.0, 0.0, 0.0, -2.0, 0.0, 1e300, 0.0 };
    // 1e300 is finite as a double but overflows to infinity as a float, so it becomes zero here
    // and not above.
    const std::array asFloat { 1.0f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f, 0.0f };

    std::vector<double> source (n), copied (n), widened (n);
    std::vector<float> narrowed (n), unchecked (n), levels (n);

    for (std::size_t i = 0; i < n; ++i)
        source[i] = pattern[i % pattern.size()];

    copyDoubleFinite (copied.data(), source.data(), n);
    convertDoubleToFloatFinite (narrowed.data(), source.data(), n);
    // This conversion keeps infinities and NaNs, which makes its result the test input of the two
    // calls that follow.
    convertDoubleToFloat (unchecked.data(), source.data(), n);
    convertFloatToDoubleFinite (widened.data(), unchecked.data(), n);
    gainToDbFloatFloor (levels.data(), unchecked.data(), n, 1e-15f);

    for (std::size_t i = 0; i < n; ++i)
    {
        EXPECT_EQ (copied[i], asDouble[i % pattern.size()]);
        EXPECT_EQ (narrowed[i], asFloat[i % pattern.size()]);
        EXPECT_EQ (widened[i], narrowed[i]);
    }

    // Entry 2 is a NaN and entry 6 a zero; both take the floor of 1e-15, which is 20 * -15 = -300
    // dB.
    EXPECT_NEAR (levels[2], -300, 1e-3);
    EXPECT_NEAR (levels[6], -300, 1e-3);
}

TEST_P (VectorKernels, ResampleLikeTheBaseline)
{
    const auto source = channelsOf<float> ({ a });
    const auto resampled = resampleArray (source, 48000, 44100);
    // The first result must be complete before the limit drops, or the baseline would be compared
    // with itself.
    CPUType::limitTo (CPUType::sse2);
    EXPECT_EQ (rowOf (resampled), rowOf (resampleArray (source, 48000, 44100)));
}
} // namespace
