#pragma once

#include "dsp/resampling/BandFold.h"
#include "dsp/resampling/BandMeasures.h"
#include "dsp/resampling/CutBand.h"

#include <cstddef>
#include <optional>
#include <vector>

/** What a fold of a response is judged by: the figures that it is taken or refused on, the margin that every heard
    band of it must come within, and the judge that measures them against the response itself. */
namespace dsp1d::ResponseFold
{
/** What a fold of a row gives: its samples from time zero on, how its bands miss the response's, its worst delay to
    8 kHz, its energy above the file's Nyquist and above the highest heard band, and its peak. */
struct Judged
{
    std::vector<double> y;
    BandMiss miss;
    double delay = 0, above = 0, beyond = 0;
    double peak = 0; // the largest magnitude of its samples
};

/** The margin, in dB, within which each heard band of a fold must meet the response's, each relative to its own level,
    as the steps of a row's fold hold them (a fold folded again may hold them to a wider one).
 */
constexpr double heardBoundDb = 0.95;

/** A figure of a fold counts as kept to this, in dB or in samples: ten times finer than the figures are reported. */
constexpr double keptTolerance = 1.0e-5;

/** How far past a bound a fold's level, shapes and delay as stored may lie where a step is taken for what it mends
    within that scatter alone: a tenth of what a figure counts as kept to, about what storing the samples moves them by
    and what those readings scatter by from one step of the ladder to the next. */
constexpr double storedScatter = keptTolerance / 10;

/** How far apart, in samples, readings of a low band's delay against another reference may lie from the judge's. */
constexpr double readingsApart = 2.5e-4;

/** Where the band cut at the top of what is heard of a row longer than the judge's transform is measured: over the
    whole row (CutBand), or, as every other band, on the start that the transform holds. */
enum class CutMeasure
{
    overTheWholeRow,
    onTheStart
};

/** Judges the folds of one row against the row itself, with nothing folded, on one transform of `fft`. The fold
    changes only the first samples, so the spectra that judge it need only the start of a long response: as much of it
    as the transform holds, and the fold's row up to where that ends; only the band cut at the top of what is heard,
    which may be narrower than a few of these bins, is measured over the whole of a longer response (CutBand). */
class FoldJudge
{
public:
    /** `row` is what the transform takes, `whole` the row whose band cut at the top of what is heard is measured: the
        same row, or the whole of one whose start `row` is, brought down smoothly to its end. */
    FoldJudge (const Row& row, const Row& whole, const FoldBands& bands, FFTKernel<double>& fft,
               CutMeasure measure = CutMeasure::overTheWholeRow);

    /** The figures of the fold `y`, whose transform over `judged` samples is `ofFold`. */
    Judged operator() (std::vector<double> y, const Bins& ofFold) const;

    /** The energy of the bins `energy` above the highest heard band. */
    double energyBeyond (const std::vector<double>& energy) const noexcept;

    std::size_t bins() const noexcept { return power.size(); }
    double hzOf (std::size_t k) const noexcept { return static_cast<double> (k) * binHz; }

    const FoldBands& bands;
    const int size;                  // the points of the transform
    const int judged;                // the samples of the row from time zero on that it takes
    const double binHz;              // the width of its bins
    const Bins reference;            // the row's, with its samples ahead of time zero wrapped to the end
    const std::vector<double> power; // the energy of the reference in each bin
    const std::optional<CutBand> cut;
};

/** Whether `candidate` keeps every heard band within `marginDb`, and the level, the shapes, the timing and the peak
    as well as `other`. The delay is that of the latest band alone, and a fold may turn another band later by more than
    it moves that one, so it may come later only by what the rounding of the solve leaves, a millionth of a sample. */
bool keepsEveryFigureOf (const Judged& candidate, const Judged& other, double marginDb);

/** Whether `candidate` keeps every heard band within `marginDb`, the level, the shapes and the timing as well as
    `taken`, or as `other` where that keeps one worse, each to within `tolerance`, and its peak no higher than
    `taken`'s. */
bool keepsAsWellAsEither (const Judged& candidate, const Judged& taken, const Judged& other, double marginDb,
                          double tolerance = keptTolerance);
} // namespace dsp1d::ResponseFold
