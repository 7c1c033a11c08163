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
[[MVL_AVX512]] void splitComplexMultiplyAccumulate (double* dst, const double* const* a, const double* const* b,
                                                    int terms, const double* offset, int n,
                                                    int imaginaryOffset) noexcept
{
    constexpr int binsPerVector = 8;
    const int s = imaginaryOffset;

    for (int i = 0; i < n; i += binsPerVector)
    {
        const auto mask = static_cast<__mmask8> ((1u << std::min (binsPerVector, n - i)) - 1);
        __m512d re = _mm512_maskz_loadu_pd (mask, dst + i), im = _mm512_maskz_loadu_pd (mask, dst + i + s);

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
}

[[MVL_AVX512]] void sumNoise (double* dst, const NoiseSum& noise, int first, int n) noexcept
{
    // Four vectors at a time, so that the four sums in flight hide the latency of each other's additions.
    constexpr int binsPerVector = 8, vectors = 4, binsPerRound = vectors * binsPerVector;
    const __m512d level = _mm512_set1_pd (noise.level), one = _mm512_set1_pd (1.0);
    const __m512d fixedLevel = _mm512_set1_pd (noise.fixedLevel);
    const __m512d constant = _mm512_set1_pd (noise.generations * noise.level);

    for (int i = 0; i < n; i += binsPerRound)
    {
        __mmask8 masks[vectors];
        __m512i seeds[vectors];
        __m512d sums[vectors];

        for (int v = 0; v < vectors; ++v)
        {
            const int at = i + v * binsPerVector;
            masks[v] = static_cast<__mmask8> ((1u << std::clamp (n - at, 0, binsPerVector)) - 1);
            seeds[v] = _mm512_maskz_loadu_epi64 (masks[v], noise.powers + first + at);
            sums[v] = _mm512_setzero_pd();
        }

        // Each seed is one product away from its bin's first, so the products do not wait on each other. The sum of the
        // conversions is scaled once: a power of two rounds as the scaled terms would.
        std::uint64_t factor = noise.start;

        for (int g = 0; g < noise.generations; ++g, factor *= noise.step)
        {
            const __m512i generation = _mm512_set1_epi64 (static_cast<long long> (factor));

            for (int v = 0; v < vectors; ++v)
                sums[v] = _mm512_add_pd (sums[v], _mm512_cvtepi64_pd (_mm512_mullo_epi64 (seeds[v], generation)));
        }

        for (int v = 0; v < vectors; ++v)
        {
            const int at = i + v * binsPerVector;

            if (masks[v] == 0)
                break;

            const __m512d r = _mm512_mul_pd (sums[v], _mm512_set1_pd (0x1p-63));
            const __m512d up = _mm512_add_pd (_mm512_maskz_loadu_pd (masks[v], noise.rising + first + at), one);
            const __m512d down = _mm512_maskz_loadu_pd (masks[v], noise.falling + first + at);
            const __m512d random = _mm512_add_pd (_mm512_mul_pd (_mm512_mul_pd (r, level), up), constant);
            _mm512_mask_storeu_pd (dst + at, masks[v], _mm512_add_pd (random, _mm512_mul_pd (fixedLevel, down)));
        }
    }
}
} // namespace platform::avx512
