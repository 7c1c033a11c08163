#pragma once

#include "dsp/math/MyComplex.h"

/** @file
    Loops over `n` elements, each run in the build that suits the CPU level. All builds give the same values.

    A destination may be one of the sources but must not overlap it otherwise. No alignment is needed, `n` <= 0 does
    nothing, and any thread may call. Templates exist for float and double and, where it makes sense, MyComplex of both.
*/
namespace dsp1d
{
/** Where the data of a loop come from, as only its caller knows: the quickest build is not the same. */
enum class CacheReach
{
    near, ///< The nearest caches still hold them from the call before.
    far   ///< They stream from the outer caches or from memory.
};

//==============================================================================
// Arithmetic

template <typename T>
void addVectors (T* dst, const T* a, const T* b, int n) noexcept;

template <typename T>
void subtractVectors (T* dst, const T* a, const T* b, int n) noexcept;

/** `Factor` is `T` or its real type. */
template <typename T, typename Factor>
void multiplyVectors (T* dst, const T* a, const Factor* b, int n) noexcept;

/** `Factor` is `T` or its real type. */
template <typename T, typename Factor>
void scaleVector (T* dst, const T* src, Factor x, int n) noexcept;

template <typename T>
void divideVector (T* dst, const T* src, RealOf<T> x, int n) noexcept;

template <typename T>
void offsetVector (T* dst, const T* src, T x, int n) noexcept;

/** dst += src * x. */
template <typename T>
void addScaledVector (T* dst, const T* src, RealOf<T> x, int n) noexcept;

/** dst = wa * a + wb * b. */
template <typename T>
void weightedSum (T* dst, const T* a, RealOf<T> wa, const T* b, RealOf<T> wb, int n) noexcept;

/** dst = (1 - w) * a + w * b. */
template <typename T>
void blendVectors (T* dst, const T* a, const T* b, const RealOf<T>* w, int n) noexcept;

/** Sums of complex products over spectra that are split: the real parts of `n` bins, and `imaginaryOffset` values
    further on their imaginary parts. dst = ((dst + a[0] * b[0]) + a[1] * b[1] ...) + (offset, offset): the `terms`
    products in their order, then `offset` in both parts if there is one, each product and sum rounded as the formula.
    `dst` overlaps none of the terms nor `offset`: the builds read them in different orders. In double precision it has
    builds of its own for 512-bit vectors, and for 256-bit vectors over spectra that come from `far`; `reach` changes
    no value, only the time taken.
*/
template <typename T>
void splitComplexMultiplyAccumulate (T* dst, const T* const* a, const T* const* b, int terms, const T* offset, int n,
                                     int imaginaryOffset, CacheReach reach = CacheReach::near) noexcept;

/** As splitComplexMultiplyAccumulate() on a `dst` of zeros, whatever it holds: the same values as clearing it first,
    without the pass that clears it.
*/
template <typename T>
void splitComplexMultiplySum (T* dst, const T* const* a, const T* const* b, int terms, const T* offset, int n,
                              int imaginaryOffset, CacheReach reach = CacheReach::near) noexcept;

template <typename T>
void complexMagnitude (T* dst, const MyComplex<T>* src, int n) noexcept;

/** dst = max (src, floor); NaN gives the floor. */
void clampBelowFloat (float* dst, const float* src, float floor, int n) noexcept;

//==============================================================================
// Reductions

float sumFloat (const float* src, int n) noexcept;
double sumDouble (const double* src, int n) noexcept;

/** The largest absolute value, or 0. NaNs are passed over. */
float peakAbsFloat (const float* src, int n) noexcept;
double peakAbsDouble (const double* src, int n) noexcept;

//==============================================================================
// Conversions. The "Finite" forms write 0 wherever the result would be infinite or NaN.

void convertDoubleToFloat (float* dst, const double* src, int n) noexcept;
void convertFloatToDouble (double* dst, const float* src, int n) noexcept;
void convertDoubleToFloatFinite (float* dst, const double* src, int n) noexcept;
void convertFloatToDoubleFinite (double* dst, const float* src, int n) noexcept;
void copyDoubleFinite (double* dst, const double* src, int n) noexcept;

/** Decibels by the tables of FastMath.h. */
void dbToGainFloat (float* dst, const float* src, int n) noexcept;
void dbToGainDouble (double* dst, const double* src, int n) noexcept;
void gainToDbFloat (float* dst, const float* src, int n) noexcept;

/** Gains below `floor`, and NaNs, count as `floor`. */
void gainToDbFloatFloor (float* dst, const float* src, int n, float floor) noexcept;

//==============================================================================
// Channel pairs

/** mid = (left + right) / 2, side = (left - right) / 2. */
void midSideEncode (double* mid, double* side, const double* left, const double* right, int n) noexcept;

/** left = mid + side, right = mid - side. */
void midSideDecode (double* left, double* right, const double* mid, const double* side, int n) noexcept;

/** These two cannot work in place. */
template <typename T>
void interleavePair (MyComplex<T>* dst, const T* re, const T* im, int n) noexcept;
template <typename T>
void deinterleavePair (T* re, T* im, const MyComplex<T>* src, int n) noexcept;

/** Spares 128-bit code the penalty of running after 256-bit code that left the upper register halves in use. */
void clearWideRegisters() noexcept;
} // namespace dsp1d
