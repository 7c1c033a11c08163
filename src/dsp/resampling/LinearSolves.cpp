#include "dsp/resampling/LinearSolves.h"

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

    for (std::size_t n = 1; n < M; ++n)
    {
        // How far the forward vector and the solution of order n miss on the new row.
        const double* row = reversed.data() + (M - 1 - n);
        const double ef = dot (f.data(), row, n);

        // T is symmetric, so the backward vector is the forward one reversed, with the same miss. `backward` holds it
        // one sample later, as the next order needs it, so that every loop runs forwards.
        const double scale = 1.0 / (1.0 - ef * ef);
        f[n] = 0;

        for (std::size_t k = 0; k <= n; ++k)
        {
            const double forward = f[k];
            f[k] = scale * (forward - ef * backward[k]);
            backward[k] = scale * (backward[k] - ef * forward);
        }

        for (std::size_t j = 0; j < ys.size(); ++j)
        {
            auto& x = xs[j];
            const double miss = ys[j][n] - dot (x.data(), row, n);

            for (std::size_t k = 0; k <= n; ++k)
                x[k] += miss * backward[k];
        }

        if (n + 1 < M)
        {
            std::copy_backward (backward.begin(), backward.begin() + static_cast<std::ptrdiff_t> (n + 1),
                                backward.begin() + static_cast<std::ptrdiff_t> (n + 2));
            backward[0] = 0;
        }
    }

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
