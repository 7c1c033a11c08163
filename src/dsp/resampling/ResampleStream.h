#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/resampling/GlbSincIRManager.h"

#include <limits>

namespace dsp1d
{
/** Converts the rate of a stream by windowed-sinc interpolation, without delay and with unity gain at DC.

    One thread at a time. Construction and prepare() allocate and may throw as GlbSincIRManager::getTable() does;
    process() does neither.
*/
class ResampleStream
{
public:
    explicit ResampleStream (const SincParameters& sincParameters);
    virtual ~ResampleStream() = default;

    /** Starts again from silence, but at the same fractional position. `channels` may be -1 to keep the count. */
    void prepare (float targetRate, int channels);

    /** Where the next output sample lies after the next input sample, as a fraction of an input sample in [0, 1). */
    void setPhase (float fraction) noexcept { phase = fraction; }

    /** Fills `out`. `speed` has one row with a positive factor for each output sample; 1 only converts the rate. */
    void process (AudioBufferView<float> out, AudioBufferView<const float> speed);

protected:
    /** May fill in the `count` samples that come before the stream's first. */
    virtual void prime (AudioBufferView<float> /*past*/, int /*count*/) {}

    /** Fills the view with the next input, and returns true once that has ended. */
    virtual bool pull (AudioBufferView<float> input) = 0;

private:
    static constexpr int pullLength = 2048;
    static constexpr int endless = std::numeric_limits<int>::max();

    int maxTaps() const noexcept;
    void refill();
    int interpolate (AudioBufferView<float> out, const float* speed) noexcept;

    SincParameters parameters;
    const SincTable* table;
    ABuffer<float> history;
    int fill = 0;            // Samples at the end of the history that lie ahead.
    float phase = 0.0f;      // The position between two input samples.
    int remaining = endless; // Input positions until the output falls silent.
    bool ended = false;
};

/** Feeds an array, followed by silence, to a stream. The array must outlive it. A negative `firstColumn` feeds as much
    silence ahead of it.
*/
template <typename Stream>
class ArrayResampleStream final : public Stream
{
public:
    ArrayResampleStream (AudioBufferView<const float> samples, const SincParameters& sincParameters,
                         int firstColumn = 0)
        : Stream (sincParameters), source (samples), position (firstColumn)
    {}

private:
    bool pull (AudioBufferView<float> input) override
    {
        input.copyShifted (source, position);
        position += std::min (input.length, source.length - position);
        return false;
    }

    AudioBufferView<const float> source;
    int position;
};
} // namespace dsp1d
