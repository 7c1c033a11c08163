#include "platform/simd/ComplexProductsAvx512.h"

#include <immintrin.h>

#include <algorithm>

// The compiler's own headers leave the unused part of some results undefined on purpose, and then warn about it.
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define MVL_AVX512 gnu::target ("avx512f,avx512dq,avx512bw,avx512vl")

namespace platform::avx512
{
namespace
{
/** The sums of the bins from `i` on, over one vector: from `dst`, or from zeros. */
template <bool fromZero>
[[MVL_AVX512]] inline void accumulateVector (double* dst, const double* const* a, const double* const* b, int terms,
                                             const double* offset, int i, int s, __mmask8 mask) noexcept
{
    __m512d re = _mm512_setzero_pd(), im = re;

    if constexpr (!fromZero)
    {
        re = _mm512_maskz_loadu_pd (mask, dst + i);
        im = _mm512_maskz_loadu_pd (mask, dst + i + s);
    }

    for (int t = 0; t < terms; ++t)
    {
        const __m512d xr = _mm512_maskz_loadu_pd (mask, a[t] + i), xi = _mm512_maskz_loadu_pd (mask, a[t] + i + s);
        const __m512d hr = _mm512_maskz_loadu_pd (mask, b[t] + i), hi = _mm512_maskz_loadu_pd (mask, b[t] + i + s);
        re = _mm512_add_pd (re, _mm512_sub_pd (_mm512_mul_pd (xr, hr), _mm512_mul_pd (xi, hi)));
        im = _mm512_add_pd (im, _mm512_add_pd (_mm512_mul_pd (xr, hi), _mm512_mul_pd (xi, hr)));
    }

    if (offset != nullptr)
    {
        const __m512d o = _mm512_maskz_loadu_pd (mask, offset + i);
        re = _mm512_add_pd (re, o);
        im = _mm512_add_pd (im, o);
    }

    _mm512_mask_storeu_pd (dst + i, mask, re);
    _mm512_mask_storeu_pd (dst + i + s, mask, im);
}

template <bool fromZero>
[[MVL_AVX512]] void accumulateAll (double* dst, const double* const* a, const double* const* b, int terms,
                                   const double* offset, int n, int s) noexcept
{
    constexpr int binsPerVector = 8;

    for (int i = 0; i < n; i += binsPerVector)
    {
        const auto mask = static_cast<__mmask8> ((1u << std::min (binsPerVector, n - i)) - 1);
        accumulateVector<fromZero> (dst, a, b, terms, offset, i, s, mask);
    }
}
} // namespace

[[MVL_AVX512]] void splitComplexMultiplyAccumulate (double* dst, const double* const* a, const double* const* b,
                                                    int terms, const double* offset, int n, int imaginaryOffset,
                                                    Sums sums) noexcept
{
    if (sums == Sums::fromZero)
        accumulateAll<true> (dst, a, b, terms, offset, n, imaginaryOffset);
    else
        accumulateAll<false> (dst, a, b, terms, offset, n, imaginaryOffset);
}

namespace
{
constexpr int binsPerVector = 8;

[[MVL_AVX512]] inline __mmask8 maskOfBins (int bins) noexcept
{
    return static_cast<__mmask8> ((1u << std::clamp (bins, 0, binsPerVector)) - 1);
}

/** Stores the noise of the bins from `at` on whose conversions of the seeds add up to `conversions`. */
[[MVL_AVX512]] inline void finishNoise (double* dst, const NoiseSum& noise, int first, int at, __mmask8 mask,
                                        __m512d conversions) noexcept
{
    // The sum is scaled once: a power of two rounds as the scaled terms would.
    const __m512d level = _mm512_set1_pd (noise.level);
    const __m512d r = _mm512_mul_pd (conversions, _mm512_set1_pd (0x1p-63));
    const __m512d up = _mm512_add_pd (_mm512_maskz_loadu_pd (mask, noise.rising + first + at), _mm512_set1_pd (1.0));
    const __m512d down = _mm512_maskz_loadu_pd (mask, noise.falling + first + at);
    const __m512d random =
        _mm512_add_pd (_mm512_mul_pd (_mm512_mul_pd (r, level), up), _mm512_set1_pd (noise.generations * noise.level));
    _mm512_mask_storeu_pd (dst + at, mask,
                           _mm512_add_pd (random, _mm512_mul_pd (_mm512_set1_pd (noise.fixedLevel), down)));
}
} // namespace

[[MVL_AVX512]] void sumNoise (double* dst, const NoiseSum& noise, int first, int n) noexcept
{
    // Four vectors at a time, in registers, so that the four sums in flight hide the latency of each other's additions.
    // Each seed is one product away from its bin's first, so the products do not wait on each other either.
    int i = 0;

    for (; i + 4 * binsPerVector <= n; i += 4 * binsPerVector)
    {
        const std::uint64_t* const powers = noise.powers + first + i;
        const __m512i p0 = _mm512_loadu_epi64 (powers), p1 = _mm512_loadu_epi64 (powers + 8);
        const __m512i p2 = _mm512_loadu_epi64 (powers + 16), p3 = _mm512_loadu_epi64 (powers + 24);
        __m512d r0 = _mm512_setzero_pd(), r1 = r0, r2 = r0, r3 = r0;
        std::uint64_t factor = noise.start;

        for (int g = 0; g < noise.generations; ++g, factor *= noise.step)
        {
            const __m512i f = _mm512_set1_epi64 (static_cast<long long> (factor));
            r0 = _mm512_add_pd (r0, _mm512_cvtepi64_pd (_mm512_mullo_epi64 (p0, f)));
            r1 = _mm512_add_pd (r1, _mm512_cvtepi64_pd (_mm512_mullo_epi64 (p1, f)));
            r2 = _mm512_add_pd (r2, _mm512_cvtepi64_pd (_mm512_mullo_epi64 (p2, f)));
            r3 = _mm512_add_pd (r3, _mm512_cvtepi64_pd (_mm512_mullo_epi64 (p3, f)));
        }

        constexpr __mmask8 all = 0xff;
        finishNoise (dst, noise, first, i, all, r0);
        finishNoise (dst, noise, first, i + 8, all, r1);
        finishNoise (dst, noise, first, i + 16, all, r2);
        finishNoise (dst, noise, first, i + 24, all, r3);
    }

    // The rest a vector at a time; often just the bin at the top.
    for (; i < n; i += binsPerVector)
    {
        const __mmask8 mask = maskOfBins (n - i);
        const __m512i p = _mm512_maskz_loadu_epi64 (mask, noise.powers + first + i);
        __m512d r = _mm512_setzero_pd();
        std::uint64_t factor = noise.start;

        for (int g = 0; g < noise.generations; ++g, factor *= noise.step)
            r = _mm512_add_pd (
                r, _mm512_cvtepi64_pd (_mm512_mullo_epi64 (p, _mm512_set1_epi64 (static_cast<long long> (factor)))));

        finishNoise (dst, noise, first, i, mask, r);
    }
}
} // namespace platform::avx512
