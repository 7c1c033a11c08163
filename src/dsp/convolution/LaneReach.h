#pragma once

#include "dsp/convolution/FrameLane.h"

#include <cstdint>

namespace dsp1d
{
/** The frames back, first ... end - 1, whose spectra of an input row are in its lane as they are in the kernel's own
    ring; frame k back is the lane's number serialNow - k. Only whole frames: the current one may still grow, there as
    here.
*/
template <typename T>
struct LaneReach
{
    const FrameLane<T>* lane = nullptr;
    std::int64_t serialNow = 0;
    int first = 0, end = 0;
};
} // namespace dsp1d
