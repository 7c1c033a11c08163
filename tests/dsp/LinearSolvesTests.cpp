#include "dsp/math/CPUType.h"
#include "dsp/math/Dispatch.h"
#include "dsp/resampling/HeldCorrection.h"
#include "dsp/resampling/LinearSolves.h"
#include "dsp/resampling/QuadraticProgramme.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

using namespace dsp1d;
using namespace dsp1d::ResponseFold;

namespace
{
constexpr CPUType::Level everyLevel[] { CPUType::sse2, CPUType::sse41, CPUType::avx, CPUType::avxFma,
                                        CPUType::avx2Fma };

std::vector<std::uint64_t> bitsOf (const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits;

    for (const double v : values)
        bits.push_back (std::bit_cast<std::uint64_t> (v));

    return bits;
}

/** Runs `check` at each level this processor has, and comes back to the highest. */
template <typename Check>
void atEveryLevel (Check check)
{
    const auto highest = CPUType::level();

    for (const auto level : everyLevel)
    {
        if (level > highest)
            break;

        CPUType::limitTo (level);
        check (level);
    }

    CPUType::limitTo (CPUType::avx512);
}

TEST (FoldSums, FourAtATimeGiveEachTheBitsOfItsOwnSumAtEveryCPULevel)
{
    // Whole vectors, a remainder of each size and none at all.
    const auto with = test::noise (77, 1);
    const auto a = test::noise (77, 2), b = test::noise (77, 3), c = test::noise (77, 4), d = test::noise (77, 5);
    const std::array<const double*, 4> of { a.data(), b.data(), c.data(), d.data() };
    constexpr std::size_t lengths[] { 0, 1, 2, 3, 4, 5, 7, 8, 9, 77 };
    std::vector<std::array<double, 4>> firstLevels; // each length's sums at the lowest level

    atEveryLevel (
        [&] (CPUType::Level level)
        {
            for (std::size_t l = 0; l < std::size (lengths); ++l)
            {
                const auto n = lengths[l];
                const auto [together, alone] = dispatch (
                    [&of, w = with.data(), n]
                    {
                        std::array<double, 4> each;

                        for (std::size_t s = 0; s < 4; ++s)
                            each[s] = dot (of[s], w, n);

                        return std::pair { fourDots (of, w, n), each };
                    });

                if (firstLevels.size() == l)
                    firstLevels.push_back (alone);

                for (std::size_t s = 0; s < 4; ++s)
                {
                    EXPECT_EQ (std::bit_cast<std::uint64_t> (together[s]), std::bit_cast<std::uint64_t> (alone[s]))
                        << n << " terms, sum " << s << ", level " << level;
                    EXPECT_EQ (std::bit_cast<std::uint64_t> (together[s]),
                               std::bit_cast<std::uint64_t> (firstLevels[l][s]))
                        << n << " terms, sum " << s << ", level " << level << " against the lowest";
                }
            }
        });
}

TEST (ToeplitzSolve, GivesEachRightHandSideOfManyTheBitsItHasAloneAtEveryCPULevel)
{
    // The autocorrelation of a noise, a little heavier on its diagonal: symmetric and positive definite.
    const auto x = test::noise (200, 7);
    std::vector<double> t (40);

    for (std::size_t k = 0; k < t.size(); ++k)
        for (std::size_t i = 0; i + k < x.size(); ++i)
            t[k] += x[i] * x[i + k];

    t[0] *= 1.01;

    // Orders that end on a whole vector and on each remainder, and counts of solutions that fill four lanes and
    // leave some over.
    for (const std::size_t order : { 1, 2, 3, 4, 5, 8, 11, 40 })
    {
        std::vector<std::vector<double>> ys;
        std::vector<std::vector<std::uint64_t>> alone;

        for (unsigned seed = 0; seed < 9; ++seed)
        {
            auto y = test::noise (static_cast<int> (order), 20 + seed);
            CPUType::limitTo (CPUType::sse2);
            alone.push_back (bitsOf (solveToeplitz (t, y)));
            ys.push_back (std::move (y));
        }

        CPUType::limitTo (CPUType::avx512);

        // Each solution is one: T x meets y.
        for (std::size_t j = 0; j < ys.size(); ++j)
        {
            const auto xj = solveToeplitz (t, ys[j]);

            for (std::size_t m = 0; m < order; ++m)
            {
                double sum = 0;

                for (std::size_t k = 0; k < order; ++k)
                    sum += t[m > k ? m - k : k - m] * xj[k];

                ASSERT_NEAR (sum, ys[j][m], 1.0e-9) << "order " << order << ", solution " << j << ", row " << m;
            }
        }

        atEveryLevel (
            [&] (CPUType::Level level)
            {
                for (const std::size_t count : { 1, 2, 3, 4, 5, 7, 9 })
                {
                    const std::vector<std::vector<double>> some (ys.begin(),
                                                                 ys.begin() + static_cast<std::ptrdiff_t> (count));
                    const auto together = solveToeplitz (t, some);

                    for (std::size_t j = 0; j < count; ++j)
                        ASSERT_EQ (bitsOf (together[j]), alone[j])
                            << "order " << order << ", " << count << " solutions, solution " << j << ", level "
                            << level;
                }
            });
    }
}

TEST (HeldCorrection, MeetsItsTargetsAndGivesEachOfManyRightHandSidesTheBitsItHasAlone)
{
    const auto x = test::noise (300, 11);
    constexpr std::size_t M = 23;
    std::vector<double> t (M);

    for (std::size_t k = 0; k < M; ++k)
        for (std::size_t i = 0; i + k < x.size(); ++i)
            t[k] += x[i] * x[i + k];

    const std::vector<std::vector<double>> A { test::noise (static_cast<int> (M), 12),
                                               test::noise (static_cast<int> (M), 13),
                                               test::noise (static_cast<int> (M), 14) };
    const std::vector<double> targets { 0.5, -0.25, 2.0 };
    const HeldCorrection correction (t, A);
    ASSERT_TRUE (correction.isSound());

    std::vector<std::vector<double>> bs;

    for (unsigned seed = 0; seed < 6; ++seed)
        bs.push_back (test::noise (static_cast<int> (M), 30 + seed));

    const auto together = correction.solve (bs, targets);
    ASSERT_EQ (together.size(), bs.size());

    for (std::size_t j = 0; j < bs.size(); ++j)
    {
        EXPECT_EQ (bitsOf (together[j]), bitsOf (correction.solve (bs[j], targets))) << "right-hand side " << j;

        // Each constraint's row meets its target, up to the ridge that keeps the factor sound.
        for (std::size_t i = 0; i < A.size(); ++i)
        {
            double sum = 0;

            for (std::size_t m = 0; m < M; ++m)
                sum += A[i][m] * together[j][m];

            EXPECT_NEAR (sum, targets[i], 1.0e-6) << "right-hand side " << j << ", row " << i;
        }
    }
}
/** A step's programme where a band's reading is held on both sides, each bound asked a margin `e` inside where it
    lies: only the elastic share t = 1 holds both, with x + y = 0, and the least of the rest is x = -y = -1.5e-3 / (wx
    + wy). The elastic share's price `ge` sets how large the rows' multipliers grow; where it is dear against the rest,
    the interior solve's factor fails before it comes near. */
struct HeldBothSides
{
    double e, ge, wx, wy;
    bool solved; // whether the solve must come to the solution
};

TEST (StepProgramme, ReportsOnlyASolutionThatHoldsEveryRowWhereABandIsHeldOnBothSides)
{
    using dsp1d::ResponseFold::QuadraticProgramme;
    constexpr HeldBothSides cases[] { { 1e-6, 0.01, 0.1, 1e-6, true },
                                      { 1e-7, 1, 1, 1e-6, false },
                                      { 1e-7, 100, 1, 1e-6, false },
                                      { 1e-7, 100, 0.1, 1e-9, false },
                                      { 1e-8, 100, 1, 1e-6, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "e " << c.e << ", elastic price " << c.ge << ", curvatures " << c.wx
                                         << " / " << c.wy);
        const std::vector<double> W { c.wx, 0, 0, 0, c.wy, 0, 0, 0, 1e-12 }, g { 1e-3, -0.5e-3, c.ge };
        const QuadraticProgramme qp {
            W, g, { { 1, 1, -c.e }, { -1, -1, -c.e } }, { -c.e, -c.e }, { -1, -1, 0 }, { 1, 1, 1 }
        };
        const auto found = solveInterior (qp);
        EXPECT_TRUE (found.has_value() || !c.solved);

        if (!found)
            continue;

        // Every row within a thousandth of its margin, and so the elastic share whole.
        const auto& p = found->p;

        for (std::size_t i = 0; i < qp.a.size(); ++i)
            EXPECT_LE (qp.a[i][0] * p[0] + qp.a[i][1] * p[1] + qp.a[i][2] * p[2], qp.h[i] + 1e-3 * c.e) << "row " << i;

        EXPECT_NEAR (p[2], 1, 1e-6);
        EXPECT_NEAR (p[0], -1.5e-3 / (c.wx + c.wy), 1e-3 * 1.5e-3 / (c.wx + c.wy));
        EXPECT_NEAR (p[1], -p[0], 1e-3 * c.e);
    }
}
} // namespace
