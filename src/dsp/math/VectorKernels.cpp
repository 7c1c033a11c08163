/*
 * Applies arithmetic, conversions and reductions to whole arrays, one index at a time. The
 * elementwise kernels hand a small lambda to vectorLoop(), while the reductions and the portable
 * split-complex loop hand a whole loop to dispatch(). Both forms of the split-complex sum go
 * through multiplyAccumulate(), which picks a routine by element type, CPU level and cache reach.
 * No kernel keeps state between calls, and the templates are defined here, so the instantiations
 * at the end decide which element types can be linked.
 */
#include "dsp/math/VectorKernels.h"

#include "dsp/math/Dispatch.h"
#include "dsp/math/FastMath.h"
#include "platform/simd/ComplexProductsAvx2.h"
#include "platform/simd/ComplexProductsAvx512.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <type_traits>

namespace dsp1d
{
namespace
{
// A single comparison catches both cases: infinity is larger than max(), and a comparison with NaN
// is false, so each falls through to zero. Finite values, denormals included, pass unchanged.
template <typename T>
T finiteOrZero (T x) noexcept
{
    return std::abs (x) <= std::numeric_limits<T>::max() ? x : T {};
}

// The order of the operands matters. With NaN in x the comparison is false and `floor` is
// returned, whereas a NaN in `floor` would be passed on.
template <typename T>
T atLeast (T x, T floor) noexcept
{
    return x > floor ? x : floor;
}

// The lanes are explicit because the compiler may not reorder a sum. Their number is the same in every build, and so is
// the result.
template <typename T, typename Fold>
T reduce (const T* src, int n, Fold fold) noexcept
{
    // `fold` must accept zero as a neutral start, as a sum and a peak of magnitudes do, because
    // the lanes and the rest all begin there. With n = 70, two rounds fill the 32 lanes from 64
    // elements, the last 6 are folded in order into `rest`, and the lanes are then folded onto it
    // one after another.
    return dispatch (
        [=]
        {
            constexpr int laneCount = 32;
            T lanes[laneCount] {};
            int i = 0;

            for (; i + laneCount <= n; i += laneCount)
                for (int lane = 0; lane < laneCount; ++lane)
                    lanes[lane] = fold (lanes[lane], src[i + lane]);

            // The test keeps a negative n away from std::accumulate, whose end would then lie
            // before its start and never be reached. For n <= 0 the result is zero.
            const T rest = i < n ? std::accumulate (src + i, src + n, T {}, fold) : T {};
            return std::accumulate (lanes, lanes + laneCount, rest, fold);
        });
}

// The new magnitude goes first and the running peak second, so a NaN sample leaves the peak as it
// was. Swapping them would let a NaN replace it. Folding the lanes at the end takes their absolute
// values again, which changes nothing as they are not negative.
constexpr auto largerMagnitude = [] (auto peak, auto x) { return atLeast (std::abs (x), peak); };
} // namespace

template <typename T>
void addVectors (T* dst, const T* a, const T* b, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = a[i] + b[i]; });
}

template <typename T>
void subtractVectors (T* dst, const T* a, const T* b, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = a[i] - b[i]; });
}

// With a real Factor on complex elements both parts are scaled by the same b[i]; with a complex
// Factor it is the full complex product. The operators take their arguments by value, so the
// product is complete before dst[i] is written and dst may be a or b.
template <typename T, typename Factor>
void multiplyVectors (T* dst, const T* a, const Factor* b, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = a[i] * b[i]; });
}

template <typename T, typename Factor>
void scaleVector (T* dst, const T* src, Factor x, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = src[i] * x; });
}

// Divides each element instead of multiplying by 1 / x, which would round twice and could change
// the last bit. A zero divisor is not caught and gives infinities or NaNs.
template <typename T>
void divideVector (T* dst, const T* src, RealOf<T> x, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = src[i] / x; });
}

// For complex elements x is complex too, so the real and imaginary parts can be shifted by
// different amounts.
template <typename T>
void offsetVector (T* dst, const T* src, T x, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = src[i] + x; });
}

template <typename T>
void addScaledVector (T* dst, const T* src, RealOf<T> x, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] += src[i] * x; });
}

template <typename T>
void weightedSum (T* dst, const T* a, RealOf<T> wa, const T* b, RealOf<T> wb, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = wa * a[i] + wb * b[i]; });
}

template <typename T>
void blendVectors (T* dst, const T* a, const T* b, const RealOf<T>* w, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = (1 - w[i]) * a[i] + w[i] * b[i]; });
}

namespace
{
// Two separate fills, because imaginaryOffset may be larger than n and the values between the two
// parts are not this loop's to change.
template <typename T>
void clearSplit (T* dst, int n, int imaginaryOffset) noexcept
{
    std::fill_n (dst, std::max (n, 0), T {});
    std::fill_n (dst + imaginaryOffset, std::max (n, 0), T {});
}

// The shared body of the two public forms; `fromZero` says whether the present contents of dst
// count. `reach` matters just for doubles at the avx2Fma level. Floats, and doubles at the levels
// not singled out here, take the portable loop at the end.
template <typename T>
void multiplyAccumulate (T* dst, const T* const* a, const T* const* b, int terms, const T* offset, int n,
                         int imaginaryOffset, CacheReach reach, bool fromZero) noexcept
{
    if constexpr (std::is_same_v<T, double>)
    {
        if (CPUType::level() == CPUType::avx2Fma && reach == CacheReach::far)
            return platform::avx2::splitComplexMultiplyAccumulate (dst, a, b, terms, offset, n, imaginaryOffset,
                                                                   fromZero);

        if (CPUType::level() == CPUType::avx512)
        {
            // In groups, so that the pointers stay few; the offset comes with the last, and only the first may start
            // from zeros.
            using platform::avx512::Sums;

            // Without terms and without an offset the loop below makes no pass at all, so the
            // zeros must be written here.
            if (fromZero && terms <= 0 && offset == nullptr)
                clearSplit (dst, n, imaginaryOffset);

            // The second condition allows one pass when there are no terms but there is an offset.
            // That pass has a count of 0 and serves to add the offset.
            for (int first = 0; first < terms || (first == 0 && offset != nullptr);)
            {
                // If maxTerms were 4, ten terms would go in groups of 4, 4 and 2. The first starts
                // from zeros if asked to, the others continue from dst, and the offset is passed
                // with the third alone, so the order of the additions stays that of the terms.
                const int count = std::min (platform::avx512::maxTerms, terms - first);
                platform::avx512::splitComplexMultiplyAccumulate (
                    dst, a + first, b + first, count, first + count == terms ? offset : nullptr, n, imaginaryOffset,
                    fromZero && first == 0 ? Sums::fromZero : Sums::fromDst);
                // Steps by at least 1, since a pass for the offset alone has a count of 0 and
                // would otherwise repeat without end.
                first += std::max (count, 1);
            }

            return;
        }
    }

    // A term at a time over a stretch of bins short enough to stay in the nearest cache.
    dispatch (
        [=]
        {
            // For doubles, 256 bins take 2 KiB in each part, so a term touches about 12 KiB: both
            // parts of dst, x and h. The stretches divide the bins and not the terms, so each bin
            // still gets its terms in order.
            constexpr int stretch = 256;
            const int s = imaginaryOffset;

            for (int start = 0; start < n; start += stretch)
            {
                const int end = std::min (start + stretch, n);

                if (fromZero)
                {
                    // Cleared a stretch at a time, so the zeros are still in the cache when the
                    // first term is added to them.
                    std::fill (dst + start, dst + end, T {});
                    std::fill (dst + s + start, dst + s + end, T {});
                }

                for (int t = 0; t < terms; ++t)
                {
                    const T* const x = a[t];
                    const T* const h = b[t];
#ifndef __clang__
#pragma GCC ivdep
#endif
                    for (int i = start; i < end; ++i)
                    {
                        // Each part of the product is completed before it is added to dst. Adding
                        // its two halves to dst one by one would round differently.
                        const T re = x[i] * h[i] - x[i + s] * h[i + s], im = x[i] * h[i + s] + x[i + s] * h[i];
                        dst[i] += re;
                        dst[i + s] += im;
                    }
                }

                // Comes after the last term, as the order of the sum demands. The same real value
                // is added to both parts.
                if (offset != nullptr)
#ifndef __clang__
#pragma GCC ivdep
#endif
                    for (int i = start; i < end; ++i)
                    {
                        dst[i] += offset[i];
                        dst[i + s] += offset[i];
                    }
            }
        });
}
} // namespace

// Reads dst before adding to it, so it must hold valid values in both parts on entry.
template <typename T>
void splitComplexMultiplyAccumulate (T* dst, const T* const* a, const T* const* b, int terms, const T* offset, int n,
                                     int imaginaryOffset, CacheReach reach) noexcept
{
    multiplyAccumulate (dst, a, b, terms, offset, n, imaginaryOffset, reach, false);
}

template <typename T>
void splitComplexMultiplySum (T* dst, const T* const* a, const T* const* b, int terms, const T* offset, int n,
                              int imaginaryOffset, CacheReach reach) noexcept
{
    multiplyAccumulate (dst, a, b, terms, offset, n, imaginaryOffset, reach, true);
}

// Float parts of 3e30 and 4e30 have squares near 1e61, far beyond the range of a float, yet the
// root comes out as 5e30 and fits again.
template <typename T>
void complexMagnitude (T* dst, const MyComplex<T>* src, int n) noexcept
{
    vectorLoop (n,
                [=] (int i)
                {
                    // Squares of floats neither overflow nor vanish in double precision.
                    const double re = src[i].re, im = src[i].im;
                    dst[i] = static_cast<T> (std::sqrt (re * re + im * im));
                });
}

void clampBelowFloat (float* dst, const float* src, float floor, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = atLeast (src[i], floor); });
}

// The running sums are floats as well, so rounding grows with n, though less than in a single
// running sum because each lane adds up a 32nd of the elements. An infinity or NaN in the source
// reaches the result.
float sumFloat (const float* src, int n) noexcept
{
    return reduce (src, n, std::plus {});
}

double sumDouble (const double* src, int n) noexcept
{
    return reduce (src, n, std::plus {});
}

float peakAbsFloat (const float* src, int n) noexcept
{
    return reduce (src, n, largerMagnitude);
}

double peakAbsDouble (const double* src, int n) noexcept
{
    return reduce (src, n, largerMagnitude);
}

void convertDoubleToFloat (float* dst, const double* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = static_cast<float> (src[i]); });
}

void convertFloatToDouble (double* dst, const float* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = src[i]; });
}

// The check follows the narrowing on purpose: 1e300 is finite as a double but becomes infinite as
// a float, and so is written as 0. Checking the double first would let it through.
void convertDoubleToFloatFinite (float* dst, const double* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = finiteOrZero (static_cast<float> (src[i])); });
}

void convertFloatToDoubleFinite (double* dst, const float* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = finiteOrZero (src[i]); });
}

void copyDoubleFinite (double* dst, const double* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = finiteOrZero (src[i]); });
}

void dbToGainFloat (float* dst, const float* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = fastDbToGainFloat (src[i]); });
}

void dbToGainDouble (double* dst, const double* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = fastDbToGainDouble (src[i]); });
}

void gainToDbFloat (float* dst, const float* src, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = fastGainToDbFloat (src[i]); });
}

// The floor is applied to the gain before the conversion, so zero and negative gains never reach
// the logarithm as long as `floor` is positive.
void gainToDbFloatFloor (float* dst, const float* src, int n, float floor) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = fastGainToDbFloat (atLeast (src[i], floor)); });
}

void midSideEncode (double* mid, double* side, const double* left, const double* right, int n) noexcept
{
    vectorLoop (n,
                [=] (int i)
                {
                    // Both inputs are read before either output is written, so mid and side may be
                    // the same arrays as left and right. Left 1 and right 0.5 give mid 0.75 and
                    // side 0.25, which midSideDecode() turns back into 1 and 0.5.
                    const double l = left[i], r = right[i];
                    mid[i] = (l + r) * 0.5;
                    side[i] = (l - r) * 0.5;
                });
}

void midSideDecode (double* left, double* right, const double* mid, const double* side, int n) noexcept
{
    vectorLoop (n,
                [=] (int i)
                {
                    const double m = mid[i], s = side[i];
                    left[i] = m + s;
                    right[i] = m - s;
                });
}

// Element i fills the places 2i and 2i + 1 of dst, so working in place would overwrite samples not
// yet read.
template <typename T>
void interleavePair (MyComplex<T>* dst, const T* re, const T* im, int n) noexcept
{
    vectorLoop (n, [=] (int i) { dst[i] = { re[i], im[i] }; });
}

template <typename T>
void deinterleavePair (T* re, T* im, const MyComplex<T>* src, int n) noexcept
{
    vectorLoop (n,
                [=] (int i)
                {
                    re[i] = src[i].re;
                    im[i] = src[i].im;
                });
}

void clearWideRegisters() noexcept
{
    // The levels are compared by order, so CPUType must list them from the least to the most
    // capable. Below avx there are no upper halves to clear, nor an instruction to do it.
    if (CPUType::level() >= CPUType::avx)
        platform::zeroUpperRegisterHalves();
}

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are types
#define MVL_INSTANTIATE_FOR_ELEMENT(T)                                                                                 \
    template void addVectors (T*, const T*, const T*, int) noexcept;                                                   \
    template void subtractVectors (T*, const T*, const T*, int) noexcept;                                              \
    template void multiplyVectors (T*, const T*, const T*, int) noexcept;                                              \
    template void scaleVector (T*, const T*, T, int) noexcept;                                                         \
    template void divideVector (T*, const T*, RealOf<T>, int) noexcept;                                                \
    template void offsetVector (T*, const T*, T, int) noexcept;                                                        \
    template void addScaledVector (T*, const T*, RealOf<T>, int) noexcept;                                             \
    template void weightedSum (T*, const T*, RealOf<T>, const T*, RealOf<T>, int) noexcept;                            \
    template void blendVectors (T*, const T*, const T*, const RealOf<T>*, int) noexcept;

// A call with an element type or Factor not listed here compiles against the header but fails to
// link. The forms with a real Factor on complex elements need lines of their own, since the
// element list covers just equal types.
#define MVL_INSTANTIATE_FOR_PRECISION(T)                                                                               \
    MVL_INSTANTIATE_FOR_ELEMENT (T)                                                                                    \
    MVL_INSTANTIATE_FOR_ELEMENT (MyComplex<T>)                                                                         \
    template void multiplyVectors (MyComplex<T>*, const MyComplex<T>*, const T*, int) noexcept;                        \
    template void scaleVector (MyComplex<T>*, const MyComplex<T>*, T, int) noexcept;                                   \
    template void splitComplexMultiplyAccumulate (T*, const T* const*, const T* const*, int, const T*, int, int,       \
                                                  CacheReach) noexcept;                                                \
    template void splitComplexMultiplySum (T*, const T* const*, const T* const*, int, const T*, int, int,              \
                                           CacheReach) noexcept;                                                       \
    template void interleavePair (MyComplex<T>*, const T*, const T*, int) noexcept;                                    \
    template void deinterleavePair (T*, T*, const MyComplex<T>*, int) noexcept;                                        \
    template void complexMagnitude (T*, const MyComplex<T>*, int) noexcept;
// NOLINTEND(bugprone-macro-parentheses)

MVL_INSTANTIATE_FOR_PRECISION (float)
MVL_INSTANTIATE_FOR_PRECISION (double)
} // namespace dsp1d
