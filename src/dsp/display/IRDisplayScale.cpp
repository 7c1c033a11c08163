/*
 * Draws the spectrum of a block of samples in decibels, by an FFT whose bins are then read at the
 * positions of a frequency map.
 */
#include "dsp/display/IRDisplayScale.h"

#include "dsp/math/SampleTime.h"

#include <utility>

namespace dsp1d
{
void IRDisplayScale::configure (int fftSize, int numPoints, float minHz, float maxHz, WindowType window,
                                SpecScale2<float>::Ptr scale)
{
    const auto orKept = [] (auto wanted, auto present) { return wanted == keep ? present : wanted; };

    fft.init (orKept (fftSize, fft.size()), window, false);
    spectrum.resize (1, fft.numBins());

    if (scale != nullptr)
        map.setScale (std::move (scale));

    // Read before the map is configured again, so that an argument equal to `keep` falls back on
    // the value in force until now.
    const auto present = map.getSettings();
    map.configure (orKept (numPoints, present.numPoints), fft.numBins(), static_cast<float> (defaultSampleRate),
                   orKept (minHz, present.minHz), orKept (maxHz, present.maxHz));
}

void IRDisplayScale::process (AudioBufferView<float> dst, AudioBufferView<const float> src) noexcept
{
    fft.magnitudeDb (spectrum, src, false, WindowNorm::byMean);
    // A `dst` longer than the map's table gets the bins copied unscaled.
    map.forwardMap().applyOrCopy (dst, spectrum);
}
} // namespace dsp1d
