#pragma once

#include "framework/chain/ChainBuffer.h"

#include <vector>

namespace dsp1d
{
/** Delays a ChainBuffer of either layout by a fixed number of frames, to line it up with a slower path. */
class LatencyDelayLine
{
public:
    /** Sizes and silences the line. The only call that allocates. */
    void prepare (int channels, int delayFrames);

    void clear() noexcept;

    /** `out` becomes the delayed `in`, and may be `in`. */
    void process (const ChainBuffer& out, const ChainBuffer& in) noexcept;

    /** Adds the delayed `in` to `sum`. */
    void processAdding (const ChainBuffer& sum, const ChainBuffer& in) noexcept;

private:
    template <typename Store>
    void runThroughRing (const ChainBuffer& out, const ChainBuffer& in, Store) noexcept;

    std::vector<std::vector<double>> rings;
    int delay = 0;
    int position = 0;
};
} // namespace dsp1d
