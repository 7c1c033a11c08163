#pragma once

#include "core/threads/SpinLocks.h"
#include "dsp/buffers/AudioBufferView.h"

#include <atomic>
#include <vector>

/** Measures a signal on the audio thread and serves its levels to a meter on the screen.

    Each channel has an envelope (instant attack, a release of 300/pi ms) and a peak that is held for 1.5 s and then
    released alike. When the audio stops, the readings fall away by themselves as they are read.
*/
class LevelMeter
{
public:
    enum Mode
    {
        inactive = 0, ///< nobody is looking, so blocks are not measured
        active = 1
    };

    /** The channel index that reads the linear mean of all channels. */
    static constexpr int meanOfChannels = -1;

    /** Not while `process` runs. Channels that stay keep their levels. */
    void prepare (double sampleRate, int numChannels);

    /** Not while `process` runs. Never waits. */
    void reset() noexcept;

    /** Audio thread. Rows beyond the prepared channels are ignored. */
    void process (dsp1d::AudioBufferView<const double> block) noexcept;
    void process (dsp1d::AudioBufferView<const float> block) noexcept;

    void setMode (Mode newMode) noexcept { mode = newMode; }

    /** Call once per refresh, before reading. Returns the number of refreshes since the last block, at most five. */
    int markRead() noexcept;

    int getNumChannels() const noexcept;

    /** Minus infinity below -194 dB, or before `prepare`. An index beyond the last channel reads the last. */
    float getLevelDb (int channel) noexcept { return read (&Channel::envelope, meanEnvelopeRead, channel); }
    float getPeakHoldDb (int channel) noexcept { return read (&Channel::peak, meanPeakRead, channel); }

private:
    struct Level
    {
        float value = 0.0f;     // audio thread
        float published = 0.0f; // accessed atomically
        float lastRead = 0.0f;  // under the lock
    };

    struct Channel
    {
        Level envelope, peak;
        int holdSamplesLeft = 0;
    };

    template <typename Sample>
    void measure (dsp1d::AudioBufferView<const Sample> block) noexcept;

    template <typename Sample>
    void follow (Channel& channel, std::span<const Sample> samples) const noexcept;

    float read (Level Channel::*level, float& meanRead, int channel) noexcept;

    std::vector<Channel> channels;
    float releaseCoefficient = 0.0f;
    int holdSamples = 0;
    float meanEnvelopeRead = 0.0f, meanPeakRead = 0.0f;
    std::atomic<Mode> mode { inactive };
    std::atomic<int> readCounter { 0 };
    std::atomic<bool> decaying { false };
    mutable BackoffSpinLock lock; // orders the readers and prepare
};
