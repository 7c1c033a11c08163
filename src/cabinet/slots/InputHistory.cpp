#include "cabinet/slots/InputHistory.h"

#include <algorithm>
#include <bit>

namespace er3
{
void InputHistory::prepare (int channels, int capacity)
{
    const auto newMask = static_cast<std::int64_t> (std::bit_ceil (static_cast<unsigned> (std::max (capacity, 1)))) - 1;
    const auto count = static_cast<std::size_t> (std::max (channels, 0));
    const auto length = static_cast<std::size_t> (newMask + 1);

    if (newMask == mask && count == rows.size())
    {
        // Of the same shape, as after a new block size, it keeps its rows: rows built beside them would double its
        // memory for a moment, and it holds 128 MB at 768 kHz.
        for (auto& row : rows)
            for (std::size_t i = 0; i < length; ++i)
                row[i].store (0.0, std::memory_order_relaxed);
    }
    else
    {
        // Built aside, so that running out of memory leaves it as it was.
        std::vector<std::unique_ptr<std::atomic<double>[]>> made (count);

        for (auto& row : made)
            row = std::make_unique<std::atomic<double>[]> (length);

        rows = std::move (made);
        mask = newMask;
    }

    reached.store (0, std::memory_order_relaxed);
    written.store (0, std::memory_order_release);
}

void InputHistory::write (dsp1d::AudioBufferView<const double> in) noexcept
{
    const auto start = written.load (std::memory_order_relaxed);
    reached.store (start + in.length, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (int row = 0; row < channels(); ++row)
    {
        const double* from = in.rows > 0 ? in[std::min (row, in.rows - 1)] : nullptr;

        // In at most two runs, each without wrapping round.
        for (int i = 0; i < in.length;)
        {
            auto* const to = &at (row, start + i);
            const auto run = static_cast<int> (std::min<std::int64_t> (in.length - i, mask + 1 - ((start + i) & mask)));

            for (int j = 0; j < run; ++j)
                to[j].store (from != nullptr ? from[i + j] : 0.0, std::memory_order_relaxed);

            i += run;
        }
    }

    written.store (start + in.length, std::memory_order_release);
}

void InputHistory::read (std::int64_t from, dsp1d::AudioBufferView<double> out) const noexcept
{
    if (channels() == 0)
        return out.clear();

    for (int row = 0; row < out.rows; ++row)
        for (int i = 0; i < out.length; ++i)
            out[row][i] = at (std::min (row, channels() - 1), from + i).load (std::memory_order_relaxed);
}
} // namespace er3
