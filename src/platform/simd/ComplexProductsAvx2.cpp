/*
 * Adds up products of split complex numbers, eight bins at a time in four registers, two for the
 * real sums and two for the imaginary. The bins left over go one at a time through plain
 * arithmetic in the same order, so a bin's place in the array does not change how its sum is
 * formed. Each bin goes through all its terms, then the offset, and only then back to memory.
 */
#include "platform/simd/ComplexProductsAvx2.h"

#include <immintrin.h>

#include <initializer_list>

// Names AVX2 alone and not FMA, so this attribute gives the compiler no fused instructions to
// merge a product and a sum into.
#define MVL_AVX2 gnu::target ("avx2")

namespace platform::avx2
{
namespace
{
/** The sums of one bin, a term at a time: the tail below a whole vector. */
inline void accumulateBin (double* dst, const double* const* a, const double* const* b, int terms, const double* offset,
                           int i, int s, bool fromZero) noexcept
{
    // With `fromZero` the old contents are never read, so `dst` may be uninitialised.
    double re = fromZero ? 0.0 : dst[i], im = fromZero ? 0.0 : dst[i + s];

    for (int t = 0; t < terms; ++t)
    {
        const double xr = a[t][i], xi = a[t][i + s], hr = b[t][i], hi = b[t][i + s];
        // For example, (1 + 2i)(3 + 4i) adds 3 - 8 = -5 here and 4 + 6 = 10 to `im`.
        re = re + (xr * hr - xi * hi);
        im = im + (xr * hi + xi * hr);
    }

    if (offset != nullptr)
    {
        re = re + offset[i];
        im = im + offset[i];
    }

    dst[i] = re;
    dst[i + s] = im;
}

// Carries the target itself, as the intrinsics can only be inlined into a function that has AVX2
// enabled.
[[MVL_AVX2]] inline void accumulate (__m256d& re, __m256d& im, __m256d xr, __m256d xi, __m256d hr, __m256d hi) noexcept
{
    re = _mm256_add_pd (re, _mm256_sub_pd (_mm256_mul_pd (xr, hr), _mm256_mul_pd (xi, hi)));
    im = _mm256_add_pd (im, _mm256_add_pd (_mm256_mul_pd (xr, hi), _mm256_mul_pd (xi, hr)));
}
} // namespace

[[MVL_AVX2]] void splitComplexMultiplyAccumulate (double* dst, const double* const* a, const double* const* b,
                                                  int terms, const double* offset, int n, int imaginaryOffset,
                                                  bool fromZero) noexcept
{
    constexpr int lane = 4, stretch = 2 * lane;

    // Eight cache lines of each part ahead: from the outer caches a line takes about as long as eight stretches' work
    // over a few terms. The first lines are asked for at once, all the terms' together.
    constexpr int ahead = 8 * stretch;
    // Must be at least `n`, or the imaginary parts would overlap the real ones.
    const int s = imaginaryOffset;

    // The main loop first asks for bin 64, so this covers bins 0 to 63, which it would never ask
    // for.
    for (int t = 0; t < terms; ++t)
        for (int k = 0; k < ahead; k += stretch)
            for (const double* part : { a[t] + k, a[t] + s + k, b[t] + k, b[t] + s + k })
                _mm_prefetch (reinterpret_cast<const char*> (part), _MM_HINT_T0);

    int i = 0;

    // With n = 21 this handles bins 0 to 15 and leaves 16 to 20 to the tail; below 8 bins the tail
    // does everything.
    for (; i + stretch <= n; i += stretch)
    {
        // Zeros in registers spare the pass that would clear `dst` first, with the same sums.
        const __m256d zeros = _mm256_setzero_pd();
        __m256d re0 = fromZero ? zeros : _mm256_loadu_pd (dst + i);
        __m256d re1 = fromZero ? zeros : _mm256_loadu_pd (dst + i + lane);
        __m256d im0 = fromZero ? zeros : _mm256_loadu_pd (dst + i + s);
        __m256d im1 = fromZero ? zeros : _mm256_loadu_pd (dst + i + s + lane);

        for (int t = 0; t < terms; ++t)
        {
            const double* const x = a[t] + i;
            const double* const h = b[t] + i;
            _mm_prefetch (reinterpret_cast<const char*> (x + ahead), _MM_HINT_T0);
            _mm_prefetch (reinterpret_cast<const char*> (x + s + ahead), _MM_HINT_T0);
            _mm_prefetch (reinterpret_cast<const char*> (h + ahead), _MM_HINT_T0);
            _mm_prefetch (reinterpret_cast<const char*> (h + s + ahead), _MM_HINT_T0);
            accumulate (re0, im0, _mm256_loadu_pd (x), _mm256_loadu_pd (x + s), _mm256_loadu_pd (h),
                        _mm256_loadu_pd (h + s));
            accumulate (re1, im1, _mm256_loadu_pd (x + lane), _mm256_loadu_pd (x + s + lane),
                        _mm256_loadu_pd (h + lane), _mm256_loadu_pd (h + s + lane));
        }

        if (offset != nullptr)
        {
            // One load serves both parts, since the same real value is added to each.
            const __m256d o0 = _mm256_loadu_pd (offset + i), o1 = _mm256_loadu_pd (offset + i + lane);
            re0 = _mm256_add_pd (re0, o0);
            re1 = _mm256_add_pd (re1, o1);
            im0 = _mm256_add_pd (im0, o0);
            im1 = _mm256_add_pd (im1, o1);
        }

        _mm256_storeu_pd (dst + i, re0);
        _mm256_storeu_pd (dst + i + lane, re1);
        _mm256_storeu_pd (dst + i + s, im0);
        _mm256_storeu_pd (dst + i + s + lane, im1);
    }

    for (; i < n; ++i)
        accumulateBin (dst, a, b, terms, offset, i, s, fromZero);
}
} // namespace platform::avx2
