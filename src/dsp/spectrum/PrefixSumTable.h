#pragma once

#include "dsp/buffers/ABuffer.h"

#include <numeric>

namespace dsp1d
{
/** Running sums of rows, from which the sum over any range costs two lookups. `T` is double or MyComplex<double>. */
template <typename T>
class PrefixSumTable
{
public:
    /** -1 keeps a dimension. */
    void prepare (int rows, int length)
    {
        sums.resize (rows, length);
        edges.resize (rows, 2);
    }

    /** The view has the prepared shape, which is not empty. */
    void build (AudioBufferView<const T> values) noexcept
    {
        for (int r = 0; r < values.rows; ++r)
        {
            edges[r][0] = values[r][0];
            edges[r][1] = values[r][values.length - 1];
            std::partial_sum (values[r], values[r] + values.length, sums[r]);
        }
    }

    /** The sum up to and including a fractional position. A row counts as going on with its first and last values. */
    T sumAt (int row, double position) const noexcept
    {
        const auto whole = static_cast<int> (position);
        const T below = sumThrough (row, whole);
        return below + (sumThrough (row, whole + 1) - below) * (position - whole);
    }

private:
    T sumThrough (int row, int index) const noexcept
    {
        const int last = sums.length() - 1;

        if (index < 0)
            return sums[row][0] + edges[row][0] * static_cast<double> (index);

        if (index > last)
            return sums[row][last] + edges[row][1] * static_cast<double> (index - last);

        return sums[row][index];
    }

    ABuffer<T> sums, edges;
};
} // namespace dsp1d
