#pragma once

#include "dsp/buffers/ABuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dsp1d
{
/** Reads rows at a table of fractional positions. One thread at a time; only configure() allocates. */
template <typename T>
class ArrayScaling
{
public:
    virtual ~ArrayScaling() = default;

    /** The table becomes `outCount` zeros, or with `fillLinear` even steps over `inCount` samples. */
    void configure (int outCount, int inCount, bool fillLinear)
    {
        resizeTable (outCount);

        for (int i = 0; fillLinear && i < outCount; ++i)
            table[0][i] = static_cast<T> (inCount) / static_cast<T> (outCount) * static_cast<T> (i);
    }

    void setTable (AudioBufferView<const T> positions) noexcept { table.copyFrom (positions); }

    /** dst[r][j] = src[r] at position j of the table. The views must not overlap. */
    virtual void apply (AudioBufferView<T> dst, AudioBufferView<const T> src) const noexcept = 0;

    /** Copies instead if the table is too short for `dst`, as it is before configure(). */
    void applyOrCopy (AudioBufferView<T> dst, AudioBufferView<const T> src) const noexcept
    {
        if (table.length() >= dst.length)
            apply (dst, src);
        else
            dst.copyFrom (src);
    }

protected:
    AudioBufferView<const T> positions() const noexcept { return table; }

private:
    void resizeTable (int length) { table.resize (1, std::max (length, 0)); }

    ABuffer<T> table;
};

/** The interpolator that ArrayInterpScaling implements. */
inline constexpr int fourPointFourthOrder = 6;

/** Interpolates with a fourth-order polynomial over four samples, mirroring the row at its ends.

    The polynomial is optimised for a low error, not to pass through the samples, so it smooths a little even at whole
    positions.
*/
template <typename T, int interpolator = fourPointFourthOrder>
class ArrayInterpScaling final : public ArrayScaling<T>
{
    static_assert (interpolator == fourPointFourthOrder);

public:
    void apply (AudioBufferView<T> dst, AudioBufferView<const T> src) const noexcept override
    {
        const auto table = this->positions();

        for (int r = 0; r < std::min (dst.rows, src.rows) && src.length > 0; ++r)
            for (int j = 0; j < std::min (dst.length, table.length); ++j)
                dst[r][j] = interpolate (src[r], src.length, table[0][j]);
    }

private:
    static int mirrored (int index, int length) noexcept
    {
        const int last = length - 1;
        return last == 0 ? 0 : last - std::abs (std::abs (index) % (2 * last) - last);
    }

    static T interpolate (const T* row, int length, T position) noexcept
    {
        // An absurd sample rate can put a position beyond any int, or make it NaN.
        constexpr T farthest = 1 << 30;
        position = std::abs (position) < farthest ? position : 0;

        const auto i = static_cast<int> (position);
        const T z = position - static_cast<T> (i) - 0.5f;
        const auto y = [=] (int offset) { return row[mirrored (i + offset, length)]; };
        const T even1 = y (1) + y (0), odd1 = y (1) - y (0);
        const T even2 = y (2) + y (-1), odd2 = y (2) - y (-1);

        const T c0 = 0.46567255f * even1 + 0.0343273f * even2;
        const T c1 = 0.53743833f * odd1 + 0.15429462f * odd2;
        const T c2 = 0.25194746f * even2 - 0.2519421f * even1;
        const T c3 = 0.155788f * odd2 - 0.4689607f * odd1;
        const T c4 = 0.009869884f * even1 - 0.009893401f * even2;
        return (((c4 * z + c3) * z + c2) * z + c1) * z + c0;
    }
};
} // namespace dsp1d
