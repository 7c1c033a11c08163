#pragma once

#include <array>
#include <cstddef>
#include <vector>

/** The linear algebra of a response's fold: the dot product that its sums are made of, Levinson's recursion for the
    Toeplitz normal equations of every least-squares fit over a band, and the step of Newton's method on the weights
    of the top bands. Plain functions; each allocates its result. */
namespace dsp1d::ResponseFold
{
/** The sum of a[i] b[i] over [0, n), in four sums side by side, so that they need not wait for each other. */
inline double dot (const double* a, const double* b, std::size_t n)
{
    constexpr std::size_t lanes = 4;
    std::array<double, lanes> sums {};
    std::size_t i = 0;

    for (; i + lanes <= n; i += lanes)
        for (std::size_t j = 0; j < lanes; ++j)
            sums[j] += a[i + j] * b[i + j];

    double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);

    for (; i < n; ++i)
        sum += a[i] * b[i];

    return sum;
}

/** The solutions x of T x = y, for every y of `ys`, for the symmetric positive definite Toeplitz matrix
    T (m, k) = t (|m - k|), by Levinson's recursion, which they share. Only t (0 .. M - 1) is read, M being the size of
    each y.
*/
std::vector<std::vector<double>> solveToeplitz (const std::vector<double>& t,
                                                const std::vector<std::vector<double>>& ys);

/** The solution x of T x = y for one y. */
std::vector<double> solveToeplitz (const std::vector<double>& t, const std::vector<double>& y);

/** The step of the weights `columns` that brings the bands `rows` nearest to `boundDb`, in the least-squares sense,
   where `slopes` (of `n` by `n`) is how each band's miss in dB moves with each weight and `bandDb` how each band
   misses: by Gauss's elimination with partial pivoting, of the slopes themselves where they are square and of their
   normal equations where not. None where they are singular.
*/
std::vector<double> nearestStep (const std::vector<double>& slopes, std::size_t n, const std::vector<std::size_t>& rows,
                                 const std::vector<std::size_t>& columns, const std::vector<double>& bandDb,
                                 double boundDb);
} // namespace dsp1d::ResponseFold
