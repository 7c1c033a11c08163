#pragma once

#include "cabinet/match/WindowedEffect.h"
#include "core/threads/SpinLocks.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/math/SampleTime.h"
#include "dsp/spectrum/TiltWeights.h"
#include "framework/state/DumpObj.h"

#include <atomic>

namespace dsp1d
{
template <typename T>
class IIRMeanSpectrum;

/** The long-term spectrum of a signal, tilted by 3 dB an octave so that pink noise reads flat. Each bin rises quickly
    and falls very slowly, so the pauses between notes don't count.

    The audio thread calls process(), which never waits. Any thread may call getSpectrumDb(). The owner serialises the
    rest, which allocates. Whatever throws leaves the average as it was.
*/
template <>
class IIRMeanSpectrum<float> final : private WindowedEffect<float>
{
public:
    void initialise (int channels, int frameLength, WindowType, bool periodicWindow);

    int getFrameLength() const noexcept { return fft.size(); }
    int getNumBins() const noexcept { return fft.numBins(); }

    /** Moves the average to the bins of the new rate. */
    void setSampleRate (double);

    /** Drops the block if another thread is changing the average. */
    void process (AudioBufferView<const double>) noexcept;

    /** Adds a whole recording. A rate of 0 or less stands for the analyser's own. */
    void feed (AudioBufferView<const float>, float sampleRate = 0.0f);

    /** The recording at the analyser's rate. Throws the integer 3 for an absurd rate. */
    ABuffer<float> resampleForAnalysis (AudioBufferView<const float>, float sampleRate) const;

    void clear() noexcept;

    /** One row of getNumBins() values. An empty bin reads -300 dB. */
    ABuffer<float> getSpectrumDb() const;
    void copySpectrumDb (AudioBufferView<float> db) const noexcept;

    /** Takes row 0. Throws the integer 3 unless it has getNumBins() values and a rate that a session may have. */
    void setSpectrumDb (AudioBufferView<const float> db, float sampleRate);

    /** One row of linear magnitudes, and the sample rate that its bins belong to. */
    struct Spectrum
    {
        ABuffer<float> bins;
        float sampleRate;
    };

    DumpObj writeState() const;

    /** What writeState() gives after clear(). */
    DumpObj writeEmptyState() const;

    /** Reads and checks a state without changing anything. Throws as setSpectrumDb() and DumpObj::get() do, and
        the integer 3 for a magnitude that no average comes to: negative, not a number, or beyond 1e20. */
    Spectrum readStoredSpectrum (const DumpObj&) const;

    /** Installs what readStoredSpectrum() gave. */
    void restore (Spectrum);

    void readState (const DumpObj& state) { restore (readStoredSpectrum (state)); }

private:
    void processFrame (AudioBufferView<const float>) noexcept override;
    void install (Spectrum, float analysisRate);
    void requireShape (AudioBufferView<const float>) const;

    FFTKernel<float> fft;
    TiltWeights tilt;
    float riseCoefficient = 0.0f, fallCoefficient = 0.0f;
    std::atomic<float> rate { static_cast<float> (defaultSampleRate) };

    // `busy` guards the stream and these. It is taken after `copyLock`.
    mutable BackoffSpinLock busy;
    ABuffer<float> magnitudes, average;

    // Moving to other bins loses detail, and hosts often load state at a stand-in rate before they prepare. So until
    // audio changes the average, every move starts again from what was first installed.
    Spectrum origin {};
    bool originIsCurrent = false;

    mutable BackoffSpinLock copyLock;
    ABuffer<float> readerCopy;
};
} // namespace dsp1d
