/*
 * Measures a fold of a row against the row itself and decides whether one fold may be taken in
 * place of others. The constructor finds the unfolded row's spectrum and energies once; the call
 * operator reads each fold's samples and spectrum against them and returns the figures as a
 * Judged. The two free functions compare such figures alone and need no transform.
 */
#include "dsp/resampling/FoldJudge.h"

#include "dsp/fft/FFTKernel.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace dsp1d::ResponseFold
{
// Members are initialised in the order the class declares them, and later ones use earlier ones:
// power needs reference, and cut needs both. With a size of 8192, numAhead 100 and length 10000,
// judged is 8092. The bands are kept by reference and must outlive the judge.
FoldJudge::FoldJudge (const Row& row, const Row& whole, const FoldBands& bands, FFTKernel<double>& fft,
                      CutMeasure measure)
    : bands (bands),
      size (fft.size()),
      judged (std::min (row.numAhead + row.length, size) - row.numAhead),
      binHz (bands.targetRate / size),
      reference (fft, aheadWrapped (row, size, judged).data(), size),
      power (energies (reference)),
      cut (measure == CutMeasure::overTheWholeRow
               ? cutBandOf (whole, row, bands, heardBins (bands.heardTop, binHz, power.size()), reference, size, judged)
               : std::nullopt)
{}

Judged FoldJudge::operator() (std::vector<double> y, const Bins& ofFold) const
{
    const auto energy = energies (ofFold);
    double above = 0;

    for (std::size_t k = 0; k < bins(); ++k)
        above += hzOf (k) >= bands.fileNyquist ? energy[k] : 0.0;

    const double peak = std::transform_reduce (
        y.begin(), y.end(), 0.0, [] (double a, double b) { return std::max (a, b); },
        [] (double sample) { return std::abs (sample); });

    const auto cutEnergies =
        cut ? std::optional<CutEnergies> ({ cut->ofReference(), cut->of (y, ofFold) }) : std::nullopt;

    // The samples are moved away here, so the peak and the cut band's energies, which read them,
    // must be found before.
    return Judged { .y = std::move (y),
                    .miss = bandMiss (power, energy, binHz, bands, cutEnergies),
                    .delay = worstDelay (ofFold, reference, bands),
                    .above = above,
                    .beyond = energyBeyond (energy),
                    .peak = peak };
}

double FoldJudge::energyBeyond (const std::vector<double>& energy) const noexcept
{
    double beyond = 0;

    // A bin exactly on fitTop is left out, whereas the sum above the file's Nyquist takes in a bin
    // exactly on it.
    for (std::size_t k = 0; k < bins(); ++k)
        beyond += hzOf (k) > bands.fitTop ? energy[k] : 0.0;

    return beyond;
}

// Each limit is the worse of the two folds' figures, taken one by one: shapes of 0.30 and 0.20 dB
// let the candidate reach 0.30 plus the tolerance.
bool keepsAsWellAsEither (const Judged& candidate, const Judged& taken, const Judged& other, double marginDb,
                          double tolerance)
{
    const auto within = [&] (double figure, double a, double b) { return figure <= std::max (a, b) + tolerance; };
    return candidate.miss.heardDb <= marginDb
           && within (std::abs (candidate.miss.levelDb), std::abs (taken.miss.levelDb), std::abs (other.miss.levelDb))
           && within (candidate.miss.shapeDb, taken.miss.shapeDb, other.miss.shapeDb)
           && within (candidate.miss.wideShapeDb, taken.miss.wideShapeDb, other.miss.wideShapeDb)
           && within (candidate.delay, taken.delay, other.delay) && candidate.peak <= taken.peak;
}

bool keepsEveryFigureOf (const Judged& candidate, const Judged& other, double marginDb)
{
    // The delay gets a tenth of keptTolerance, and the peak no slack at all.
    constexpr double roundedDelay = 1.0e-6;
    const auto within = [] (double figure, double of) { return figure <= of + keptTolerance; };
    return candidate.miss.heardDb <= marginDb
           && within (std::abs (candidate.miss.levelDb), std::abs (other.miss.levelDb))
           && within (candidate.miss.shapeDb, other.miss.shapeDb)
           && within (candidate.miss.wideShapeDb, other.miss.wideShapeDb)
           && candidate.delay <= other.delay + roundedDelay && candidate.peak <= other.peak;
}
} // namespace dsp1d::ResponseFold
