#pragma once

#include "dsp/buffers/ABuffer.h"

namespace dsp1d
{
/** The recent past of a signal, from which a block can be read back at any delay up to a maximum.
    Blocks are no longer than prepared. Only prepare() allocates.
*/
class DelayRing
{
public:
    explicit DelayRing (double maxDelayMs) noexcept : maxMs (maxDelayMs) {}

    /** Takes effect at the next prepare(). */
    void setMaxDelayMs (double maxDelayMs) noexcept { maxMs = maxDelayMs; }

    void prepare (double sampleRate, int channels, int blockSize);
    void clear() noexcept;

    int getMaxDelayFrames() const noexcept { return maxDelayFrames; }

    void write (AudioBufferView<const double> block) noexcept;

    /** Moves on as write() would, but leaves the ring as it was, for frames that will never be read back. */
    void skip (int frames) noexcept;

    /** Fills `destination` with the block written last, `delay` frames late. The delay is limited to the maximum. */
    void readDelayed (AudioBufferView<double> destination, int delay) const noexcept;

private:
    double maxMs;
    int maxDelayFrames = 0;
    int writePos = 0;
    ABuffer<double> ring;
};
} // namespace dsp1d
