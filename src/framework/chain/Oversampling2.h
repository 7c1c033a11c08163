#pragma once

#include "framework/chain/ProcessSpec.h"

namespace dsp1d
{
template <typename Sample>
class Oversampling2;

/** A module's oversampling setting. No engine exists, so every module runs at the host's rate without added latency. */
template <>
class Oversampling2<double>
{
public:
    constexpr int getFactor() const noexcept { return 1; }
    constexpr bool isActive() const noexcept { return getFactor() > 1; }
    constexpr int getLatency() const noexcept { return 0; }

    /** The rate and block size that the module itself runs at when its caller asks for `requested`. */
    constexpr ProcessSpec prepare (ProcessSpec requested) const noexcept
    {
        requested.sampleRate *= getFactor();
        requested.blockSize *= getFactor();
        return requested;
    }
};
} // namespace dsp1d
