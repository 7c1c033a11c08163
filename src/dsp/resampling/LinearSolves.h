#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

/** The linear algebra of a response's fold: the dot product that its sums are made of, Levinson's recursion for the
    Toeplitz normal equations of every least-squares fit over a band, and the step of Newton's method on the weights
    of the top bands. Plain functions and one kept factor; each allocates its result. */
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

/** Four doubles side by side, as dot() sums them: one register where the processor has one that wide, two or four
    where not, each lane rounding as it would alone. */
using Lanes = double __attribute__ ((vector_size (4 * sizeof (double))));

/** dot (of[s], with, n) for each s, summed side by side, each with the same roundings as dot() gives it. */
inline std::array<double, 4> fourDots (const std::array<const double*, 4>& of, const double* with, std::size_t n)
{
    std::array<Lanes, 4> sums {};
    std::size_t i = 0;

    for (; i + 4 <= n; i += 4)
    {
        Lanes along, lanes;
        std::memcpy (&along, with + i, sizeof (along));

        // Unrolled, so that the sums stay in registers.
#pragma GCC unroll 4
        for (std::size_t s = 0; s < 4; ++s)
        {
            std::memcpy (&lanes, of[s] + i, sizeof (lanes));
            sums[s] += lanes * along;
        }
    }

    std::array<double, 4> dots;

    for (std::size_t s = 0; s < 4; ++s)
    {
        dots[s] = (sums[s][0] + sums[s][1]) + (sums[s][2] + sums[s][3]);

        for (auto k = i; k < n; ++k)
            dots[s] += of[s][k] * with[k];
    }

    return dots;
}

/** Levinson's recursion for the symmetric positive definite Toeplitz matrix T (m, k) = t (|m - k|) of order M, kept:
    the backward vector of every order (about M^2 / 2 doubles), which each right-hand side's solution is made of, so
    that the solutions after it cost only their own updates. Each solution has the same bits whether it is found alone
    or with others, at every CPU level.
*/
class ToeplitzFactor
{
public:
    /** Runs the recursion on t (0 .. M - 1). */
    ToeplitzFactor (const std::vector<double>& t, std::size_t M);

    /** The solutions x of T x = y, for every y of `ys`, each of size M. */
    std::vector<std::vector<double>> solve (const std::vector<std::vector<double>>& ys) const;

    /** The solution x of T x = y for one y. */
    std::vector<double> solve (const std::vector<double>& y) const;

private:
    std::size_t M;
    double first;                  // t (0)
    std::vector<double> reversed;  // t (M - 1) .. t (0), so that the sums over t (n - k) run forwards
    std::vector<double> backwards; // the backward vector of each order n from 1 on, n + 1 long, one after another
};

/** The solutions x of T x = y, for every y of `ys`, for the symmetric positive definite Toeplitz matrix
    T (m, k) = t (|m - k|), by Levinson's recursion, which they share. Only t (0 .. M - 1) is read, M being the size of
    each y. It holds a ToeplitzFactor while it runs, about M^2 / 2 doubles.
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
