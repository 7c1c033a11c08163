#pragma once

/** Sums of complex products in 256-bit registers, for arrays of double.

    Written out for the same reason as the 512-bit build: the sums round as the plain formulas do, each product and sum
    rounded alone, and never fused. Only for a processor with AVX2. Any thread; `n` counts bins.
*/
namespace platform::avx2
{
/** Sums of products of complex numbers kept split: the real parts of `n` bins, and `imaginaryOffset` doubles further on
    their imaginary parts. dst = ((dst + a[0] * b[0]) + a[1] * b[1] ...) + (offset, offset), for any number of terms,
    with dst read as zeros, whatever it holds, if `fromZero`; without `offset` the last sum is left out. `dst` overlaps
    none of the terms nor `offset`.

    For spectra that come from the outer caches: the sums of a stretch of bins stay in registers over all the terms,
    so `dst` is read and written once, and the spectra are asked for ahead of use, in runs too short for the processor
    to see.
*/
void splitComplexMultiplyAccumulate (double* dst, const double* const* a, const double* const* b, int terms,
                                     const double* offset, int n, int imaginaryOffset, bool fromZero = false) noexcept;
} // namespace platform::avx2
