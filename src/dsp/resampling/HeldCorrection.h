#pragma once

#include "dsp/resampling/LinearSolves.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace dsp1d
{
template <typename T>
class FFTKernel;
}

/** The correction of a fold's first samples by weighted least squares, and the constraints that it keeps: the energy
    of the bands below the top ones, of all above the file's Nyquist, and the delay of the timed bands, each held to
    first order by one row of a linear constraint. */
namespace dsp1d::ResponseFold
{
struct Bins;
struct FoldBands;
struct TimedBand;

constexpr double gapWeight = 1.0e-3;   // the weight of the bins between the top bands and the file's Nyquist
constexpr double normalRidge = 1.0e-9; // a share of the diagonal added to a correction's normal equations

/** The constraint that holds the energy of the bins lo .. hi of a fold whose transform is `ofFold` under a correction
    of its samples 1 .. M, to first order: the change of their energy is twice the sum over them of Re (conj (F) C),
    C the correction's transform, so the row holds, for each corrected sample, the inverse transform of F over those
    bins, scaled to unit length. None where they hold nothing.
*/
std::optional<std::vector<double>> heldRow (const Bins& ofFold, int lo, int hi, int M, FFTKernel<double>& fft,
                                            double loShare = 1);

/** The energy of the bins from `lo` on of a fold whose transform is `ofFold`, changed to first order by a correction
    of its samples 1 .. M that is `row`: twice the sum over them of Re (conj (F) C), C the row's transform. The bin
    `lo` of either counts by `loShare`, the share of it in the bins held. */
double energySlope (const Bins& ofFold, const std::vector<double>& row, int lo, int length, FFTKernel<double>& fft,
                    double loShare = 1);

/** The constraints that hold the energy of every sixth-octave band below `top`, as bandMiss() takes them. */
std::vector<std::vector<double>> heldBandRows (const Bins& ofFold, double binHz, double top, int M,
                                               FFTKernel<double>& fft);

/** The constraints that hold, to first order, the delay of each band that worstDelay() times in which a fold
    `ofFold` comes within `slack` samples of its worst delay: a correction whose transform is C turns the cross
    spectrum X of the fold and the response `reference` in a band by Im (conj (X) sum C conj (R)) / |X|^2, which is
    what heldRow() holds of i X R over the band's bins.
*/
std::vector<std::vector<double>> heldTimingRows (const Bins& ofFold, const Bins& reference, const FoldBands& bands,
                                                 double slack, int M, FFTKernel<double>& fft);

/** The constraint of heldTimingRows() that holds the delay of the timed band `band` alone. */
std::optional<std::vector<double>> heldTimingRow (const Bins& ofFold, const Bins& reference, const TimedBand& band,
                                                  int M, FFTKernel<double>& fft);

/** The fold `fold` with the correction `change` added to its samples 1 .. change.size(). */
std::vector<double> withCorrection (const std::vector<double>& fold, const std::vector<double>& change);

/** Whether every sample of a corrected fold is finite, as it is unless its constraints were all but singular. */
bool allFinite (const std::vector<double>& y);

/** The constraints that a correction of a fold's samples 1 .. numCorrected keeps: heldBandRows(), and heldRow() of
    all above the file's Nyquist where that is held too. */
struct Held
{
    int numCorrected;
    std::vector<std::vector<double>> rows;
    double aboveSlope = 0; // held to second order: energySlope() of the last row, which holds all above the Nyquist
    // What the ladder's correction (RowFold::correctedAt()) holds the change of each of the first rows to, as a sample
    // held at a value; the rest, and every row of the pressed corrections, hold none.
    std::vector<double> targets {};
    // The bins the last row holds, from the first on, that bin counted by its share.
    int aboveFrom = 0;
    double aboveFromShare = 1;
};

/** The least-squares correction with the normal equations R c = b, R Toeplitz, under the constraints A c = t of
    heldBandRows() and heldRow(): by Lagrange's multipliers, c = R^-1 b + Q l with Q = R^-1 A' and
    (A Q) l = t - A R^-1 b. A Q is positive definite where the rows are independent; the lowest bands are nearly alike
    to a correction this short, so a ridge of a share of its mean diagonal keeps its factor sound, and leaves those
    bands held to within that share.
*/
class HeldCorrection
{
public:
    /** Factors R from the lags `normal` and the constraints `constraints` (A) under it; keeps the constraints by
        reference, so they must outlive it. The count of the lags is the correction's span M: each constraint's row
        and each right-hand side has M entries. R's factor holds about M^2 / 2 doubles (ToeplitzFactor). */
    HeldCorrection (const std::vector<double>& normal, const std::vector<std::vector<double>>& constraints);

    /** Whether the constraints could be factored; if not, no correction is found. */
    bool isSound() const noexcept { return sound; }

    /** The correction c for the right-hand side `b`, under which each constraint's row meets its entry of `targets`. */
    std::vector<double> solve (const std::vector<double>& b, const std::vector<double>& targets) const;

    /** The correction for each right-hand side of `bs`, as solve() gives it, sharing their solves of R. */
    std::vector<std::vector<double>> solve (const std::vector<std::vector<double>>& bs,
                                            const std::vector<double>& targets) const;

private:
    void meetTargets (std::vector<double>& c, const std::vector<double>& targets) const;

    ToeplitzFactor R;
    const std::vector<std::vector<double>>& A;
    std::vector<std::vector<double>> Q;
    std::size_t K;
    std::vector<double> factor;
    bool sound = true;
};
} // namespace dsp1d::ResponseFold
