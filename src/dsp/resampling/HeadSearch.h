#pragma once

#include "dsp/resampling/FoldJudge.h"

#include <vector>

namespace dsp1d
{
template <typename T>
class FFTKernel;
}

/** The search over a fold's head on the exact forms of its figures: with every sample but 1 .. M fixed, each band's
    energy, the energy above the file's Nyquist and above the highest heard band are quadratic forms in those samples
    (Toeplitz, from the bins they count), and each timed band's cross spectrum with the response is linear in them.
    A sequential quadratic programme on those forms, with the Hessian of the Lagrangian (each band's form weighted by
    its multiplier) so that its steps follow the bands' curvature, finds the head that puts least above the Nyquist on
    one reading with every figure of every reading held to its bound. Called by the thread that folds a response. */
namespace dsp1d::ResponseFold
{
/** What a reading's figures are held to: the level, both shapes and every heard band in dB, each timed band's delay in
    samples, and the energies above the Nyquist and above the highest heard band. */
struct HeadBounds
{
    double levelDb, shapeDb, wideShapeDb, heardDb, delay, above, beyond;
};

/** A bin in which the head's change may put no more than `most` of magnitude, in any direction: a bin where the
    response has content, whose magnitude and phase are held near the start's inside the sixth-octave bands. */
struct HeldBin
{
    std::size_t k;
    double most;
};

/** One reading of a fold's figures: the judge whose bins and reference it reads on, the transform of its size, the
    heard bands as it counts their bins, the bands it times, and the bounds it holds them to. Each timed band is held on
    the side of its time the start has it, unless `eitherSide`, and each bin of `held` near the start's. */
struct HeadReading
{
    const FoldJudge* judge;
    FFTKernel<double>* fft;
    std::vector<HeardBins> heard;
    std::vector<TimedBand> timed;
    HeadBounds bounds;
    std::vector<HeldBin> held = {};
    // Where not negative, each heard band is also held no further out than the start has it, by this many dB.
    double aroundItsOwnDb = -1;
    // Whether a timed band may cross to the other side of its time, within its bound on either side.
    bool eitherSide = false;
};

/** The fold `start` with its samples 1 .. `M` searched, in at most `mostSteps` steps, for the least energy above the
    file's Nyquist on `readings[lightened]`, every figure of every reading within its bounds, each sample moved within
    `peak`: samples 1 .. `M` of each head the forms find within every bound that puts less there than `start` and than
    every one found before it, in the order found, so that the last is the lightest; none where they find no such head.
    The forms are exact, so what the search holds is what those readings read of the fold as it comes out; a caller
    judges each as stored, and may take an earlier one where the stored samples of a later one read past its checks.
    With `firstToo` the head is samples 0 .. `M`, the first moved within its magnitude in `start` and `peak`, never
    above either. */
std::vector<std::vector<double>> headSearch (const std::vector<double>& start, int M, int mostSteps, double peak,
                                             const std::vector<HeadReading>& readings, std::size_t lightened,
                                             bool firstToo = false);
} // namespace dsp1d::ResponseFold
