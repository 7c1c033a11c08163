#include "dsp/resampling/LinearSolves.h"

#include "dsp/math/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace dsp1d::ResponseFold
{
std::vector<std::vector<double>> solveToeplitz (const std::vector<double>& t,
                                                const std::vector<std::vector<double>>& ys)
{
    const auto M = ys.empty() ? std::size_t { 0 } : ys.front().size();
    std::vector<std::vector<double>> xs (ys.size(), std::vector<double> (M));
    std::vector<double> f (M), backward (M);

    if (M == 0)
        return xs;

    f[0] = 1.0 / t[0];

    for (std::size_t j = 0; j < ys.size(); ++j)
        xs[j][0] = ys[j][0] / t[0];

    if (M > 1)
        backward[1] = f[0];

    // t reversed, so that the sums over t (n - k) run forwards.
    const std::vector<double> reversed (t.rbegin() + static_cast<std::ptrdiff_t> (t.size() - M), t.rend());

    // The recursion runs as wide as the processor allows: each sum and update is the same sequence of roundings in
    // every build, as none fuses or reorders them. Four solutions at a time take their updates side by side, and each
    // sums its miss on the next order's row as it is updated, as dot() would sum it after.
    std::vector<double> rowSums (ys.size());

    for (std::size_t j = 0; j < ys.size(); ++j)
        rowSums[j] = M > 1 ? dot (xs[j].data(), reversed.data() + (M - 2), 1) : 0.0;

    dispatch (
        [M, solutions = &xs, targets = &ys, forwardOf = f.data(), backwardOf = backward.data(), t = reversed.data(),
         rowSumsOf = rowSums.data()]
        {
            for (std::size_t n = 1; n < M; ++n)
            {
                // How far the forward vector and the solution of order n miss on the new row.
                const double* row = t + (M - 1 - n);
                const double ef = dot (forwardOf, row, n);

                // T is symmetric, so the backward vector is the forward one reversed, with the same miss. `backwardOf`
                // holds it one sample later, as the next order needs it, so that every loop runs forwards.
                const double scale = 1.0 / (1.0 - ef * ef);
                forwardOf[n] = 0;

                for (std::size_t k = 0; k <= n; ++k)
                {
                    const double forward = forwardOf[k];
                    forwardOf[k] = scale * (forward - ef * backwardOf[k]);
                    backwardOf[k] = scale * (backwardOf[k] - ef * forward);
                }

                // `rowSumsOf` holds each solution's sum over this order's row, taken as it was last updated.
                const double* next = n + 1 < M ? t + (M - 2 - n) : nullptr;
                std::size_t j = 0;

                for (; j + 4 <= solutions->size() && next != nullptr; j += 4)
                {
                    const std::array<double*, 4> x { (*solutions)[j].data(), (*solutions)[j + 1].data(),
                                                     (*solutions)[j + 2].data(), (*solutions)[j + 3].data() };
                    std::array<double, 4> miss;

                    for (std::size_t s = 0; s < 4; ++s)
                        miss[s] = (*targets)[j + s][n] - rowSumsOf[j + s];

                    std::array<Lanes, 4> sums {};
                    std::size_t k = 0;

                    for (; k + 4 <= n + 1; k += 4)
                    {
                        Lanes back, along, lanes;
                        std::memcpy (&back, backwardOf + k, sizeof (back));
                        std::memcpy (&along, next + k, sizeof (along));

                        for (std::size_t s = 0; s < 4; ++s)
                        {
                            std::memcpy (&lanes, x[s] + k, sizeof (lanes));
                            lanes += miss[s] * back;
                            std::memcpy (x[s] + k, &lanes, sizeof (lanes));
                            sums[s] += lanes * along;
                        }
                    }

                    for (std::size_t s = 0; s < 4; ++s)
                    {
                        double sum = (sums[s][0] + sums[s][1]) + (sums[s][2] + sums[s][3]);

                        for (auto i = k; i <= n; ++i)
                        {
                            x[s][i] += miss[s] * backwardOf[i];
                            sum += x[s][i] * next[i];
                        }

                        rowSumsOf[j + s] = sum;
                    }
                }

                for (; j < solutions->size(); ++j)
                {
                    double* x = (*solutions)[j].data();
                    const double miss = (*targets)[j][n] - rowSumsOf[j];

                    for (std::size_t k = 0; k <= n; ++k)
                        x[k] += miss * backwardOf[k];

                    if (next != nullptr)
                        rowSumsOf[j] = dot (x, next, n + 1);
                }

                if (n + 1 < M)
                {
                    std::copy_backward (backwardOf, backwardOf + n + 1, backwardOf + n + 2);
                    backwardOf[0] = 0;
                }
            }
        });

    return xs;
}

std::vector<double> solveToeplitz (const std::vector<double>& t, const std::vector<double>& y)
{
    return std::move (solveToeplitz (t, std::vector<std::vector<double>> { y }).front());
}

std::vector<double> nearestStep (const std::vector<double>& slopes, std::size_t n, const std::vector<std::size_t>& rows,
                                 const std::vector<std::size_t>& columns, const std::vector<double>& bandDb,
                                 double boundDb)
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

    for (std::size_t c = 0; c < m; ++c)
    {
        std::size_t pivot = c;

        for (std::size_t r = c + 1; r < m; ++r)
            pivot = std::abs (a[r * (m + 1) + c]) > std::abs (a[pivot * (m + 1) + c]) ? r : pivot;

        for (std::size_t k = 0; k <= m; ++k)
            std::swap (a[c * (m + 1) + k], a[pivot * (m + 1) + k]);

        const double diagonal = a[c * (m + 1) + c];

        if (!(std::abs (diagonal) > 1.0e-30 * largest) || !std::isfinite (diagonal))
            return {};

        for (std::size_t r = c + 1; r < m; ++r)
        {
            const double factor = a[r * (m + 1) + c] / diagonal;

            for (std::size_t k = c; k <= m; ++k)
                a[r * (m + 1) + k] -= factor * a[c * (m + 1) + k];
        }
    }

    std::vector<double> delta (m);

    for (std::size_t r = m; r-- > 0;)
    {
        delta[r] = a[r * (m + 1) + m];

        for (std::size_t c = r + 1; c < m; ++c)
            delta[r] -= a[r * (m + 1) + c] * delta[c];

        delta[r] /= a[r * (m + 1) + r];
    }

    return std::all_of (delta.begin(), delta.end(), [] (double x) { return std::isfinite (x); })
               ? delta
               : std::vector<double>();
}
} // namespace dsp1d::ResponseFold
