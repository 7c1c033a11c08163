/*
 * Turns figures of a fold that must not move into linear constraints on its corrected samples,
 * then solves least-squares corrections that keep them. The row builders start from transforms of
 * the current fold: each keeps one band's bins, or those bins turned by the cross spectrum, and
 * takes them back to samples as a unit row. Those rows go to the solver, which factors the normal
 * equations and the constraints once and then bends each plain solution until it meets its
 * targets. The rows are first order, so they describe only the fold whose transform they were
 * built from.
 */
#include "dsp/resampling/HeldCorrection.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/math/Dispatch.h"
#include "dsp/resampling/BandMeasures.h"
#include "dsp/resampling/LinearSolves.h"
#include "dsp/resampling/ShortFold.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace dsp1d::ResponseFold
{
std::optional<std::vector<double>> heldRow (const Bins& ofFold, int lo, int hi, int M, FFTKernel<double>& fft,
                                            double loShare)
{
    // Both spectra start at zero, so bins outside lo .. hi add nothing to the row; the inverse
    // must have more than M samples, as the row reads samples 1 .. M.
    std::vector<double> re (ofFold.re.size()), im (re.size()), inverse (static_cast<std::size_t> (fft.size()));
    std::copy (ofFold.re.begin() + lo, ofFold.re.begin() + hi + 1, re.begin() + lo);
    std::copy (ofFold.im.begin() + lo, ofFold.im.begin() + hi + 1, im.begin() + lo);
    // The energy share |F|^2 has a gradient linear in the share, so F is multiplied by it once,
    // not by its root.
    re[static_cast<std::size_t> (lo)] *= loShare;
    im[static_cast<std::size_t> (lo)] *= loShare;
    fft.inverseRawSplit (inverse.data(), re.data(), im.data());

    std::vector<double> row (inverse.begin() + 1, inverse.begin() + 1 + M);
    const double length = std::sqrt (dot (row.data(), row.data(), row.size()));

    // Written as a negation so that a NaN length is refused along with zero, before anything is
    // divided by it.
    if (!(length > 0))
        return std::nullopt;

    // Unit length drops any constant scale of the inverse transform; a nonzero target must
    // therefore be given as a distance along the unit row, which energySlope() converts to energy.
    for (auto& sample : row)
        sample /= length;

    return row;
}

double energySlope (const Bins& ofFold, const std::vector<double>& row, int lo, int length, FFTKernel<double>& fft,
                    double loShare)
{
    // Entry 0 stays zero because the row begins at sample 1, so `length` must exceed the row's
    // size.
    std::vector<double> correction (static_cast<std::size_t> (length));
    std::copy (row.begin(), row.end(), correction.begin() + 1);
    const Bins ofCorrection (fft, correction.data(), length);
    double slope = 0;

    for (auto k = static_cast<std::size_t> (lo); k < ofFold.re.size(); ++k)
        slope += 2 * (k == static_cast<std::size_t> (lo) ? loShare : 1)
                 * (ofFold.re[k] * ofCorrection.re[k] + ofFold.im[k] * ofCorrection.im[k]);

    return slope;
}

std::vector<std::vector<double>> heldBandRows (const Bins& ofFold, double binHz, double top, int M,
                                               FFTKernel<double>& fft)
{
    constexpr double lowestHz = 80;
    const auto last = static_cast<int> (ofFold.re.size()) - 1;
    std::vector<std::vector<double>> rows;

    for (double hz = lowestHz; hz * FoldBands::halfSixth <= top; hz *= FoldBands::sixth)
    {
        // Rounding inward keeps the bins inside the band's edges. A band too narrow to contain one
        // takes the next bin up: with edges at 75.5 and 84.8 Hz and bins 50 Hz apart, lo is 2 and
        // hi, 1 before the clamp, becomes 2. Neighbouring low bands may so give the same row,
        // which the solver's ridge has to absorb.
        const int lo = std::clamp (static_cast<int> (std::ceil (hz / FoldBands::halfSixth / binHz)), 0, last);
        const int hi = std::clamp (static_cast<int> (hz * FoldBands::halfSixth / binHz), lo, last);

        if (auto row = heldRow (ofFold, lo, hi, M, fft))
            rows.push_back (std::move (*row));
    }

    return rows;
}

namespace
{
/** i X R over the bins of `band`, into those bins of `turned`: X the cross spectrum of the fold and the response in
    it. */
void turnInto (Bins& turned, const Bins& ofFold, const Bins& reference, const TimedBand& band)
{
    const auto& [re, im] = reference;
    const auto [crossRe, crossIm] = crossOver (ofFold, reference, band.lo, band.hi);

    for (auto k = band.lo; k <= band.hi; ++k)
    {
        // `turned` must be a separate object from `reference`, whose parts are read again for the
        // next line. With X = 1 and R = 1 the bin becomes 0 + 1i; with X = i it becomes -1.
        turned.re[k] = -(crossRe * im[k] + crossIm * re[k]);
        turned.im[k] = crossRe * re[k] - crossIm * im[k];
    }
}
} // namespace

std::vector<std::vector<double>> heldTimingRows (const Bins& ofFold, const Bins& reference, const FoldBands& bands,
                                                 double slack, int M, FFTKernel<double>& fft)
{
    const auto timed = timedBands (bands, ofFold.re.size());
    const auto delays = bandDelays (ofFold, reference, bands);
    const double worst =
        std::accumulate (delays.begin(), delays.end(), 0.0, [] (double a, double b) { return std::max (a, b); });
    std::vector<std::vector<double>> rows;
    // A copy only for its size: bins outside the band being turned hold stale values, which
    // heldRow() never reads.
    auto turned = reference;

    for (std::size_t band = 0; band < timed.size(); ++band)
    {
        // With delays 0.10, 0.40 and 0.38 and a slack of 0.05, the limit is 0.35 and only the last
        // two bands get a row.
        if (delays[band] < worst - slack)
            continue;

        turnInto (turned, ofFold, reference, timed[band]);

        if (auto row = heldRow (turned, static_cast<int> (timed[band].lo), static_cast<int> (timed[band].hi), M, fft))
            rows.push_back (std::move (*row));
    }

    return rows;
}

std::optional<std::vector<double>> heldTimingRow (const Bins& ofFold, const Bins& reference, const TimedBand& band,
                                                  int M, FFTKernel<double>& fft)
{
    auto turned = reference;
    turnInto (turned, ofFold, reference, band);
    return heldRow (turned, static_cast<int> (band.lo), static_cast<int> (band.hi), M, fft);
}

std::vector<double> withCorrection (const std::vector<double>& fold, const std::vector<double>& change)
{
    auto y = fold;

    // Sample 0 is left alone, so the fold needs at least one sample more than the change.
    for (std::size_t m = 0; m < change.size(); ++m)
        y[m + 1] += change[m];

    return y;
}

bool allFinite (const std::vector<double>& y)
{
    return std::all_of (y.begin(), y.end(), [] (double sample) { return std::isfinite (sample); });
}

// Q is solved from R and A here, so the members must stay declared in the order R, A, Q, K,
// factor.
HeldCorrection::HeldCorrection (const std::vector<double>& normal, const std::vector<std::vector<double>>& constraints)
    : R (normal, normal.size()), A (constraints), Q (R.solve (A)), K (A.size()), factor (K * K)
{
    constexpr double ridgeShare = 1.0e-8;
    double trace = 0;

    // A Q, four of its entries at a time where there are four, as wide as the processor allows.
    dispatch (
        [K = K, rows = &A, solutions = &Q, entries = factor.data()]
        {
            // A Q = A R^-1 A' is symmetric, so only its lower triangle is filled, row by row.
            for (std::size_t i = 0; i < K; ++i)
            {
                const auto* row = (*rows)[i].data();
                const auto length = (*rows)[i].size();
                std::size_t j = 0;

                // The diagonal counts among the entries: for i = 4, columns 0 .. 3 go together and
                // column 4 is left to the loop below.
                for (; j + 4 <= i + 1; j += 4)
                {
                    const auto sums = fourDots ({ (*solutions)[j].data(), (*solutions)[j + 1].data(),
                                                  (*solutions)[j + 2].data(), (*solutions)[j + 3].data() },
                                                row, length);
                    std::copy (sums.begin(), sums.end(), entries + i * K + j);
                }

                for (; j <= i; ++j)
                    entries[i * K + j] = dot (row, (*solutions)[j].data(), length);
            }
        });

    for (std::size_t i = 0; i < K; ++i)
        trace += factor[i * K + i];

    // The ridge follows the mean diagonal, so it scales with the constraints; with no constraints
    // the loop never runs and nothing is divided by zero.
    for (std::size_t i = 0; i < K; ++i)
        factor[i * K + i] += ridgeShare * trace / static_cast<double> (K);

    // Cholesky's factor, in the lower triangle.
    for (std::size_t j = 0; j < K && sound; ++j)
    {
        double pivot = factor[j * K + j];

        for (std::size_t k = 0; k < j; ++k)
            pivot -= factor[j * K + k] * factor[j * K + k];

        // A NaN pivot fails the first test and an infinite one the second; the loops then stop
        // before any entry is divided by this pivot.
        sound = pivot > 0 && std::isfinite (pivot);
        factor[j * K + j] = std::sqrt (std::max (pivot, 0.0));

        for (std::size_t i = j + 1; i < K && sound; ++i)
        {
            double entry = factor[i * K + j];

            for (std::size_t k = 0; k < j; ++k)
                entry -= factor[i * K + k] * factor[j * K + k];

            factor[i * K + j] = entry / factor[j * K + j];
        }
    }
}

std::vector<double> HeldCorrection::solve (const std::vector<double>& b, const std::vector<double>& targets) const
{
    // The unconstrained solution comes first and is then corrected, so callers must check
    // isSound() beforehand.
    auto c = R.solve (b);
    meetTargets (c, targets);
    return c;
}

std::vector<std::vector<double>> HeldCorrection::solve (const std::vector<std::vector<double>>& bs,
                                                        const std::vector<double>& targets) const
{
    auto cs = R.solve (bs);

    for (auto& c : cs)
        meetTargets (c, targets);

    return cs;
}

/** c = R^-1 b + Q l, from c = R^-1 b. */
void HeldCorrection::meetTargets (std::vector<double>& c, const std::vector<double>& targets) const
{
    std::vector<double> l (K);

    // Each entry is how far the unconstrained correction misses its target, so `targets` needs one
    // entry for each constraint.
    for (std::size_t i = 0; i < K; ++i)
        l[i] = targets[i] - dot (A[i].data(), c.data(), c.size());

    // Replaces the misses by the multipliers. With one constraint, A Q = 2, a row reading 3 and a
    // target of 1, the miss is -2 and l is -1; adding -Q moves the reading by -2, to 1, but for
    // the ridge.
    solveFactored (factor, l, K);

    for (std::size_t i = 0; i < K; ++i)
        for (std::size_t m = 0; m < c.size(); ++m)
            c[m] += l[i] * Q[i][m];
}
} // namespace dsp1d::ResponseFold
