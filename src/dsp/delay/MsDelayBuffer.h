#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/math/SampleTime.h"

namespace dsp1d
{
/** Delays blocks by a whole number of samples, up to a capacity that is given in milliseconds.

    One thread at a time. Only prepare() and setMaxDelaySamples() allocate.
*/
class MsDelayBuffer
{
public:
    explicit MsDelayBuffer (double capacityMs);

    /** Sizes and silences the history. `channels` may be -1 to keep the count. */
    void prepare (double newSampleRate, int channels, int maxBlockSize);

    /** Changes the capacity, and prepares again if it differs. */
    void setMaxDelaySamples (int samples);

    /** Truncates to whole samples. Raising the delay plays stale samples until the history has caught up. */
    void setDelaySamples (double samples) noexcept { delay = static_cast<int> (samples); }

    int getDelaySamples() const noexcept { return delay; }
    int getMaxDelaySamples() const noexcept { return maxDelay; }

    void clear() noexcept { history.clear(); }

    /** `out` may be `in`. Passes the input through while there is no delay, no capacity or no preparation. */
    void process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept;

private:
    ABuffer<double> history;
    int blockSize = 256;
    int delay = 0;
    int maxDelay;
    double maxDelayMs;
    double sampleRate = defaultSampleRate;
};
} // namespace dsp1d
