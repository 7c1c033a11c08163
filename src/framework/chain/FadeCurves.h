#pragma once

#include "framework/chain/ChainBuffer.h"

#include <vector>

namespace dsp1d
{
/** A pair of raised-cosine ramps that sum to 1. Past their end the rising one stays at 1 and the falling one at 0. */
class FadeCurves
{
public:
    /** Allocates if the length changes. */
    void setLength (int frames);
    int getLength() const noexcept { return static_cast<int> (falling.size()); }

    double fadeOutAt (int position) const noexcept
    {
        return position < getLength() ? falling[static_cast<std::size_t> (position)] : 0.0;
    }

    double fadeInAt (int position) const noexcept { return 1.0 - fadeOutAt (position); }

    /** Multiply a buffer in place by a curve, of which its first frame meets entry `position`. */
    void fadeInFrom (const ChainBuffer&, int position) const noexcept;
    void fadeOutFrom (const ChainBuffer&, int position) const noexcept;

private:
    std::vector<double> falling;
};
} // namespace dsp1d
