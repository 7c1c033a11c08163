/*
 * Turns the newest audio frame into a display curve by way of the spectrum, band, ballistics and
 * resample stages. getSpectrum() drives this: analysePending() calls back into analyseFrame(),
 * whose result stays in the resample stage until it is copied out. The analysis lock guards the
 * settings and stages, and methods that hold it call base methods that take it again, so it has to
 * be re-entrant.
 */
#include "dsp/display/SpectrumDisplayKernel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace dsp1d
{
SpectrumDisplaySettings SpectrumDisplayKernel::getSettings() const
{
    const std::scoped_lock guard (analysisLock);
    return state.settings;
}

void SpectrumDisplayKernel::setSettings (const SpectrumDisplaySettings& settings)
{
    const std::scoped_lock guard (analysisLock);
    state.settings = settings;
    state.resample.configure (settings);
    configureAnalysis (getNumChannels());
}

void SpectrumDisplayKernel::setSampleRateAndChannels (float sampleRate, int channels)
{
    const std::scoped_lock guard (analysisLock);
    state.sampleRate = std::trunc (static_cast<float> (rateOrDefault (sampleRate)));
    outputChannels = channels;
    configureAnalysis (channels);
}

void SpectrumDisplayKernel::configureAnalysis (int channels)
{
    // The spectrum stage is configured first, because the bands and the frame length both depend
    // on its fftSize().
    state.spectrum.configure (state.settings, state.sampleRate);
    state.ballistics.configure (state.settings);
    state.bands.configure (state.settings, state.sampleRate, state.spectrum.fftSize());
    setChannelsAndFrameLength (channels, state.spectrum.fftSize());
}

void SpectrumDisplayKernel::setDisplayFrequencies (const float* hz, int count)
{
    const std::scoped_lock guard (analysisLock);
    applyDisplayFrequencies (hz, count);
}

bool SpectrumDisplayKernel::trySetDisplayFrequencies (const float* hz, int count)
{
    const std::unique_lock guard (analysisLock, std::try_to_lock);
    if (guard)
        applyDisplayFrequencies (hz, count);
    return guard.owns_lock();
}

void SpectrumDisplayKernel::applyDisplayFrequencies (const float* hz, int count)
{
    // Clamped before the cast to std::size_t below, where -1 would become a huge length.
    outputLength = std::max (count, 0);
    outputChannels = getNumChannels();
    state.resample.setFrequencies ({ hz, static_cast<std::size_t> (outputLength) }, state.settings);
    state.ballistics.reset();
}

void SpectrumDisplayKernel::reset()
{
    // Held across both steps, so that no analysis runs between clearing the audio and resetting
    // the ballistics.
    const std::scoped_lock guard (analysisLock);
    clearBuffers();
    state.ballistics.reset();
}

void SpectrumDisplayKernel::getSpectrum (ABuffer<float>& out)
{
    // The display must not wait for the message thread, which may be building buffers and plans under the lock.
    const std::unique_lock guard (analysisLock, std::try_to_lock);

    if (!guard)
        return;

    analysePending();
    out.resize (outputChannels, outputLength);
    // While the kernel is disabled, analysePending() returns early and this copies the result that
    // the resample stage already holds.
    out.copyFrom (state.resample.lastResult());
}

void SpectrumDisplayKernel::analyseFrame (AudioBufferView<const float> newest)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto points = state.bands.process (state.spectrum.process (newest));
    state.resample.process (state.ballistics.process (points));
}
} // namespace dsp1d
