/*
 * Converts between nested vectors and ABuffer, so that a test can write signals as literals and
 * compare whole results by value, and counts the heap calls a callable makes.
 */
#pragma once

#include "dsp/buffers/ABuffer.h"
#include "support/AllocationGuard.h"

#include <gmock/gmock.h>

#include <vector>

/** Buffers written and compared as nested lists. */
namespace rows
{
template <typename T>
using Rows = std::vector<std::vector<T>>;

template <typename T>
dsp1d::ABuffer<T> bufferOf (const Rows<T>& values)
{
    // Needs at least one row, as the first sets the length for all: { {1, 2, 3}, {4, 5, 6} } gives
    // 2 rows of 3. A longer later row would be written past its end.
    dsp1d::ABuffer<T> buffer (static_cast<int> (values.size()), static_cast<int> (values.front().size()));

    for (int r = 0; r < buffer.rows(); ++r)
        std::ranges::copy (values[static_cast<std::size_t> (r)], buffer[r]);

    return buffer;
}

template <typename T>
std::vector<T> rowOf (const dsp1d::ABuffer<T>& buffer, int r = 0)
{
    return { buffer[r], buffer[r] + buffer.length() };
}

template <typename T>
Rows<T> rowsOf (const dsp1d::ABuffer<T>& buffer)
{
    Rows<T> values;

    for (int r = 0; r < buffer.rows(); ++r)
        values.push_back (rowOf (buffer, r));

    return values;
}

/** Signals in any precision. */
template <typename T>
dsp1d::ABuffer<T> channelsOf (const Rows<double>& signals)
{
    Rows<T> converted;

    for (const auto& signal : signals)
        converted.emplace_back (signal.begin(), signal.end());

    return bufferOf (converted);
}

template <typename T>
std::vector<double> signalOf (const dsp1d::ABuffer<T>& buffer, int r = 0)
{
    return { buffer[r], buffer[r] + buffer.length() };
}

inline auto near (const std::vector<double>& expected, double tolerance)
{
    // Lists of different lengths do not match, whatever the tolerance.
    return testing::Pointwise (testing::DoubleNear (tolerance), expected);
}

template <typename Work>
int heapCallsOf (Work work)
{
    // Begins after `work` has been copied into the parameter, so that copy is not counted.
    const test::AllocationGuard guard;
    work();
    return guard.count();
}
} // namespace rows
