#pragma once

#include "dsp/buffers/ABuffer.h"

#include <array>

namespace dsp1d
{
/** Works out the gain that offsets an EQ curve's change in loudness, from its response at a few weighted frequencies.
 */
class AutoGainMeter
{
public:
    static constexpr int numPoints = 28;

    /** Allocates. */
    void prepare (double sampleRate, int channels);

    /** The points, in cycles per sample. */
    const double* normalisedFrequencies() const noexcept { return frequencies.data(); }

    /** Returns a flat response, with a row per channel, for the caller to multiply the bands into. */
    AudioBufferView<MyComplex<double>> resetResponse() noexcept;

    /** The gain for that response, within ±12 dB. At each point the louder channel counts. */
    double compute() noexcept;

    /** What compute() last gave, or 0 dB before it ever ran. */
    double cachedGain() const noexcept { return lastGainDb; }

private:
    std::array<double, numPoints> frequencies {};
    ABuffer<MyComplex<double>> response;
    double lastGainDb = 0.0;
};
} // namespace dsp1d
