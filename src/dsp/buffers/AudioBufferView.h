#pragma once

#include "dsp/buffers/SampleStorage.h"
#include "dsp/math/MyComplex.h"
#include "dsp/math/VectorKernels.h"
#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <span>
#include <type_traits>

namespace dsp1d
{
/** Rows of samples or bins that belong to someone else. Pass it by value.

    `T` is float, double or MyComplex of either, and const for a view that only reads. Like a pointer, a const view
    still writes its samples.

    Unless an operation says otherwise:
    - row r pairs with row r of each operand, and an operand with one row serves every row;
    - it covers as many rows and elements as all its views have, so an empty view makes it do nothing;
    - an operand may be this view itself, but must not overlap it in any other way;
    - it neither locks nor allocates.
*/
template <typename T>
struct AudioBufferView
{
    using Value = std::remove_const_t<T>;
    using Real = RealOf<T>;
    using Source = AudioBufferView<const Value>;
    using RealSource = AudioBufferView<const Real>;
    using ComplexSource = AudioBufferView<const MyComplex<Real>>;

    T* data = nullptr; ///< The start of row 0.
    int stride = 0;    ///< Elements from the start of one row to the start of the next.
    int rows = 0;
    int length = 0; ///< Elements in a row.
    int offset = 0; ///< Elements from the start of a row to its first element.

    //==============================================================================
    // Access and slicing

    static constexpr AudioBufferView ofRow (T* first, int count) noexcept { return { first, count, 1, count, 0 }; }

    constexpr operator Source() const noexcept requires (!std::is_const_v<T>)
    {
        return { data, stride, rows, length, offset };
    }

    constexpr bool isEmpty() const noexcept { return rows <= 0 || length <= 0; }

    /** The first element of a row. */
    constexpr T* row (int r) const noexcept { return data + static_cast<std::ptrdiff_t> (r) * stride + offset; }
    constexpr T* operator[] (int r) const noexcept { return row (r); }
    constexpr std::span<T> rowSpan (int r) const noexcept { return { row (r), static_cast<std::size_t> (length) }; }

    /** `count` elements of every row, from `start` on. */
    constexpr AudioBufferView slice (int start, int count) const noexcept
    {
        return { data, stride, rows, count, offset + start };
    }

    /** `count` rows, from `first` on. */
    constexpr AudioBufferView sliceRows (int first, int count) const noexcept
    {
        return { data + static_cast<std::ptrdiff_t> (first) * stride, stride, count, length, offset };
    }

    constexpr AudioBufferView rowView (int r) const noexcept { return sliceRows (r, 1); }

    //==============================================================================
    // Copies and conversions

    void fill (Value x) const noexcept
    {
        forEachRow ([x] (int n, T* dst) { std::fill_n (dst, n, x); });
    }

    void clear() const noexcept
    {
        forEachRow ([] (int n, T* dst) { std::fill_n (dst, n, Value {}); });
    }

    /** If the row counts differ, source row 0 goes into every row. Complex doubles, which carry channel pairs, always
        go row by row. Source and destination may overlap within a row.
    */
    void copyFrom (Source src) const noexcept
    {
        forEachRow (
            [] (int n, T* dst, const T* from)
            {
                if (dst != from)
                    std::memmove (dst, from, static_cast<std::size_t> (n) * sizeof (T));
            },
            std::is_same_v<Value, MyComplex<double>> ? src : firstRowUnlessMatching (src));
    }

    /** Converts from the other precision. */
    void convertFrom (AudioBufferView<const std::conditional_t<std::is_same_v<Real, float>, double, float>> src)
        const noexcept requires (!isComplex<T>)
    {
        if constexpr (std::is_same_v<Real, float>)
            applyKernel (convertDoubleToFloat, src);
        else
            applyKernel (convertFloatToDouble, src);
    }

    void convertFrom (AudioBufferView<const MyComplex<std::conditional_t<std::is_same_v<Real, float>, double, float>>>
                          src) const noexcept requires isComplex<T>
    {
        forEachRow (
            [] (int n, T* dst, const auto* from)
            {
                for (int i = 0; i < n; ++i)
                    dst[i] = { static_cast<Real> (from[i].re), static_cast<Real> (from[i].im) };
            },
            src);
    }

    /** Complex from real, with imaginary parts 0. If the row counts differ, source row 0 goes into every row. */
    void copyFromReal (RealSource src) const noexcept
    {
        forEachRow (
            [] (int n, T* dst, const Real* from) {
                std::transform (from, from + n, dst, [] (Real x) { return Value { x, 0 }; });
            },
            firstRowUnlessMatching (src));
    }

    void magnitudeFrom (ComplexSource src) const noexcept { applyKernel (complexMagnitude<Real>, src); }

    /** Every z becomes (|z|, 0). */
    void toMagnitude() const noexcept
    {
        forEachRow (
            [] (int n, T* z) {
                std::transform (z, z + n, z, [] (Value x) { return Value { std::hypot (x.re, x.im), 0 }; });
            });
    }

    /** Decibel conversions use the tables of FastMath.h. */
    void dbToGainFrom (Source src) const noexcept
    {
        if constexpr (std::is_same_v<Value, float>)
            applyKernel (dbToGainFloat, src);
        else
            applyKernel (dbToGainDouble, src);
    }

    void gainToDbFrom (Source src) const noexcept { applyKernel (gainToDbFloat, src); }

    /** Gains below `floor` count as `floor`. */
    void gainToDbFrom (Source src, Real floor) const noexcept
    {
        forEachRow ([floor] (int n, T* dst, const T* from) { gainToDbFloatFloor (dst, from, n, floor); }, src);
    }

    void clampBelowFrom (Source src, Real floor) const noexcept { applyKernel (clampBelowFloat, src, floor); }
    void clampBelow (Real floor) const noexcept { clampBelowFrom (*this, floor); }

    //==============================================================================
    // Arithmetic

    /** this = a + b, and this += src. */
    void add (Source a, Source b) const noexcept { combine (addVectors<T>, a, b); }
    void addFrom (Source src) const noexcept { add (*this, src); }
    void addScalar (Value x) const noexcept { applyKernel (offsetVector<T>, *this, x); }

    /** this += src * x. */
    void addScaledFrom (Source src, Real x) const noexcept { applyKernel (addScaledVector<T>, src, x); }

    /** this = a - b, and this -= src. */
    void subtract (Source a, Source b) const noexcept { combine (subtractVectors<T>, a, b); }
    void subtractFrom (Source src) const noexcept { subtract (*this, src); }
    void subtractScalar (Real x) const noexcept { addScalar (-x); }

    void multiply (Source a, Source b) const noexcept { combine (multiplyVectors<T, T>, a, b); }

    /** For floats, a source of length 1 with as many rows holds one factor for each row. */
    void multiplyBy (Source src) const noexcept
    {
        if (!std::is_same_v<Value, float> || src.length != 1 || src.rows != rows)
            return multiply (*this, src);

        for (int r = 0; r < rows; ++r)
            rowView (r).scale (src[r][0]);
    }

    /** this = src * row 0 of `gains`. */
    void multiplyReal (Source src, RealSource gains) const noexcept
    {
        combine (multiplyVectors<T, Real>, src, gains.sliceRows (0, std::min (gains.rows, 1)));
    }

    void scale (Real x) const noexcept { scaleFrom (*this, x); }
    void scale (MyComplex<Real> z) const noexcept { applyKernel (scaleVector<T, T>, *this, z); }
    void scaleFrom (Source src, Real x) const noexcept { applyKernel (scaleVector<T, Real>, src, x); }

    /** Dividing by 0 changes nothing. */
    void divideByScalar (Real x) const noexcept
    {
        if (x != 0)
            applyKernel (divideVector<T>, *this, x);
    }

    /** this = src / z. Dividing by 0 changes nothing. */
    void divideFrom (Source src, MyComplex<Real> z) const noexcept
    {
        if (const Real size = std::hypot (z.re, z.im); size != 0)
            applyKernel (scaleVector<T, T>, src, Value { z.re, -z.im } / size / size);
    }

    //==============================================================================
    // Fades. Lengths are in samples and must be positive.

    /** Element i is multiplied by min ((start + i) / fadeLength, 1). */
    void fadeIn (int start, int fadeLength) const noexcept
    {
        forEachRow (
            [=] (int n, T* x)
            {
                for (int i = 0; i < n; ++i)
                    x[i] *= rampAt (start + i, fadeLength);
            });
    }

    /** Element i is multiplied by 1 - min ((start + i) / fadeLength, 1). */
    void fadeOut (int start, int fadeLength) const noexcept
    {
        forEachRow (
            [=] (int n, T* x)
            {
                for (int i = 0; i < n; ++i)
                    x[i] *= 1 - rampAt (start + i, fadeLength);
            });
    }

    /** this = (1 - x) * a + x * b. */
    void crossfade (Source a, Source b, Real x) const noexcept
    {
        forEachRow ([x] (int n, T* dst, const T* from, const T* to) { weightedSum (dst, from, 1 - x, to, x, n); }, a,
                    b);
    }

    /** A crossfade with a weight for each element. */
    void crossfadeByCurve (Source a, Source b, RealSource weights) const noexcept
    {
        forEachRow ([] (int n, T* dst, const T* from, const T* to, const Real* w)
                    { blendVectors (dst, from, to, w, n); },
                    a, b, weights);
    }

    /** Part of a linear crossfade from a to b over `total` samples, of which `done` lie before this view. */
    void crossfadeRamp (Source a, Source b, int done, int total) const noexcept
    {
        crossfadeAlong (a, b, done, total, [] (int position, int length) { return rampAt (position, length); });
    }

    /** The same along a raised cosine, which leaves a and arrives at b without a corner. */
    void crossfadeRaisedCosine (Source a, Source b, int done, int total) const noexcept
    {
        crossfadeAlong (a, b, done, total, [] (int position, int length) { return raisedCosineAt (position, length); });
    }

    //==============================================================================
    // Statistics of real views

    /** The sum of row 0 alone. */
    Real sum() const noexcept
    {
        if constexpr (std::is_same_v<Value, float>)
            return isEmpty() ? 0 : sumFloat (row (0), length);
        else
            return isEmpty() ? 0 : sumDouble (row (0), length);
    }

    /** sum() over the number of elements in all rows: the mean of a view with one row. */
    Real mean() const noexcept
    {
        return isEmpty() ? 0 : sum() / (static_cast<Real> (rows) * static_cast<Real> (length));
    }

    /** Divides every row by sum(), unless that is 0, and returns the sum. */
    Real normaliseBySum() const noexcept
    {
        const Real total = sum();
        divideByScalar (total);
        return total;
    }

    /** The largest absolute value in all rows. */
    Real peak() const noexcept
    {
        Real largest = 0;
        forEachRow (
            [&largest] (int n, const T* x)
            {
                if constexpr (std::is_same_v<Value, float>)
                    largest = std::max (largest, peakAbsFloat (x, n));
                else
                    largest = std::max (largest, peakAbsDouble (x, n));
            });
        return largest;
    }

    /** The mean of the rows' upper medians. Allocates if a row exceeds details::maxStackScratchBytes. */
    Real median() const
    {
        Real total = 0;

        for (int r = 0; r < rows && length > 0; ++r)
            withCopyOf (rowView (r),
                        [&total] (AudioBufferView<Value> copy)
                        {
                            Value* const middle = copy.data + copy.length / 2;
                            std::nth_element (copy.data, middle, copy.data + copy.length);
                            total += *middle;
                        });

        return total / static_cast<Real> (std::max (rows, 1));
    }

    //==============================================================================
    // Layout

    /** Moves every element `places` later (earlier if negative); those that leave one end come back at the other. */
    void rotate (int places) const noexcept
    {
        forEachRow ([places] (int n, T* x) { std::rotate (x, x + (n - places % n) % n, x + n); });
    }

    /** this[j] = src[j + shift], with `before` and `after` standing for what lies outside the source. */
    void copyShifted (Source src, int shift, Value before = {}, Value after = {}) const noexcept
    {
        const int head = std::clamp (-shift, 0, length);
        const int start = std::clamp (shift, 0, src.length);
        const int run = std::min (src.length - start, length - head);
        slice (head, run).copyFrom (src.slice (start, run));
        slice (0, head).fill (before);
        slice (head + run, length - head - run).fill (after);
    }

    /** Left and right to mid and side, and back. A view without exactly two rows is only copied. */
    void midSideEncodeFrom (Source src) const noexcept { applyToStereo (midSideEncode, src); }
    void midSideDecodeFrom (Source src) const noexcept { applyToStereo (midSideDecode, src); }

    /** Pair row k becomes (source row 2k, source row 2k + 1). The two views may share memory in any way. Allocates if
        the source exceeds details::maxStackScratchBytes.
    */
    void interleaveFrom (RealSource src) const
    {
        withCopyOf (src,
                    [this] (RealSource planar)
                    {
                        for (int k = 0; k < std::min (rows, planar.rows / 2); ++k)
                            interleavePair (row (k), planar[2 * k], planar[2 * k + 1],
                                            std::min (length, planar.length));
                    });
    }

    /** The reverse of interleaveFrom(), on the same terms. */
    void deinterleaveFrom (ComplexSource src) const
    {
        withCopyOf (src,
                    [this] (ComplexSource pairs)
                    {
                        for (int k = 0; k < std::min (rows / 2, pairs.rows); ++k)
                            deinterleavePair (row (2 * k), row (2 * k + 1), pairs[k], std::min (length, pairs.length));
                    });
    }

private:
    /** Calls operation (count, row of this, row of each operand...) by the rules at the top. */
    template <typename Operation, typename... Operands>
    void forEachRow (Operation operation, Operands... operands) const
    {
        const int count = std::min ({ length, operands.length... });
        const int rowCount = std::min ({ rows, (operands.rows == 1 ? rows : operands.rows)... });

        for (int r = 0; r < rowCount && count > 0; ++r)
            operation (count, row (r), operands.row (operands.rows == 1 ? 0 : r)...);
    }

    template <typename Kernel, typename Operand, typename... Constants>
    void applyKernel (Kernel kernel, Operand src, Constants... constants) const noexcept
    {
        forEachRow ([=] (int n, T* dst, const auto* from) { kernel (dst, from, constants..., n); }, src);
    }

    template <typename Kernel, typename Operand>
    void combine (Kernel kernel, Source a, Operand b) const noexcept
    {
        forEachRow ([=] (int n, T* dst, const T* x, const auto* y) { kernel (dst, x, y, n); }, a, b);
    }

    template <typename Kernel>
    void applyToStereo (Kernel kernel, Source src) const noexcept
    {
        if (rows == 2 && src.rows >= 2)
            kernel (row (0), row (1), src[0], src[1], std::min (length, src.length));
        else
            copyFrom (src);
    }

    template <typename Operand>
    Operand firstRowUnlessMatching (Operand src) const noexcept
    {
        return src.rows == rows ? src : src.sliceRows (0, std::min (src.rows, 1));
    }

    template <typename Operand, typename Use>
    static void withCopyOf (Operand src, Use use)
    {
        using Element = typename Operand::Value;

        if (src.isEmpty())
            return;

        const int copyStride = alignedStride<Element> (src.length);
        details::withScratch<Element> (
            static_cast<std::size_t> (src.rows) * static_cast<std::size_t> (copyStride),
            [&] (Element* room)
            {
                const AudioBufferView<Element> copy { room, copyStride, src.rows, src.length };
                copy.copyFrom (src);
                use (copy);
            });
    }

    template <typename Curve>
    void crossfadeAlong (Source a, Source b, int done, int total, Curve weightAt) const noexcept
    {
        forEachRow (
            [=] (int n, T* dst, const T* from, const T* to)
            {
                for (int i = 0; i < n; ++i)
                {
                    const Real w = weightAt (done + i, total);
                    dst[i] = (1 - w) * from[i] + w * to[i];
                }
            },
            a, b);
    }

    static Real rampAt (int position, int rampLength) noexcept
    {
        return static_cast<Real> (static_cast<double> (std::min (position, rampLength)) / rampLength);
    }

    static Real raisedCosineAt (int position, int rampLength) noexcept
    {
        return static_cast<Real> ((1.0 - platform::cosine (std::numbers::pi * rampAt (position, rampLength))) / 2.0);
    }
};
} // namespace dsp1d
