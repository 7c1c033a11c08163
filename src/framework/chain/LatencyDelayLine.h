#pragma once

#include "framework/chain/ChainBuffer.h"
#include "framework/chain/LatencyRing.h"

#include <memory>

namespace dsp1d
{
/** Delays a ChainBuffer by a whole number of frames, to line it up with a slower path.

    Set it up with setLayout(), setNumChannels() and setDelay(), in that order; those are the calls that allocate.
    It works in its own layout, into which process() converts both buffers in place. A delay of 0 is a plain copy,
    and forgets the channel count, which must be set again before the next delay that is not 0.
*/
class LatencyDelayLine
{
public:
    /** A new layout drops the ring and its channel count. */
    void setLayout (BufferLayout);
    void setNumChannels (int channels);
    void setDelay (int frames);

    int getDelay() const noexcept { return delay; }

    /** Silences what waits in the line. */
    void clear() noexcept;

    /** `out` becomes the delayed `in`, and may be `in`. */
    void process (const ChainBuffer& out, const ChainBuffer& in) noexcept;

    /** Adds the delayed `in` to `sum`. */
    void processAdding (const ChainBuffer& sum, const ChainBuffer& in) noexcept;

private:
    template <typename Store>
    void runThroughRing (const ChainBuffer& out, const ChainBuffer& in, Store) noexcept;

    LatencyRing& ringOfLayout();

    BufferLayout layout = BufferLayout::planar;
    bool layoutSet = false;
    int delay = 0;
    std::unique_ptr<LatencyRing> pairRing, planarRing;
};
} // namespace dsp1d
