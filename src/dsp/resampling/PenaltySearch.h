#pragma once

#include "dsp/resampling/FoldJudge.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace dsp1d::ResponseFold
{
/** What a searched fold is held to: its mean level, its shapes to 8 kHz and to the top of the timed band and every
    heard band, in dB; the delay of every timed band, in samples; the magnitude of every sample it moves; and its
    energy above the highest heard band. Where `eachBandAsTheStart`, each band to 8 kHz and to the top of the timed
    band is held no further from the response, nor any timed band later, than in the start as well. Where only
    `eachTimedBandAsTheStart`, each timed band is held on the side of its time the start has it, no later than there
    or than the bound less twice as far as readings of a band's delay against another reference may lie apart,
    whichever is later, and no further to the other side than the latter; the other bands to the bounds alone. */
struct SearchBounds
{
    double levelDb, shapeDb, wideShapeDb, heardDb, delay, peak, beyond;
    bool eachBandAsTheStart = true, eachTimedBandAsTheStart = false;
    /** Where `eachBandAsTheStart` too, each timed band that lies in the start within as far of the delay bound as
        readings of a band's delay against another reference may lie apart is held on the side of its time the start
        has it, turned to the other side by no more than those readings may lie apart, nor than it lies from its time
        in the start. */
    bool eachLateBandOnItsSide = false;
};

/** Heard bands and the bands to 8 kHz that are timed, on the bins of a judge, as a reading counts the bins of each,
    and the bounds they are held to; each band held to the bounds alone. */
struct CountedBands
{
    std::vector<HeardBins> heard;
    std::vector<TimedBand> timed;
    SearchBounds bounds;
};

/** A bin in which the change from the start may put no more than `most` of magnitude, in any direction. */
struct HeldChange
{
    std::size_t k;
    double most;
};

/** What a search holds of the fold's structure inside the sixth-octave bands, on the judge's bins: `magnitudes`, bands
    each held no further from the response than its bounds, against their own level; and the change in each bin of
    `changes`. */
struct HeldInside
{
    std::optional<CountedBands> magnitudes;
    std::vector<HeldChange> changes;
};

/** A search over the samples 1 .. `M` of the fold `start` for the least energy above the file's Nyquist, every figure
    held within `bounds` by a penalty that grows round by round, and, where the bounds ask it, each band to 8 kHz and
    to the top of the timed band no further from the response, nor any timed band later, than in `start`: a band
    that is not the worst on `judge`'s bins may be on finer ones. The figures are those `judge` measures, as smooth
    functions of the samples; each round is a quasi-Newton descent (L-BFGS) at a heavier weight from where the last
    ended, and the rounds run again from `start` with the bounds pressed further inside until `take`, handed each
    round's fold to judge, has taken one. The first sample and the samples after `M` stay as `start` has them.
    Nothing is searched where `M` is 0 or lies past the last of the samples `judge` takes, or `start` is shorter than
    those. Where `inside` is given, what it holds is held by the penalty too. `fft` is the judge's transform; the
    caller's thread only. */
void penaltySearch (const FoldJudge& judge, FFTKernel<double>& fft, const std::vector<double>& start, int M,
                    const SearchBounds& bounds, const std::function<bool (const std::vector<double>&)>& take,
                    const HeldInside& inside = {});

/** The same search with each figure held by a multiplier as well as its penalty (an augmented Lagrangian): after each
    descent the multipliers move by how far each figure is over its bound, and the penalty grows only where they come
    no nearer, so that the fold comes to the bounds themselves, where the penalty alone stops short of what they allow.
    It runs first on `judge`'s bins alone; where that fold puts a hundredth less above the Nyquist than `start` or
    more, and `finerJudge`'s bins read its level and shapes no further past `start`'s than the deepest pressing, it
    runs on and from it with every figure held on those bins as well, whose readings of a fold pressed to its bounds
    move from the judge's by more than the bounds' margins, and the bands of each of `alsoOnFiner`, on those bins,
    held to their own bounds; `take` is handed the fold after each descent there. The first sample and the samples
    after `M` stay as `start` has them. `fft` and `finer` are the judges' transforms; the caller's thread only. */
void multiplierSearch (const FoldJudge& judge, FFTKernel<double>& fft, const FoldJudge& finerJudge,
                       FFTKernel<double>& finer, const std::vector<double>& start, int M, const SearchBounds& bounds,
                       const std::vector<CountedBands>& alsoOnFiner,
                       const std::function<bool (const std::vector<double>&)>& take);
} // namespace dsp1d::ResponseFold
