#pragma once

#include "core/memory/Heap.h"

#include <memory>

namespace dsp1d
{
/** The memory of a whole-frame delay: per row, the last `delay` frames and the one being written.

    A frame is one double in a ring of planar channels, or two in a ring of channel pairs. Rows start on 64-byte
    boundaries. The data is silent after every change of shape. Only setRows() and setDelay() allocate.
*/
class LatencyRing
{
public:
    explicit LatencyRing (int valuesPerFrame) noexcept : width (valuesPerFrame) {}

    void setRows (int rows);
    void setDelay (int frames);

    int getRows() const noexcept { return requestedRows; }
    int getDelay() const noexcept { return delay; }

    /** Silences the ring and starts writing at its first frame. */
    void clear() noexcept;

    /** Row r of `out` gets row r of `in` delayed by getDelay() frames, through `store` (out, delayed value).
        Rows are `strideOf` values apart in both; `out` may be `in`.
    */
    template <typename Store>
    void process (double* out, const double* in, int stride, int rows, int numFrames, Store store) noexcept
    {
        const int frames = delay + 1;
        const int readOffset = 1; // (w - delay) wrapped into 0..delay is w + 1

        for (int r = 0; r < rows && r < allocatedRows; ++r)
        {
            auto* ring = data.get() + static_cast<std::ptrdiff_t> (r) * ringStride;
            const auto* from = in + static_cast<std::ptrdiff_t> (r) * stride;
            auto* to = out + static_cast<std::ptrdiff_t> (r) * stride;

            for (int i = 0, w = writePosition; i < numFrames; ++i)
            {
                const int read = w + readOffset == frames ? 0 : w + readOffset;

                for (int k = 0; k < width; ++k)
                {
                    const double delayed = ring[read * width + k];
                    ring[w * width + k] = from[i * width + k];
                    store (to[i * width + k], delayed);
                }

                w = read;
            }
        }

        writePosition = static_cast<int> ((writePosition + static_cast<long long> (numFrames)) % frames);
    }

private:
    void reshape();

    const int width;
    std::unique_ptr<double[], miniwl::AlignedDeleter> data;
    int allocatedRows = 0, allocatedFrames = 0;
    int ringStride = 0; // in doubles
    int writePosition = 0;
    int delay = 0;
    int requestedRows = 0;
};
} // namespace dsp1d
