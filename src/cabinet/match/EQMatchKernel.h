#pragma once

#include "cabinet/match/MinPhaseDesigner.h"
#include "dsp/math/SampleTime.h"
#include "dsp/spectrum/SpectralSmoother.h"

namespace er3
{
/** Designs the FIR that bends one spectrum towards another. One thread at a time, and not the audio thread. */
class EQMatchKernel
{
public:
    using Spectrum = dsp1d::AudioBufferView<const double>;

    struct Settings
    {
        int fftSize = 8192;    ///< The FIR's length. Spectra have half as many bins, plus one.
        double rangeDb = 36.0; ///< The most boost or cut.
        double smoothing = 0.1, depth = 1.0;

        /** Whether the difference in loudness, measured from 300 to 5000 Hz, stays out of the filter. */
        bool removeLevel = false;

        /** The curve fades to 0 dB round these. */
        double lowThresholdHz = 20.0, highThresholdHz = 22000.0;
        double sampleRate = dsp1d::defaultSampleRate;
    };

    Settings settings;

    /** Both spectra are in dB. The results have as many rows as the source, all alike. */
    void compute (Spectrum target, Spectrum source, bool linearPhase);

    /** A curve of 0 dB, and a single tap. */
    void resetToFlat (int bins, bool linearPhase);

    /** Zeroes the curve, but not the FIR. */
    void clear() noexcept { curve.clear(); }

    /** A linear-phase FIR is centred on tap fftSize / 2. */
    const dsp1d::ABuffer<double>& getFir() const noexcept { return fir; }
    const dsp1d::ABuffer<double>& getCurveDb() const noexcept { return curve; }

private:
    double levelOffset (Spectrum row) const;
    void fadeBeyondThresholds (std::span<double> row) const noexcept;
    void averageRows() noexcept;
    void designFir (bool linearPhase);

    dsp1d::ABuffer<double> curve, fir;
    dsp1d::SpectralSmoother smoother;
    dsp1d::FFTKernel<double> linearPhaseFft;
    MinPhaseDesigner minPhase;
};
} // namespace er3
