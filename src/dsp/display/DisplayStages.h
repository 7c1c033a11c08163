#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/display/SpectrumDisplaySettings.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/spectrum/TiltWeights.h"

#include <span>
#include <vector>

/** @file
    The steps from a frame of audio to a display curve. Each stage's process() allocates nothing and returns a view of
    the stage's own buffer, which is empty until it is configured.
*/
namespace dsp1d
{
/** The level of a point that has no data. */
inline constexpr float noDataDb = -200.0f;

/** Audio to the tilted magnitude spectrum of the channels' mean. */
class DisplaySpectrumStage
{
public:
    void configure (const SpectrumDisplaySettings& settings, float sampleRate);
    int fftSize() const noexcept { return fft.size(); }
    AudioBufferView<const float> process (AudioBufferView<const float> frame) noexcept;

private:
    FFTKernel<float> fft;
    ABuffer<float> mono, magnitudes;
    TiltWeights tilt;
};

/** Magnitudes to levels at logarithmically spaced points: each point's peak, or an interpolation where bins are sparse.
 */
class DisplayBandStage
{
public:
    void configure (const SpectrumDisplaySettings& settings, float sampleRate, int fftSize);
    AudioBufferView<const float> process (AudioBufferView<const float> magnitudes) noexcept;

private:
    struct Band
    {
        float centre;   // In bins.
        int first, end; // The bins nearer to this point than to its neighbours.
    };

    float levelOf (Band band) const noexcept;

    std::vector<Band> bands;
    ABuffer<float> binDb, points;
};

/** Attack and release. Times assume 30 passes a second, whatever the real rate. */
class DisplayBallisticsStage
{
public:
    void configure (const SpectrumDisplaySettings& settings);
    void reset() noexcept { curve.view().fill (floorDb); }
    AudioBufferView<const float> process (AudioBufferView<const float> points) noexcept;

private:
    float attack = 0.0f, release = 0.0f, floorDb = 0.0f;
    ABuffer<float> curve;
};

/** The curve at the frequencies that the display asks for. */
class DisplayResampleStage
{
public:
    void setFrequencies (std::span<const float> hz, const SpectrumDisplaySettings& settings);
    void configure (const SpectrumDisplaySettings& settings);
    AudioBufferView<const float> process (AudioBufferView<const float> curve) noexcept;
    AudioBufferView<const float> lastResult() const noexcept { return output; }

private:
    struct Tap
    {
        int lower, upper;
        float fraction;
    };

    std::vector<float> frequencies;
    std::vector<Tap> taps;
    ABuffer<float> output;
};
} // namespace dsp1d
