/*
 * Turns two dB spectra into a correction curve and the curve into FIR taps. Both are smoothed and
 * subtracted; each row then loses its level, is scaled, limited and faded, and the rows are
 * averaged before the filter is designed. Sizes, frequency mapping and limits come from the
 * settings at each call, so those must be set first.
 */
#include "cabinet/match/EQMatchKernel.h"

#include <cmath>

namespace er3
{
namespace
{
constexpr auto firWindow = dsp1d::WindowType::kaiser20;
constexpr int smoothingPasses = 6;
constexpr double levelBandLowHz = 300.0, levelBandHighHz = 5000.0;
constexpr double widestKneeDb = 6.0, silenceDb = -300.0;

int truncateWithin (double value, int highest) noexcept
{
    // Clamped before the cast, since a double too large for an int must not be converted.
    return static_cast<int> (std::clamp (value, 0.0, static_cast<double> (highest)));
}

// Bends smoothly into the limit. With a range of 18 and a knee of 6, values up to 12 pass
// unchanged, 18 becomes 16.5, and from 24 on the result is 18. A range of 0 makes the knee 0 too,
// and both branches then avoid the division.
double softLimit (double db, double rangeDb) noexcept
{
    const auto knee = std::min (widestKneeDb, rangeDb);
    const auto over = std::abs (db) - rangeDb;
    if (over <= -knee)
        return db;
    return std::copysign (over < knee ? std::abs (db) - (over + knee) * (over + knee) / (4.0 * knee) : rangeDb, db);
}

/** Two parabolas from 0 to 1. */
double ease (double u) noexcept
{
    return u < 0.5 ? 2.0 * u * u : 2.0 * u * (2.0 - u) - 1.0;
}

/** 0 before `start`, and 1 from `end` on. */
double progress (int bin, int start, int end) noexcept
{
    // Testing the end first means that equal bounds never lead to a division by zero.
    return bin >= end ? 1.0 : bin < start ? 0.0 : static_cast<double> (bin - start) / (end - start);
}
} // namespace

void EQMatchKernel::compute (Spectrum target, Spectrum source, bool linearPhase)
{
    curve.resize (source.rows, settings.fftSize / 2 + 1);
    smoother.smooth (curve, target, smoothingPasses, settings.smoothing);
    curve.view().subtractFrom (smoother.smoothTo (source, smoothingPasses, settings.smoothing));

    auto meanOffset = 0.0;
    for (int r = 0; r < curve.rows(); ++r)
    {
        const auto offset = levelOffset (curve.rowView (r));
        meanOffset += offset / curve.rows();

        const auto row = curve.view().rowSpan (r);
        for (auto& db : row)
            db = softLimit ((db - offset) * settings.depth, settings.rangeDb);
        fadeBeyondThresholds (row);
    }

    averageRows();
    // The level returns only after the other steps, so depth, limit and fades do not alter it.
    if (!settings.removeLevel)
        curve.view().addScalar (meanOffset);
    designFir (linearPhase);
}

// Equal spectra differ by 0 dB, which depth, limit and fades leave at 0.
void EQMatchKernel::resetToFlat (int bins, bool linearPhase)
{
    dsp1d::ABuffer<double> silence (1, bins);
    silence.view().fill (silenceDb);
    compute (silence, silence, linearPhase);
}

double EQMatchKernel::levelOffset (Spectrum row) const
{
    const auto binsIn = [this] (double hz) { return hz / settings.sampleRate * settings.fftSize; };
    const auto lastBin = row.length - 1;
    const auto first = truncateWithin (binsIn (levelBandLowHz), lastBin);
    // At 44100 Hz and an FFT size of 8192, the band starts at bin 55 and spans 873 bins. A median
    // keeps a few sharp peaks from shifting the level.
    return row.slice (first, truncateWithin (binsIn (levelBandHighHz - levelBandLowHz), lastBin - first)).median();
}

void EQMatchKernel::fadeBeyondThresholds (std::span<double> row) const noexcept
{
    const auto bins = static_cast<int> (row.size());
    const auto binAt = [&] (double hz) { return truncateWithin (hz * bins / (settings.sampleRate * 0.5), bins - 1); };
    const auto lowStart = binAt (settings.lowThresholdHz * 0.7), lowEnd = binAt (settings.lowThresholdHz * 1.1);
    const auto highStart = binAt (settings.highThresholdHz * 0.9), highEnd = binAt (settings.highThresholdHz * 1.3);

    for (int bin = 0; auto& db : row)
    {
        // For 20 Hz, 4097 bins and a rate of 44100 Hz, the low fade runs from bin 2 to bin 4, so
        // bin 3 is halved.
        db *= ease (progress (bin, lowStart, lowEnd)) * ease (1.0 - progress (bin, highStart, highEnd));
        ++bin;
    }
}

void EQMatchKernel::averageRows() noexcept
{
    if (curve.rows() < 2)
        return;

    // A view, not a copy: row 0 itself collects the sum, which is why the loop starts at 1.
    const auto mean = curve.rowView (0);
    for (int r = 1; r < curve.rows(); ++r)
        mean.addFrom (curve.rowView (r));
    mean.divideByScalar (curve.rows());
    curve.copyFrom (mean);
}

void EQMatchKernel::designFir (bool linearPhase)
{
    fir.resize (curve.rows(), settings.fftSize);

    if (linearPhase)
    {
        if (linearPhaseFft.size() != settings.fftSize)
            linearPhaseFft.init (settings.fftSize, firWindow, true);
        linearPhaseFft.linearPhaseFromDb (fir, curve, true);
        return;
    }

    minPhase.init (settings.fftSize, firWindow);
    for (int r = 0; r < curve.rows(); ++r)
        minPhase.designRow (fir.view().rowSpan (r), curve.view().rowSpan (r), silenceDb);
}
} // namespace er3
