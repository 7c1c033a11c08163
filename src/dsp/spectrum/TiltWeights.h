#pragma once

#include "dsp/buffers/ABuffer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace dsp1d
{
/** The process-wide cache of tilt gains. Tables never change and last until the module unloads. */
class WeightingDict
{
public:
    static WeightingDict& getInstance();

    /** One row of `bins` gains. Any thread but the audio thread: a missing table is built under a lock. */
    const ABuffer<float>& getGains (int bins, float slopeDbPerOctave, float sampleRate);

private:
    // The floats go in as bit patterns, which unlike NaNs can be ordered.
    using Key = std::tuple<int, std::uint32_t, std::uint32_t>;

    std::mutex lock;
    std::map<Key, ABuffer<float>> tables;
};

/** Tilts magnitude spectra by so many decibels per octave about 1 kHz. Bin 0 counts as an octave below bin 1.

    One thread at a time. The setters allocate and lock; apply() does neither.
*/
class TiltWeights
{
public:
    explicit TiltWeights (float slopeDbPerOctave = 4.5f) noexcept : slope (slopeDbPerOctave) {}

    /** Until this is called there are no gains, and apply() does nothing. */
    void setBins (int count) { configure (count, slope, sampleRate); }
    void setSlope (float newSlope) { configure (bins, newSlope, sampleRate); }
    void setSampleRate (float rate) { configure (bins, slope, rate); }

    /** All three at once, which spares the cache the combinations in between. */
    void configure (int count, float newSlope, float rate);

    /** Multiplies every row by the gains. */
    void apply (AudioBufferView<float> magnitudes) const noexcept { magnitudes.multiply (magnitudes, gains); }

private:
    ABuffer<float> gains;
    int bins = -1;
    float sampleRate = 44100.0f;
    float slope;
};
} // namespace dsp1d
