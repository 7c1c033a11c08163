#pragma once

#include <cstdint>

namespace dsp1d
{
/** Where one input row of a kernel has its frames in the lanes of its partition. */
struct FrameSeat
{
    int lane = -1;
    std::int64_t serial = 0; // The lane's number of the frame `frame`.
    std::int64_t frame = 0;  // The newest of the kernel's frames whose transform is in the lane, by its count.
    int filled = 0;          // The samples of that frame when it was last compared.
    int inStep = 0;          // Of its frames up to `frame`, how many in a row the lane holds; 0 for none.
};
} // namespace dsp1d
