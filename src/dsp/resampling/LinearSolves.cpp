#include "dsp/resampling/LinearSolves.h"

#include "dsp/math/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace dsp1d::ResponseFold
{
namespace
{
/** Where the backward vector of order n begins in a factor's list of them. */
constexpr std::size_t backwardAt (std::size_t n) noexcept
{
    return (n - 1) * (n + 2) / 2;
}

/** The solutions x [0 .. G) of T x = y [0 .. G), T of order M whose first lag is `first`, from its lags reversed `t`
    and the backward vectors `kept` of every order. Each sums its miss on the next order's row as it is updated, side
    by side with the others, with the roundings that dot() would give it after: no build fuses or reorders them. */
template <std::size_t G>
inline void solveAlong (std::size_t M, double first, const double* t, const double* kept,
                        const std::array<double*, 4>& x, const std::array<const double*, 4>& y)
{
    std::array<double, G> rowSums;

    for (std::size_t s = 0; s < G; ++s)
    {
        x[s][0] = y[s][0] / first;
        rowSums[s] = M > 1 ? dot (x[s], t + (M - 2), 1) : 0.0;
    }

    for (std::size_t n = 1; n < M; ++n)
    {
        const double* backward = kept + backwardAt (n);
        std::array<double, G> miss;

        for (std::size_t s = 0; s < G; ++s)
            miss[s] = y[s][n] - rowSums[s];

        if (n + 1 == M)
        {
            for (std::size_t s = 0; s < G; ++s)
                for (std::size_t k = 0; k <= n; ++k)
                    x[s][k] += miss[s] * backward[k];

            break;
        }

        const double* next = t + (M - 2 - n);
        std::array<Lanes, G> sums {};
        std::size_t k = 0;

        for (; k + 4 <= n + 1; k += 4)
        {
            Lanes back, along;
            std::memcpy (&back, backward + k, sizeof (back));
            std::memcpy (&along, next + k, sizeof (along));

            // Unrolled, so that each solution's sums stay in registers.
#pragma GCC unroll 4
            for (std::size_t s = 0; s < G; ++s)
            {
                Lanes lanes;
                std::memcpy (&lanes, x[s] + k, sizeof (lanes));
                lanes += miss[s] * back;
                std::memcpy (x[s] + k, &lanes, sizeof (lanes));
                sums[s] += lanes * along;
            }
        }

        for (std::size_t s = 0; s < G; ++s)
        {
            double sum = (sums[s][0] + sums[s][1]) + (sums[s][2] + sums[s][3]);

            for (auto i = k; i <= n; ++i)
            {
                x[s][i] += miss[s] * backward[i];
                sum += x[s][i] * next[i];
            }

            rowSums[s] = sum;
        }
    }
}
} // namespace

ToeplitzFactor::ToeplitzFactor (const std::vector<double>& t, std::size_t M)
    : M (M),
      first (M > 0 ? t[0] : 0.0),
      reversed (t.rbegin() + static_cast<std::ptrdiff_t> (t.size() - M), t.rend()),
      backwards (M > 1 ? backwardAt (M) : 0)
{
    if (M < 2)
        return;

    std::vector<double> f (M);
    f[0] = 1.0 / first;

    dispatch (
        [M, forwardOf = f.data(), t = reversed.data(), kept = backwards.data()]
        {
            const double zeroth = forwardOf[0]; // the backward vector of order 0

            for (std::size_t n = 1; n < M; ++n)
            {
                // How far the forward vector of order n misses on the new row.
                const double ef = dot (forwardOf, t + (M - 1 - n), n);

                // T is symmetric, so the backward vector is the forward one reversed, with the same miss; that of
                // order n starts one sample after the one before it, so that every loop runs forwards.
                const double scale = 1.0 / (1.0 - ef * ef);
                const double* before = n > 1 ? kept + backwardAt (n - 1) : &zeroth;
                double* backward = kept + backwardAt (n);
                forwardOf[n] = 0;

                // The shifted backward vector starts with a zero, which is still taken away, so that a signed zero or
                // a miss that is not finite comes out as in every other sample.
                const double forward = forwardOf[0];
                forwardOf[0] = scale * (forward - ef * 0.0);
                backward[0] = scale * (0.0 - ef * forward);

                for (std::size_t k = 1; k <= n; ++k)
                {
                    const double forwardK = forwardOf[k];
                    forwardOf[k] = scale * (forwardK - ef * before[k - 1]);
                    backward[k] = scale * (before[k - 1] - ef * forwardK);
                }
            }
        });
}

std::vector<std::vector<double>> ToeplitzFactor::solve (const std::vector<std::vector<double>>& ys) const
{
    std::vector<std::vector<double>> xs (ys.size(), std::vector<double> (M));

    if (M == 0)
        return xs;

    // Up to four solutions at a time run through every order, so that they stay in the nearest cache while the
    // backward vectors stream past.
    dispatch (
        [M = M, first = first, solutions = &xs, targets = &ys, t = reversed.data(), kept = backwards.data()]
        {
            for (std::size_t j = 0; j < solutions->size(); j += 4)
            {
                std::array<double*, 4> x {};
                std::array<const double*, 4> y {};

                for (std::size_t s = 0; s < 4 && j + s < solutions->size(); ++s)
                {
                    x[s] = (*solutions)[j + s].data();
                    y[s] = (*targets)[j + s].data();
                }

                switch (std::min<std::size_t> (4, solutions->size() - j))
                {
                    case 1: solveAlong<1> (M, first, t, kept, x, y); break;
                    case 2: solveAlong<2> (M, first, t, kept, x, y); break;
                    case 3: solveAlong<3> (M, first, t, kept, x, y); break;
                    default: solveAlong<4> (M, first, t, kept, x, y); break;
                }
            }
        });

    return xs;
}

std::vector<double> ToeplitzFactor::solve (const std::vector<double>& y) const
{
    return std::move (solve (std::vector<std::vector<double>> { y }).front());
}

std::vector<std::vector<double>> solveToeplitz (const std::vector<double>& t,
                                                const std::vector<std::vector<double>>& ys)
{
    return ToeplitzFactor (t, ys.empty() ? std::size_t { 0 } : ys.front().size()).solve (ys);
}

std::vector<double> solveToeplitz (const std::vector<double>& t, const std::vector<double>& y)
{
    return ToeplitzFactor (t, y.size()).solve (y);
}

namespace
{
/** The augmented system [A | b] of nearestStep(), of order m = `columns`.size() and m + 1 columns: the slopes of the
    bands `rows` on the weights `columns` and how far each band lies from `boundDb`, where they are square, else their
    normal equations; and the largest magnitude in A. */
std::pair<std::vector<double>, double> augmentedSystem (const std::vector<double>& slopes, std::size_t n,
                                                        const std::vector<std::size_t>& rows,
                                                        const std::vector<std::size_t>& columns,
                                                        const std::vector<double>& bandDb, double boundDb)
{
    const auto m = columns.size();
    const bool square = rows.size() == m;
    std::vector<double> a (m * (m + 1));
    double largest = 0;

    for (std::size_t r = 0; r < m; ++r)
    {
        for (std::size_t c = 0; c < m; ++c)
            if (square)
                a[r * (m + 1) + c] = slopes[rows[r] * n + columns[c]];
            else
                for (const auto band : rows)
                    a[r * (m + 1) + c] += slopes[band * n + columns[r]] * slopes[band * n + columns[c]];

        if (square)
            a[r * (m + 1) + m] = boundDb - bandDb[rows[r]];
        else
            for (const auto band : rows)
                a[r * (m + 1) + m] += slopes[band * n + columns[r]] * (boundDb - bandDb[band]);

        for (std::size_t c = 0; c < m; ++c)
            largest = std::max (largest, std::abs (a[r * (m + 1) + c]));
    }

    return { std::move (a), largest };
}

/** The augmented system `a` of order `m` brought to upper triangular form, by Gauss's elimination with partial
    pivoting; false where a pivot is no number or no larger than 1e-30 of `largest`. */
bool eliminated (std::vector<double>& a, std::size_t m, double largest)
{
    for (std::size_t c = 0; c < m; ++c)
    {
        std::size_t pivot = c;

        for (std::size_t r = c + 1; r < m; ++r)
            pivot = std::abs (a[r * (m + 1) + c]) > std::abs (a[pivot * (m + 1) + c]) ? r : pivot;

        for (std::size_t k = 0; k <= m; ++k)
            std::swap (a[c * (m + 1) + k], a[pivot * (m + 1) + k]);

        const double diagonal = a[c * (m + 1) + c];

        if (!(std::abs (diagonal) > 1.0e-30 * largest) || !std::isfinite (diagonal))
            return false;

        for (std::size_t r = c + 1; r < m; ++r)
        {
            const double factor = a[r * (m + 1) + c] / diagonal;

            for (std::size_t k = c; k <= m; ++k)
                a[r * (m + 1) + k] -= factor * a[c * (m + 1) + k];
        }
    }

    return true;
}

/** The solution of the upper triangular augmented system `a` of order `m`, by back substitution. */
std::vector<double> backSubstituted (const std::vector<double>& a, std::size_t m)
{
    std::vector<double> delta (m);

    for (std::size_t r = m; r-- > 0;)
    {
        delta[r] = a[r * (m + 1) + m];

        for (std::size_t c = r + 1; c < m; ++c)
            delta[r] -= a[r * (m + 1) + c] * delta[c];

        delta[r] /= a[r * (m + 1) + r];
    }

    return delta;
}
} // namespace

std::vector<double> nearestStep (const std::vector<double>& slopes, std::size_t n, const std::vector<std::size_t>& rows,
                                 const std::vector<std::size_t>& columns, const std::vector<double>& bandDb,
                                 double boundDb)
{
    const auto m = columns.size();
    auto [a, largest] = augmentedSystem (slopes, n, rows, columns, bandDb, boundDb);

    if (!eliminated (a, m, largest))
        return {};

    const auto delta = backSubstituted (a, m);
    return std::all_of (delta.begin(), delta.end(), [] (double x) { return std::isfinite (x); })
               ? delta
               : std::vector<double>();
}
} // namespace dsp1d::ResponseFold
