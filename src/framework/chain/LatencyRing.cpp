/*
 * Shapes and silences the memory that process() walks. A new row count or delay discards the audio
 * held, while setting the same value again keeps it.
 */
#include "framework/chain/LatencyRing.h"

#include <algorithm>
#include <cstring>

namespace dsp1d
{
namespace
{
constexpr std::size_t alignment = 64;
constexpr int valuesPerStrideStep = 8; // 8 planar samples or 4 pairs: one cache line
} // namespace

void LatencyRing::setRows (int rows)
{
    rows = std::max (rows, 0);

    if (rows == requestedRows)
        return;

    requestedRows = rows;
    reshape();
}

void LatencyRing::setDelay (int frames)
{
    frames = std::max (frames, 0);

    if (frames == delay)
        return;

    delay = frames;
    reshape();
}

void LatencyRing::reshape()
{
    // With a delay of 3 there are 4 frames: writing at frame 3 reads frame 0, written three frames
    // earlier.
    const int frames = delay + 1;

    if (requestedRows != allocatedRows || frames != allocatedFrames)
    {
        // Rounds up to whole cache lines: 5 frames of 2 values are 10 doubles, so the stride is
        // 16.
        const int stride = (frames * width + valuesPerStrideStep - 1) / valuesPerStrideStep * valuesPerStrideStep;
        const auto bytes =
            static_cast<std::size_t> (requestedRows) * static_cast<std::size_t> (stride) * sizeof (double);
        data.reset (static_cast<double*> (miniwl::alignedCalloc (bytes, alignment)));
        allocatedRows = requestedRows;
        allocatedFrames = frames;
        ringStride = stride;
    }

    // writePosition must return to 0, since it could lie beyond the end of a shorter ring.
    clear();
}

void LatencyRing::clear() noexcept
{
    if (data != nullptr)
        std::memset (data.get(), 0,
                     static_cast<std::size_t> (allocatedRows) * static_cast<std::size_t> (ringStride)
                         * sizeof (double));

    writePosition = 0;
}
} // namespace dsp1d
