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
constexpr int pairsPerVector = 4;

/** The doubles of the first `pairs` pairs of a vector. */
[[MVL_AVX512]] inline __mmask8 maskOfPairs (int pairs) noexcept
{
    return static_cast<__mmask8> ((1u << (2 * pairs)) - 1);
}

/** Four complex products. The real parts take the difference and the imaginary parts the sum of the same two
    products, so both are rounded as in the formula.
*/
[[MVL_AVX512]] inline __m512d product (__m512d a, __m512d b) noexcept
{
    constexpr __mmask8 realParts = 0x55;
    const __m512d straight = _mm512_mul_pd (a, _mm512_movedup_pd (b));                                // ar br, ai br
    const __m512d crossed = _mm512_mul_pd (_mm512_permute_pd (a, 0x55), _mm512_permute_pd (b, 0xff)); // ai bi, ar bi
    return _mm512_mask_sub_pd (_mm512_add_pd (straight, crossed), realParts, straight, crossed);
}

/** Up to four pairs from `dst`, as `mask` says. */
template <bool withOffset>
[[MVL_AVX512]] inline void accumulateVector (double* dst, const double* a, const double* b, const double* c,
                                             __mmask8 mask) noexcept
{
    constexpr __mmask8 whole = 0xff;

    if (mask == whole)
    {
        __m512d sum = _mm512_add_pd (_mm512_loadu_pd (dst), product (_mm512_loadu_pd (a), _mm512_loadu_pd (b)));

        if constexpr (withOffset)
            sum = _mm512_add_pd (sum, _mm512_loadu_pd (c));

        return _mm512_storeu_pd (dst, sum);
    }

    __m512d sum = _mm512_add_pd (_mm512_maskz_loadu_pd (mask, dst),
                                 product (_mm512_maskz_loadu_pd (mask, a), _mm512_maskz_loadu_pd (mask, b)));

    if constexpr (withOffset)
        sum = _mm512_add_pd (sum, _mm512_maskz_loadu_pd (mask, c));

    _mm512_mask_storeu_pd (dst, mask, sum);
}

template <bool withOffset>
[[MVL_AVX512]] inline void accumulate (double* dst, const double* a, const double* b, const double* c, int n) noexcept
{
    for (int i = 0; i < n; i += pairsPerVector)
    {
        const auto at = 2 * i;
        accumulateVector<withOffset> (dst + at, a + at, b + at, withOffset ? c + at : nullptr,
                                      maskOfPairs (std::min (pairsPerVector, n - i)));
    }
}

/** The noise of eight bins from `first` on; lanes beyond `mask` are zero. */
[[MVL_AVX512]] inline __m512d noiseAt (const NoiseFormula& noise, int first, __mmask8 mask) noexcept
{
    // The conversion rounds once, and the scale is a power of two.
    const __m512i seeds = _mm512_mullo_epi64 (_mm512_set1_epi64 (static_cast<long long> (noise.start)),
                                              _mm512_maskz_loadu_epi64 (mask, noise.powers + first));
    const __m512d r = _mm512_mul_pd (_mm512_cvtepi64_pd (seeds), _mm512_set1_pd (0x1p-63));

    const __m512d level = _mm512_set1_pd (noise.level);
    const __m512d up = _mm512_add_pd (_mm512_maskz_loadu_pd (mask, noise.rising + first), _mm512_set1_pd (1.0));
    const __m512d down = _mm512_maskz_loadu_pd (mask, noise.falling + first);
    const __m512d random = _mm512_add_pd (_mm512_mul_pd (_mm512_mul_pd (r, level), up), level);
    return _mm512_add_pd (random, _mm512_mul_pd (_mm512_set1_pd (noise.fixedLevel), down));
}

} // namespace

[[MVL_AVX512]] void complexMultiplyAccumulate (double* dst, const double* a, const double* b, int n) noexcept
{
    accumulate<false> (dst, a, b, nullptr, n);
}

[[MVL_AVX512]] void complexMultiplyAccumulate (double* dst, const double* a, const double* b, const double* c,
                                               int n) noexcept
{
    accumulate<true> (dst, a, b, c, n);
}

[[MVL_AVX512]] void complexMultiplyAccumulateMakingNoise (double* dst, const double* a, const double* b,
                                                          const double* present, double* next,
                                                          const NoiseFormula& noise, int n) noexcept
{
    constexpr int binsPerNoiseVector = 2 * pairsPerVector;
    const __m512i lowHalfAsPairs = _mm512_set_epi64 (3, 3, 2, 2, 1, 1, 0, 0);
    const __m512i highHalfAsPairs = _mm512_set_epi64 (7, 7, 6, 6, 5, 5, 4, 4);

    for (int i = 0; i < n; i += binsPerNoiseVector)
    {
        const int bins = std::min (binsPerNoiseVector, n - i);
        const __m512d v = noiseAt (noise, i, static_cast<__mmask8> ((1u << bins) - 1));

        for (int half = 0; half < 2 && half * pairsPerVector < bins; ++half)
        {
            const auto at = 2 * (i + half * pairsPerVector);
            const auto mask = maskOfPairs (std::min (pairsPerVector, bins - half * pairsPerVector));
            const auto pairs = _mm512_permutexvar_pd (half == 0 ? lowHalfAsPairs : highHalfAsPairs, v);
            _mm512_mask_storeu_pd (next + at, mask, pairs);
            accumulateVector<true> (dst + at, a + at, b + at, present + at, mask);
        }
    }
}
} // namespace platform::avx512
