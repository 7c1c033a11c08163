#include "framework/ir/IRSmoother.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/spectrum/SpectralSmoother.h"

#include <cmath>

namespace dsp1d
{
namespace
{
/** The first position at which any channel is furthest from zero. */
int findPeakIndex (AudioBufferView<const float> samples)
{
    int peakIndex = 0;
    float peak = 0.0f;

    for (int i = 0; i < samples.length; ++i)
        for (int row = 0; row < samples.rows; ++row)
            if (const float level = std::abs (samples[row][i]); level > peak)
                std::tie (peak, peakIndex) = std::pair (level, i);

    return peakIndex;
}

void smoothSpectrum (AudioBufferView<float> samples, float amount)
{
    constexpr int numPasses = 3;
    FFTKernel<float> fft (2 * samples.length);
    ABuffer<MyComplex<float>> spectrum (samples.rows, fft.numBins());
    ABuffer<float> padded (samples.rows, fft.size());
    ComplexSpectralSmoother smoother;

    fft.forwardZeroPadded (spectrum, samples, true);
    fft.inverseUnwindowed (padded, smoother.smoothTo (spectrum, numPasses, amount), true);
    samples.copyFrom (padded);
}
} // namespace

ABuffer<float> IRSmoother::process (View input, float sampleRate, float)
{
    const auto smoothing = static_cast<float> (amount->getValue());

    if (smoothing == 0.0f)
        return passOn();

    ABuffer<float> output (input);

    // A delay turns the phase from bin to bin, and the mean of such bins cancels. So the peak goes to the front
    // meanwhile, with room for its attack.
    const auto leadIn = static_cast<int> (sampleRate * 8.0f / 44100.0f);
    const int shift = std::max (findPeakIndex (input) - leadIn, 0);

    output.view().rotate (-shift);
    smoothSpectrum (output, smoothing);
    output.view().rotate (shift);
    return output;
}
} // namespace dsp1d
