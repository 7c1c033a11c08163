#pragma once

#include "dsp/resampling/FoldJudge.h"

#include <functional>
#include <optional>
#include <vector>

/** The timing of a fold as the session hears it: its samples scaled to the new rate's level and stored in single
    precision, timed on a transform finer than the judge's. The rounding to single precision alone moves the delay of
    the lowest timed band by a few millionths of a sample, and a correction held to the judge's bins may turn that band
    by as much again, so folds that the judge finds equally timed may be stored a hundred-thousandth of a sample apart.
    Called by the thread that folds a response. */
namespace dsp1d::ResponseFold
{
/** The fold `y` as it is stored, its samples times `ratio` in single precision, brought back to its own level. */
std::vector<double> stored (const std::vector<double>& y, double ratio);

/** The worst delay, in samples, of the fold `y` stored with its samples times `ratio` in single precision, as
    `finerJudge` times it on `finer`. */
double storedDelay (const FoldJudge& finerJudge, FFTKernel<double>& finer, const std::vector<double>& y, double ratio);

/** The delay, in samples, of each band that storedDelay() times, of the fold `y` stored so, with its sign: positive
    where the band comes later than the response's, negative where it comes earlier. */
std::vector<double> storedBandDelays (const FoldJudge& finerJudge, FFTKernel<double>& finer,
                                      const std::vector<double>& y, double ratio);

/** The fold `y` with its samples 1 .. M corrected by the least they can be, so that stored as storedDelay() stores
    it, it comes no later than `target`: each timed band later than that is turned back to it, and each band near it
    held, with the energy of every heard band, of the bins between the highest and the file's Nyquist and of all above
    it held, to first order. The correction is so small that these move by less than the rounding of the stored
    samples. The rounding of each new fold moves its delay and its figures afresh, so the aim is pulled in by what it
    leaves over, a few times, until a fold within `target` is one that `keeps` takes. None where no aim brings one.
    Where `holdingWhatItTurns` and the turn leaves a band that was free, earlier than the aim by more than the bands
    held near it, later than the aim, that band is held too, and where it raises a sample past the peak, the peak
    sample is held where it is, if the correction spans it, and the turn found again. Where `latestAlone`, only the
    latest band is turned, and every other band left to move with it: where a correction has turned all the lowest
    bands later alike, as by a ten-thousandth of a sample, holding the bands near the latest while it is turned asks
    the correction to move them apart, which a correction this short cannot do at any small cost, where turning the
    latest alone takes them back together. */
std::optional<std::vector<double>> noLaterThan (const FoldJudge& finerJudge, FFTKernel<double>& finer,
                                                const std::vector<double>& y, int M, double ratio, double target,
                                                const std::function<bool (const std::vector<double>&)>& keeps,
                                                bool latestAlone = false, bool holdingWhatItTurns = false);

/** The fold `turned`, a turn of the fold `y` by a correction of its samples 1 .. M, with the energy of every heard
    band, of the bins between the highest and the file's Nyquist and of all above it brought back to `y`'s, and the
    delay of every band `judge` times held, to first order, on the bins of `judge`'s transform `fft`; the heard bands
    counted as the judge counts them, or counting the bins their edges cross whole where `onWholeEdges`. A turn holds
    those energies to first order only: each rises by the energy of the correction in it, and unevenly, which moves
    the level and the shapes by the square of the turn. None where the constraints cannot be factored. */
std::optional<std::vector<double>> withTheEnergiesOf (const FoldJudge& judge, FFTKernel<double>& fft,
                                                      const std::vector<double>& turned, const std::vector<double>& y,
                                                      int M, bool onWholeEdges = false);
} // namespace dsp1d::ResponseFold
