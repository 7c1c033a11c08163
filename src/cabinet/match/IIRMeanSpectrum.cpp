/*
 * Keeps one row of linear magnitudes that follows a signal's spectrum, and moves, saves and
 * restores that row. Audio enters through process() or feed(), is cut into overlapping frames by
 * the base class, and reaches the average in processFrame(). A spectrum given from outside goes
 * through install() instead, which also sets the rate and the coefficients that depend on it.
 * Spectrum readers use a second copy under its own lock, so they don't hold up the audio.
 * initialise() comes first, as it sizes the transform and the buffers.
 */
#include "cabinet/match/IIRMeanSpectrum.h"

#include "core/Exception.h"
#include "dsp/resampling/Resample.h"
#include "framework/plugin/SessionLimits.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
constexpr int hopsPerFrame = 4;
constexpr double riseMs = 150.0, fallMs = 60000.0;
constexpr float tiltDbPerOctave = 3.0f;
// As levels these are -60 dB and -300 dB.
constexpr float silentPeak = 0.001f, emptyMagnitude = 1e-15f;

// Far beyond any audio, and far enough below overflow that no transform of it overflows.
constexpr float absurdMagnitude = 1e20f;

// The values under the first two keys are linear magnitudes, not dB. A state saved under the
// present keys would not be found under changed ones.
constexpr auto averageKey = "mSpecDB", readerCopyKey = "mASyncSPecDB", rateKey = "mFS";

float onePoleCoefficient (double ms, double stepsPerSecond)
{
    return static_cast<float> (std::exp (-1000.0 / (stepsPerSecond * ms)));
}

void keepPlausible (ABuffer<float>& magnitudes)
{
    // Not-a-number fails the comparison and becomes 0, and infinity is capped.
    for (auto& magnitude : magnitudes.view().rowSpan (0))
        magnitude = magnitude > 0.0f ? std::min (magnitude, absurdMagnitude) : 0.0f;
}

/** A spectrum is measured at a session's rate, and moving one from far beyond those rates could not be done. */
void requirePlausibleRate (float sampleRate)
{
    miniwl::requireWellFormed (isSupportedSessionRate (sampleRate));
}

/** What an average can have come to: no magnitude is negative, and clipped audio never reaches the absurd. */
void requirePlausibleMagnitudes (AudioBufferView<const float> magnitudes)
{
    const auto span = magnitudes.rowSpan (0);
    // Not-a-number fails both comparisons, so it is refused here, where keepPlausible() would turn
    // it into 0.
    miniwl::requireWellFormed (
        std::ranges::all_of (span, [] (float magnitude) { return magnitude >= 0.0f && magnitude <= absurdMagnitude; }));
}
} // namespace

void IIRMeanSpectrum<float>::initialise (int channels, int frameLength, WindowType window, bool periodicWindow)
{
    initialiseFrames (channels, frameLength, frameLength / hopsPerFrame);
    // getNumBins() asks the transform, so this goes before the lines that size buffers by it.
    fft.init (frameLength, window, periodicWindow);
    magnitudes.resize (channels, getNumBins());
    install ({ ABuffer<float> (1, getNumBins()), rate }, rate);
}

void IIRMeanSpectrum<float>::setSampleRate (double newRate)
{
    // `busy` is released when the lambda returns. install() takes `copyLock` and then `busy`, so
    // holding `busy` across that call would reverse the lock order.
    auto latest = [this]
    {
        const std::scoped_lock lock (busy);
        return originIsCurrent ? origin : Spectrum { average, rate };
    }();
    install (std::move (latest), static_cast<float> (newRate));
}

void IIRMeanSpectrum<float>::install (Spectrum spectrum, float analysisRate)
{
    // The rate check and the resampling come before any member changes, so a throw from them
    // leaves everything as it was.
    requirePlausibleRate (spectrum.sampleRate);

    keepPlausible (spectrum.bins);
    // `moved` goes to the analysis rate and becomes the average. `spectrum` keeps its own bins and
    // rate and becomes the origin for later moves.
    auto moved = spectrum.bins;

    // Silence is the same at every rate, and is saved at the one that is running.
    if (!(moved.view().peak() > 0.0f))
        spectrum.sampleRate = analysisRate;
    else if (spectrum.sampleRate != analysisRate)
        resampleSpectrum (moved, moved, analysisRate, spectrum.sampleRate);

    // process() drops blocks while `busy` is held, so the slow resampling is done before this.
    const std::scoped_lock copy (copyLock);
    const std::scoped_lock lock (busy);
    tilt.configure (getNumBins(), tiltDbPerOctave, analysisRate);
    readerCopy = moved;
    average = std::move (moved);
    origin = std::move (spectrum);
    originIsCurrent = true;

    rate = analysisRate;
    // At 48000 Hz and a frame length of 4096 this gives 46.875 frames a second, hence a rise
    // coefficient of about 0.867 and a fall coefficient of about 0.9996.
    const auto framesPerSecond = static_cast<double> (analysisRate) * hopsPerFrame / getFrameLength();
    riseCoefficient = onePoleCoefficient (riseMs, framesPerSecond);
    fallCoefficient = onePoleCoefficient (fallMs, framesPerSecond);
}

void IIRMeanSpectrum<float>::process (AudioBufferView<const double> block) noexcept
{
    if (const std::unique_lock lock (busy, std::try_to_lock); lock)
        push (block);
}

ABuffer<float> IIRMeanSpectrum<float>::resampleForAnalysis (AudioBufferView<const float> audio, float sampleRate) const
{
    return sampleRate > 0.0f && sampleRate != rate ? resampleArray (audio, rate, sampleRate) : ABuffer<float> (audio);
}

void IIRMeanSpectrum<float>::feed (AudioBufferView<const float> audio, float sampleRate)
{
    // The inner call leaves the rate at its default of 0, so it skips this branch and pushes the
    // resampled audio.
    if (sampleRate > 0.0f)
        return feed (resampleForAnalysis (audio, sampleRate));

    // With `copyLock` held here, processFrame() can't count on getting it, so the readers' copy is
    // brought up to date once, after the whole recording.
    const std::scoped_lock copy (copyLock);
    const std::scoped_lock lock (busy);
    push (audio);
    readerCopy.copyFrom (average);
}

void IIRMeanSpectrum<float>::processFrame (AudioBufferView<const float> frame) noexcept
{
    // A frame that is too quiet is skipped rather than averaged in, so silence doesn't pull the
    // bins down. The negated form also rejects a peak that is not a number.
    if (const auto peak = frame.peak(); !(peak >= silentPeak && peak < absurdMagnitude))
        return;

    fft.magnitude (magnitudes, frame, false, WindowNorm::byMean);
    tilt.apply (magnitudes);

    for (int bin = 0; bin < average.length(); ++bin)
    {
        auto loudest = 0.0f;
        for (int channel = 0; channel < magnitudes.rows(); ++channel)
            loudest = std::max (loudest, magnitudes[channel][bin]);

        auto& mean = average[0][bin];
        // The distance to the new value shrinks by the coefficient. With a rise coefficient of
        // 0.867, a bin at 0 that meets 1 goes to 0.133.
        mean = (mean - loudest) * (mean < loudest ? riseCoefficient : fallCoefficient) + loudest;
    }
    // From here on the average holds audio that the origin lacks, so moves and saves must start
    // from the average.
    originIsCurrent = false;

    // The caller holds `busy` already, the reverse of the usual order. Waiting here could deadlock
    // with install(), so a missed copy is left to a later frame.
    if (const std::unique_lock copy (copyLock, std::try_to_lock); copy)
        readerCopy.copyFrom (average);
}

void IIRMeanSpectrum<float>::clear() noexcept
{
    const std::scoped_lock copy (copyLock);
    const std::scoped_lock lock (busy);
    // Without this, audio gathered before the clearing would still be part of the next frames.
    clearFrames();
    average.clear();
    readerCopy.clear();
    originIsCurrent = false;
}

ABuffer<float> IIRMeanSpectrum<float>::getSpectrumDb() const
{
    ABuffer<float> db (1, getNumBins());
    copySpectrumDb (db);
    return db;
}

void IIRMeanSpectrum<float>::copySpectrumDb (AudioBufferView<float> db) const noexcept
{
    const std::scoped_lock copy (copyLock);
    db.gainToDbFrom (readerCopy, emptyMagnitude);
}

void IIRMeanSpectrum<float>::requireShape (AudioBufferView<const float> spectrum) const
{
    if (spectrum.rows != 1 || spectrum.length != getNumBins())
        throw miniwl::malformedData;
}

void IIRMeanSpectrum<float>::setSpectrumDb (AudioBufferView<const float> db, float sampleRate)
{
    // A view without rows stays empty here, so requireShape() throws for it.
    const auto firstRow = db.sliceRows (0, std::min (db.rows, 1));
    requireShape (firstRow);

    ABuffer<float> linear (1, getNumBins());
    linear.view().dbToGainFrom (firstRow);
    install ({ std::move (linear), sampleRate }, rate);
}

DumpObj IIRMeanSpectrum<float>::writeState() const
{
    // Allocated before the locks are taken, to keep the time short in which process() drops
    // blocks.
    ABuffer<float> averageNow (1, getNumBins()), copyNow (1, getNumBins());
    float averageRate = 0.0f;
    {
        const std::scoped_lock copy (copyLock);
        const std::scoped_lock lock (busy);

        // A session that passes through other rates must come back with the spectrum it was given, not with one
        // that was moved to other bins and back.
        if (originIsCurrent)
        {
            averageNow.copyFrom (origin.bins);
            copyNow.copyFrom (origin.bins);
            averageRate = origin.sampleRate;
        }
        else
        {
            averageNow.copyFrom (average);
            copyNow.copyFrom (readerCopy);
            averageRate = rate;
        }
    }

    DumpObj state;
    state.setFloatBuffer (averageKey, averageNow);
    state.setFloatBuffer (readerCopyKey, copyNow);
    state.set (rateKey, averageRate);
    return state;
}

DumpObj IIRMeanSpectrum<float>::writeEmptyState() const
{
    const ABuffer<float> empty (1, getNumBins());
    DumpObj state;
    state.setFloatBuffer (averageKey, empty);
    state.setFloatBuffer (readerCopyKey, empty);
    state.set (rateKey, rate.load());
    return state;
}

auto IIRMeanSpectrum<float>::readStoredSpectrum (const DumpObj& state) const -> Spectrum
{
    auto stored = state.get<ABuffer<float>> (averageKey);
    requireShape (stored);
    requirePlausibleMagnitudes (stored);

    // The stored copy is the same average, or the one of a frame before.
    const auto copy = state.get<ABuffer<float>> (readerCopyKey);
    // The copy is checked but not returned, as install() makes the readers' copy afresh from the
    // average.
    requireShape (copy);
    requirePlausibleMagnitudes (copy);
    const auto storedRate = state.get<float> (rateKey);
    requirePlausibleRate (storedRate);
    return { std::move (stored), storedRate };
}

void IIRMeanSpectrum<float>::restore (Spectrum stored)
{
    install (std::move (stored), rate);
}
} // namespace dsp1d
