#pragma once

#include "dsp/resampling/FoldJudge.h"

#include <functional>
#include <optional>

namespace dsp1d::ResponseFold
{
/** A last pass over a fold that puts more above the file's Nyquist than it must. The energy above the highest heard
    band is an exact quadratic form of the fold's samples 1 .. `M` (0 .. `M` with `firstToo`); a few Gauss-Newton
    steps bring it down under constraints taken to first order on the transform of `finer`: every band below the top
    ones held at the fold taken's energy, in parts no wider than half of what the correction resolves, so that no
    step moves energy within a band; each timed band within the fold taken's worst delay, and each top band within a
    hundredth of a dB inside `marginDb`, by active sets of rows added where a step would take a band past them. Each
    step aims the held figures back at the fold taken's, so the path may come back within them after a step that
    leaves them. A fold is taken only where `keeps` takes it on `judge`'s bins, `finer` finds every figure of the
    fold taken, or of `held` where that keeps one worse, kept to within `tolerance`, and no more above the Nyquist or
    above the highest heard band, and it puts less above the Nyquist than every fold taken before it on the path.
    With `firstToo` the steps move the first sample as well, never to more than the fold taken's in magnitude, each
    step halved until its fold is taken. `trust` weighs the change of the bins up to the highest heard band against
    the energy above it, 1 as the first steps weigh it: a heavier weight takes shorter steps, which stay nearer their
    first order. With `projecting`, each step, halved as with the first sample, is brought back onto the held figures
    before it is judged, the bands below aimed a little nearer the level, and its fold taken only where it also keeps
    the fine structure of the fold taken on both transforms. The fold with the least there, or none.
    `fft` and `finerFft` are the two judges' transforms; the caller's thread only. */
std::optional<Judged> lighterAbove (const FoldJudge& judge, FFTKernel<double>& fft, const FoldJudge& finer,
                                    FFTKernel<double>& finerFft, const Judged& taken, int M, bool firstToo,
                                    const Judged& held, double tolerance, double trust, bool projecting,
                                    double marginDb, const std::function<bool (const Judged&)>& keeps);
} // namespace dsp1d::ResponseFold
