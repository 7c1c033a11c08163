#pragma once

#include "dsp/convolution/FrameLanes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dsp1d
{
/** The forward transforms of the input frames that kernels made, for the other kernels that hear the same input in the
    same frames: per partition length a few lanes (see FrameLanes), which each kernel enters through its FrameSeats.
    One thread at a time; only resize() allocates.
*/
template <typename T>
class SharedFrameTransforms
{
public:
    SharedFrameTransforms() = default;

    // Kernels know the lanes by the id of their last resize, which a copy would carry to lanes that then go apart.
    SharedFrameTransforms (const SharedFrameTransforms&) = delete;
    SharedFrameTransforms& operator= (const SharedFrameTransforms&) = delete;

    /** Room for `lanes` streams of each of the partition lengths, each keeping the spectra of its last `frames` frames
        of that length. Kernels forget what they knew of these lanes.
    */
    void resize (int lanes, std::span<const int> partitions, std::span<const int> frames);

    /** Another for every resize of any of them, so that kernels know what they knew is gone. */
    std::uint64_t generation() const noexcept { return id; }

    /** Those for frames of `partition` samples, or null. */
    FrameLanes<T>* find (int partition) noexcept;

private:
    std::vector<FrameLanes<T>> lengths;
    std::uint64_t id = 0;
};
} // namespace dsp1d
