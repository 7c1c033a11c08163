#pragma once

#include "dsp/buffers/AudioBufferView.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace er3
{
/** The input of the recent past, counted in samples since prepare(). The audio thread writes it; any thread reads.

    Convolvers that hear the same input can share one, which their owner then writes once a block, before any of them
    plays it.
*/
class InputHistory
{
public:
    /** Forgets everything. It keeps at least `capacity` samples of `channels` channels. No other call may overlap.
        Throws `std::bad_alloc`, and then is as it was.
    */
    void prepare (int channels, int capacity);

    int channels() const noexcept { return static_cast<int> (rows.size()); }

    /** The samples of each channel that it keeps. */
    std::int64_t capacity() const noexcept { return mask + 1; }
    std::int64_t end() const noexcept { return written.load (std::memory_order_acquire); }

    /** Audio thread. A block without channels is silence; a channel that it lacks is its first. */
    void write (dsp1d::AudioBufferView<const double> in) noexcept;

    /** Audio thread: what comes next is counted from `position` on. */
    void restartAt (std::int64_t position) noexcept
    {
        reached.store (position, std::memory_order_relaxed);
        written.store (position, std::memory_order_release);
    }

    /** After reading the samples from `from` on: whether they were all still there while they were read, that is
        whether no write had begun to overwrite them yet.
    */
    bool holds (std::int64_t from) const noexcept
    {
        // A write announces how far it reaches before it overwrites anything, so a sample read from it makes that
        // known here.
        std::atomic_thread_fence (std::memory_order_acquire);
        return reached.load (std::memory_order_relaxed) - from <= mask + 1;
    }

    /** Copies the samples from `from` on, as many as `out` is long and no further than end(); see holds(). Rows beyond
        channels() repeat the last.
    */
    void read (std::int64_t from, dsp1d::AudioBufferView<double> out) const noexcept;

private:
    std::atomic<double>& at (int row, std::int64_t index) const noexcept
    {
        return rows[static_cast<std::size_t> (row)][static_cast<std::size_t> (index & mask)];
    }

    std::vector<std::unique_ptr<std::atomic<double>[]>> rows;
    std::int64_t mask = 0;
    std::atomic<std::int64_t> written { 0 };
    std::atomic<std::int64_t> reached { 0 }; // The end of the write under way, or else of the last.
};
} // namespace er3
