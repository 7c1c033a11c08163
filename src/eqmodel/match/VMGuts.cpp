#include "eqmodel/match/VMGuts.h"

#include <thread>

namespace eqmatchui
{
namespace
{
constexpr double highestAudibleHz = 22050.0;

/** What a spectrum reads above half the sample rate: far below the bottom of any display. */
constexpr float beyondLastBinDb = -1000.0f;
} // namespace

VMGuts::VMGuts (er3::EQMatcher& matcherToShow, Settings& settingsSection, juce::ReadWriteLock& curveLock)
    : Listener (matcherToShow), observed (matcherToShow), section (settingsSection), lock (curveLock)
{
    auto analysis = output.getSettings();
    analysis.range = spectrumRangeDb;
    output.setSettings (analysis);
}

VMGuts::~VMGuts()
{
    // The matcher's call uses the members, which go before the listener does.
    detach();
}

juce::Colour VMGuts::sideColour (Side side) const
{
    return juce::Colour (section.getColour (side == Side::target ? Settings::targetColour : Settings::sourceColour));
}

void VMGuts::setSampleRate (double newRate, int numChannels)
{
    rate = newRate;
    output.setSampleRateAndChannels (float (newRate), numChannels);
    {
        const juce::ScopedWriteLock writing (lock);
        resampler.setSampleRate (newRate);
    }
    refreshCurves();
}

void VMGuts::setMargins (int width, int left, int right)
{
    {
        const juce::ScopedWriteLock writing (lock);
        resampler.setMargins (width, left, right);
        audiblePoints = float (resampler.freqToDisplayPosition (highestAudibleHz)) * numPoints;
    }
    refreshCurves();
}

dsp1d::ABuffer<float> VMGuts::sideSpectrum (Side side) const
{
    return side == Side::target ? observed.getTargetSpectrum() : observed.getSourceSpectrum();
}

void VMGuts::saveSideSpectrum (const juce::File& file, Side side) const
{
    if (side == Side::target)
        observed.writeTargetSpectrumWav (file);
    else
        observed.writeSourceSpectrumWav (file);
}

bool VMGuts::tryCopy (Curve curve, Points& destination) const
{
    const juce::ScopedTryReadLock reading (lock);

    if (reading.isLocked())
        destination = stateOf (curve).points;

    return reading.isLocked();
}

void VMGuts::tryRefreshCapturingCurve()
{
    for (const auto side : bothSides)
        if (isCapturing (side))
            if (const juce::ScopedTryWriteLock writing (lock); writing.isLocked())
                copySideCurve (side);
}

void VMGuts::refreshCurves()
{
    refreshTargetCurve();
    refreshSourceCurve();
    refreshMatchedCurve();
}

void VMGuts::matcherChanged (er3::EQMatcher&)
{
    // Called under the edit lock, which comes before ours. Whoever ends this model waits for this call and may hold our
    // lock meanwhile, so it is only tried until the end begins.
    const auto matchBins = observed.getMatchCurve();
    while (!lock.tryEnterWrite())
    {
        if (isDetaching())
            return;
        std::this_thread::yield();
    }

    const struct Written
    {
        juce::ReadWriteLock& lock;
        ~Written() { lock.exitWrite(); }
    } written { lock };

    for (const auto side : bothSides)
        copySideCurve (side);
    store (Curve::matched, matchBins, 0.0f);
}

void VMGuts::refreshTargetCurve()
{
    refreshSideCurve (Side::target);
}

void VMGuts::refreshSourceCurve()
{
    refreshSideCurve (Side::source);
}

void VMGuts::refreshMatchedCurve()
{
    // This takes the edit lock, which comes before ours.
    const auto matchBins = observed.getMatchCurve();
    const juce::ScopedWriteLock writing (lock);
    store (Curve::matched, matchBins, 0.0f);
}

void VMGuts::refreshSideCurve (Side side)
{
    const juce::ScopedWriteLock writing (lock);
    copySideCurve (side);
}

void VMGuts::copySideCurve (Side side)
{
    if (side == Side::target)
        observed.copyTargetSpectrum (sideBins);
    else
        observed.copySourceSpectrum (sideBins);

    store (curveOf (side), sideBins, beyondLastBinDb);
}

void VMGuts::store (Curve curve, const dsp1d::ABuffer<float>& bins, float fill)
{
    auto& state = curves[std::size_t (curve)];
    resampler.resample (bins.view().rowSpan (0), state.points, fill);
    ++state.changes;
}
} // namespace eqmatchui
