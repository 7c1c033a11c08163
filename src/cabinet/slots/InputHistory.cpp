#include "cabinet/slots/InputHistory.h"

#include <algorithm>
#include <bit>

namespace er3
{
void InputHistory::prepare (int channels, int capacity)
{
    mask = static_cast<std::int64_t> (std::bit_ceil (static_cast<unsigned> (std::max (capacity, 1)))) - 1;
    rows.resize (static_cast<std::size_t> (std::max (channels, 0)));

    for (auto& row : rows)
        row = std::make_unique<std::atomic<double>[]> (static_cast<std::size_t> (mask + 1));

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
