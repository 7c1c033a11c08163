#pragma once

#include <cstdint>

/** Sums of complex products in 512-bit registers, for arrays of interleaved (re, im) pairs of double.

    The compiler turns such loops into fused multiply-adds whenever the target has them, whatever it was told, so these
    are written out. They round as the plain formulas do: re = a.re b.re - a.im b.im, im = a.re b.im + a.im b.re, each
    product and sum rounded alone. Only for a processor with AVX-512 F, DQ, BW and VL. Any thread; `n` counts pairs.
*/
namespace platform::avx512
{
/** dst += a * b. */
void complexMultiplyAccumulate (double* dst, const double* a, const double* b, int n) noexcept;

/** dst = (dst + a * b) + c. */
void complexMultiplyAccumulate (double* dst, const double* a, const double* b, const double* c, int n) noexcept;

/** Noise whose bin i is v = (r * level * (rising[i] + 1) + level) + fixedLevel * falling[i], where r is the 64-bit
    product start * powers[i] read as a signed fraction of 2^63.
*/
struct NoiseFormula
{
    std::uint64_t start;
    const std::uint64_t* powers;
    const double *rising, *falling;
    double level, fixedLevel;
};

/** dst = (dst + a * b) + present, and next = (v, v) of the formula, in one pass. */
void complexMultiplyAccumulateMakingNoise (double* dst, const double* a, const double* b, const double* present,
                                           double* next, const NoiseFormula& noise, int n) noexcept;
} // namespace platform::avx512
