#pragma once

#include <cstdint>

/** Sums of complex products in 512-bit registers, for arrays of double.

    The compiler turns such loops into fused multiply-adds whenever the target has them, whatever it was told, so these
    are written out. They round as the plain formulas do: re = a.re b.re - a.im b.im, im = a.re b.im + a.im b.re, each
    product and sum rounded alone. Only for a processor with AVX-512 F, DQ, BW and VL. Any thread; `n` counts bins.
*/
namespace platform::avx512
{
/** The most terms that splitComplexMultiplyAccumulate() takes in one call. */
inline constexpr int maxTerms = 16;

/** Where the sums start: from what `dst` holds, or from zeros, whatever it holds. */
enum class Sums
{
    fromDst,
    fromZero
};

/** Sums of products of complex numbers kept split: the real parts of `n` bins, and `imaginaryOffset` doubles further on
    their imaginary parts. dst = ((dst + a[0] * b[0]) + a[1] * b[1] ...) + (offset, offset), for at most maxTerms
    terms, with dst read as zeros `fromZero`; without `offset` the last sum is left out.
*/
void splitComplexMultiplyAccumulate (double* dst, const double* const* a, const double* const* b, int terms,
                                     const double* offset, int n, int imaginaryOffset,
                                     Sums sums = Sums::fromDst) noexcept;

/** The sum over `generations` of a noise whose bin i is, in generation g,
    (r * level * (rising[i] + 1) + level) + level * sign * (-1)^g * falling[i], where r is the 64-bit product
    start * step^g * powers[i] read as a signed fraction of 2^63. The sum is taken as
    (R * level * (rising[i] + 1) + generations * level) + fixedLevel * falling[i], with R the sum of the r in order and
    fixedLevel the level times the sum of the signs.
*/
struct NoiseSum
{
    std::uint64_t start, step;
    const std::uint64_t* powers;
    const double *rising, *falling;
    double level, fixedLevel;
    int generations;
};

/** dst[i] = the noise sum of bin first + i, for `n` bins. */
void sumNoise (double* dst, const NoiseSum& noise, int first, int n) noexcept;
} // namespace platform::avx512
