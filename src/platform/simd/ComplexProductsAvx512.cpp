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

/** Four doubles, each twice: the offsets of four pairs. */
[[MVL_AVX512]] inline __m512d twiceEach (const double* offset, int pairs) noexcept
{
    const __m512i duplicated = _mm512_set_epi64 (3, 3, 2, 2, 1, 1, 0, 0);
    const auto half = _mm256_maskz_loadu_pd (static_cast<__mmask8> ((1u << pairs) - 1), offset);
    return _mm512_permutexvar_pd (duplicated, _mm512_castpd256_pd512 (half));
}

} // namespace

[[MVL_AVX512]] void complexMultiplyAccumulate (double* dst, const double* a, const double* b, int n) noexcept
{
    const double* const x[] { a };
    const double* const h[] { b };
    complexMultiplyAccumulateTerms (dst, x, h, 1, nullptr, n);
}

[[MVL_AVX512]] void complexMultiplyAccumulateTerms (double* dst, const double* const* a, const double* const* b,
                                                    int terms, const double* offset, int n) noexcept
{
    for (int i = 0; i < n; i += pairsPerVector)
    {
        const int pairs = std::min (pairsPerVector, n - i);
        const auto mask = maskOfPairs (pairs);
        const auto at = 2 * i;
        __m512d sum = _mm512_maskz_loadu_pd (mask, dst + at);

        for (int t = 0; t < terms; ++t)
            sum = _mm512_add_pd (
                sum, product (_mm512_maskz_loadu_pd (mask, a[t] + at), _mm512_maskz_loadu_pd (mask, b[t] + at)));

        if (offset != nullptr)
            sum = _mm512_add_pd (sum, twiceEach (offset + i, pairs));

        _mm512_mask_storeu_pd (dst + at, mask, sum);
    }
}

[[MVL_AVX512]] void sumNoise (double* dst, const NoiseSum& noise, int first, int n) noexcept
{
    constexpr int binsPerVector = 8;
    const __m512i step = _mm512_set1_epi64 (static_cast<long long> (noise.step));
    const __m512d level = _mm512_set1_pd (noise.level), one = _mm512_set1_pd (1.0);
    const __m512d fixedLevel = _mm512_set1_pd (noise.fixedLevel);
    const __m512d constant = _mm512_set1_pd (noise.generations * noise.level);

    for (int i = 0; i < n; i += binsPerVector)
    {
        const auto mask = static_cast<__mmask8> ((1u << std::min (binsPerVector, n - i)) - 1);
        const int bin = first + i;
        __m512i seeds = _mm512_mullo_epi64 (_mm512_set1_epi64 (static_cast<long long> (noise.start)),
                                            _mm512_maskz_loadu_epi64 (mask, noise.powers + bin));
        __m512d r = _mm512_setzero_pd();

        // Each conversion rounds once, and the scale is a power of two.
        for (int g = 0; g < noise.generations; ++g)
        {
            r = _mm512_add_pd (r, _mm512_mul_pd (_mm512_cvtepi64_pd (seeds), _mm512_set1_pd (0x1p-63)));
            seeds = _mm512_mullo_epi64 (seeds, step);
        }

        const __m512d up = _mm512_add_pd (_mm512_maskz_loadu_pd (mask, noise.rising + bin), one);
        const __m512d down = _mm512_maskz_loadu_pd (mask, noise.falling + bin);
        const __m512d random = _mm512_add_pd (_mm512_mul_pd (_mm512_mul_pd (r, level), up), constant);
        _mm512_mask_storeu_pd (dst + i, mask, _mm512_add_pd (random, _mm512_mul_pd (fixedLevel, down)));
    }
}
} // namespace platform::avx512
