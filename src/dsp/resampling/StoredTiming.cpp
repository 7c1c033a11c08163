#include "dsp/resampling/StoredTiming.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/EdgeFigures.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/HeldCorrection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace dsp1d::ResponseFold
{
namespace
{
// A band this near the aim, in samples, is held where it is, as the turn of the later ones moves it too; each band is
// turned by a unit correction this small against the fold's level (levelOf()), to find how it moves; and the aim is
// pulled in this many times by what the rounding leaves over it, and this much more, where that is no more than the
// rounding to single precision moves a delay: each aim rounds the stored samples afresh, so one that does not keep
// what is asked may be followed by one that does.
constexpr double nearAim = 1.0e-4, unitTurn = 1.0e-6;
constexpr int aims = 8;
constexpr double aimMargin = 1.0e-7, roundingReach = 1.0e-5;

// Where a turn leaves a band beside those it turns later than the aim, that band is held too, and the turn found
// again, this many times at most.
constexpr int widenings = 8;

// The fold's level is taken in whole steps of this many octaves: a power of two scales every sample exactly, so a
// response at any such level is turned as at unit level, and a fold near unit level by the unit correction itself.
constexpr int levelOctaves = 32;

/** The level that a unit turn of the fold `y` is measured against: the power of two of levelOctaves octaves nearest its
    peak, 1 for a fold near unit level. A turn is a change of the samples, so one of a fold far louder or fainter
    than that is as large against it, where a turn of a fixed size would be lost in its rounding or swamp it. */
double levelOf (const std::vector<double>& y)
{
    const double peak =
        std::accumulate (y.begin(), y.end(), 0.0, [] (double a, double b) { return std::max (a, std::abs (b)); });

    if (!(peak > 0) || !std::isfinite (peak))
        return 1;

    const auto steps = std::lround (std::ilogb (peak) / static_cast<double> (levelOctaves));
    return std::ldexp (1.0, static_cast<int> (steps) * levelOctaves);
}

std::vector<double> delaysOf (const FoldJudge& judge, FFTKernel<double>& fft, const std::vector<double>& y)
{
    return bandDelays (Bins (fft, y.data(), judge.judged), judge.reference, judge.bands);
}

double worstOf (const std::vector<double>& delays)
{
    return std::accumulate (delays.begin(), delays.end(), 0.0, [] (double a, double b) { return std::max (a, b); });
}

/** The bins whose energy a turn holds: every heard band, the bins from the highest up to the file's Nyquist and all
    above it. */
std::vector<std::pair<std::size_t, std::size_t>> energySpans (const FoldJudge& judge, bool onWholeEdges = false)
{
    const auto& bands = judge.bands;
    const auto last = judge.bins() - 1;
    const auto nyquistBin = std::min (static_cast<std::size_t> (std::ceil (bands.fileNyquist / judge.binHz)), last);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t above = 0;

    for (const auto& band : onWholeEdges ? edgeBands (judge, EdgeBins::whole).heard
                                         : heardBins (bands.heardTop, judge.binHz, judge.bins()))
    {
        spans.emplace_back (band.lo, band.hi);
        above = std::max (above, band.hi + 1);
    }

    for (const auto& [lo, hi] : { std::pair { above, nyquistBin - 1 }, std::pair { nyquistBin, last } })
        if (lo <= hi && hi <= last)
            spans.emplace_back (lo, hi);

    return spans;
}

/** The energy of every heard band, of the bins from the highest up to the file's Nyquist and of all above it. */
std::vector<std::vector<double>> energyRows (const FoldJudge& judge, const Bins& ofFold, int M, FFTKernel<double>& fft)
{
    std::vector<std::vector<double>> rows;

    for (const auto& [lo, hi] : energySpans (judge))
        if (auto row = heldRow (ofFold, static_cast<int> (lo), static_cast<int> (hi), M, fft))
            rows.push_back (std::move (*row));

    return rows;
}

/** The solution x of the small system D x = b, D row by row, by Gaussian elimination with partial pivoting; none
    where it is singular. */
std::optional<std::vector<double>> solved (std::vector<double> D, std::vector<double> b)
{
    const auto n = b.size();

    for (std::size_t c = 0; c < n; ++c)
    {
        auto p = c;

        for (auto r = c + 1; r < n; ++r)
            if (std::abs (D[r * n + c]) > std::abs (D[p * n + c]))
                p = r;

        if (!(std::abs (D[p * n + c]) > 0))
            return std::nullopt;

        for (std::size_t k = 0; k < n; ++k)
            std::swap (D[c * n + k], D[p * n + k]);

        std::swap (b[c], b[p]);

        for (auto r = c + 1; r < n; ++r)
        {
            const double f = D[r * n + c] / D[c * n + c];

            for (auto k = c; k < n; ++k)
                D[r * n + k] -= f * D[c * n + k];

            b[r] -= f * b[c];
        }
    }

    std::vector<double> x (n);

    for (auto r = n; r-- > 0;)
    {
        double sum = b[r];

        for (auto k = r + 1; k < n; ++k)
            sum -= D[r * n + k] * x[k];

        x[r] = sum / D[r * n + r];
    }

    return x;
}

/** The index of the sample of `y` of the largest magnitude. */
int peakOf (const std::vector<double>& y)
{
    return static_cast<int> (std::ranges::max_element (y, {}, [] (double x) { return std::abs (x); }) - y.begin());
}

/** The timed bands that are turned or held, with the unit correction that turns each alone, and how each such band
    moves with each unit turn: row by band, column by the band turned. */
struct UnitTurns
{
    std::vector<std::size_t> bands;
    std::vector<std::vector<double>> units;
    std::vector<double> moves;
    std::optional<std::size_t> peak; // the correction's entry for the peak sample, held where it is
};

/** The unit turns of the bands of the fold `y`, whose transform is `ofFold` and whose bands' delays are `delays`,
    within nearAim of `target` or later and those `alsoHeld`, or of the latest band alone where `latestAlone`, each the
    least correction under the energies that energyRows() holds, the peak sample where `peakHeld`, and the delays of
    the other such bands; none where there are none, or their constraints cannot be factored. */
std::optional<UnitTurns> unitTurns (const FoldJudge& finerJudge, FFTKernel<double>& finer, const std::vector<double>& y,
                                    const Bins& ofFold, const std::vector<double>& delays, int M, double target,
                                    bool latestAlone, const std::vector<bool>& alsoHeld, bool peakHeld)
{
    const auto timed = timedBands (finerJudge.bands, finerJudge.bins());
    auto rows = energyRows (finerJudge, ofFold, M, finer);
    UnitTurns turns;

    if (const auto peak = peakOf (y); peakHeld && peak >= 1 && peak <= M)
    {
        turns.peak = static_cast<std::size_t> (peak - 1);
        std::vector<double> row (static_cast<std::size_t> (M));
        row[*turns.peak] = 1;
        rows.push_back (std::move (row));
    }

    const auto latest = static_cast<std::size_t> (std::max_element (delays.begin(), delays.end()) - delays.begin());

    for (std::size_t band = 0; band < timed.size(); ++band)
        if (latestAlone ? band == latest : delays[band] > target - nearAim || alsoHeld[band])
            if (auto row = heldTimingRow (ofFold, finerJudge.reference, timed[band], M, finer))
            {
                rows.push_back (std::move (*row));
                turns.bands.push_back (band);
            }

    if (turns.bands.empty())
        return std::nullopt;

    // The least correction: the normal equations of the samples alone, the identity.
    std::vector<double> normal (static_cast<std::size_t> (M));
    normal[0] = 1 + normalRidge;
    const HeldCorrection correction (normal, rows);

    if (!correction.isSound())
        return std::nullopt;

    const auto n = turns.bands.size();
    const auto firstTiming = rows.size() - n;
    const double level = levelOf (y);
    turns.moves.resize (n * n);

    for (std::size_t j = 0; j < n; ++j)
    {
        std::vector<double> targets (rows.size());
        targets[firstTiming + j] = unitTurn * level;
        turns.units.push_back (correction.solve (std::vector<double> (static_cast<std::size_t> (M)), targets));
        const auto moved = delaysOf (finerJudge, finer, withCorrection (y, turns.units.back()));

        for (std::size_t i = 0; i < n; ++i)
            turns.moves[i * n + j] = moved[turns.bands[i]] - delays[turns.bands[i]];
    }

    return turns;
}

/** The fold `y` with each band of `turns` later than `aim` turned back to it and the others held, to first order;
    none where the turns move the bands alike. */
std::optional<std::vector<double>> turnedTo (const std::vector<double>& y, const UnitTurns& turns,
                                             const std::vector<double>& delays, double aim)
{
    const auto n = turns.bands.size();
    std::vector<double> needed (n);

    for (std::size_t i = 0; i < n; ++i)
        needed[i] = std::min (aim - delays[turns.bands[i]], 0.0);

    const auto shares = solved (turns.moves, needed);

    if (!shares)
        return std::nullopt;

    std::vector<double> change (turns.units.front().size());

    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t m = 0; m < change.size(); ++m)
            change[m] += (*shares)[j] * turns.units[j][m];

    // The peak held, to within the rounding of the solve, is held exactly: no sample of the fold may rise past it.
    if (turns.peak)
        change[*turns.peak] = 0;

    return withCorrection (y, change);
}
} // namespace

std::vector<double> stored (const std::vector<double>& y, double ratio)
{
    auto s = y;

    for (auto& sample : s)
        sample = static_cast<float> (sample * ratio) / ratio;

    return s;
}

double storedDelay (const FoldJudge& finerJudge, FFTKernel<double>& finer, const std::vector<double>& y, double ratio)
{
    return worstOf (delaysOf (finerJudge, finer, stored (y, ratio)));
}

std::vector<double> storedBandDelays (const FoldJudge& finerJudge, FFTKernel<double>& finer,
                                      const std::vector<double>& y, double ratio)
{
    return signedBandDelays (Bins (finer, stored (y, ratio).data(), finerJudge.judged), finerJudge.reference,
                             finerJudge.bands);
}

namespace
{
/** Turning the late bands back to the aim, the least correction may turn a band beside them, free and earlier than
    them by more than nearAim, later than the aim in their place: few taps that start with a zero sample, from
    94.7 kHz at 48 kHz, whose every band came 1.7e-4 samples later than the band fold, had the band a third of an
    octave above the latest turned 5.8e-4 samples later, past them all. Such a band, one the turn `turns` left free
    that its last aim left `missed` later than `target`, is marked in `alsoHeld` to be held where it was too, and so
    is the peak sample, in `peakHeld`, where a turn raised a sample past it (`raisedThePeak`), as from 103-123 kHz by
    3e-6 of itself; whether either is newly held, for noLaterThan() to find the turn again, where it holds what it
    turns and does not turn the latest alone. */
bool heldWhatItLeftLater (const std::vector<double>& missed, const UnitTurns& turns, double target, bool raisedThePeak,
                          std::vector<bool>& alsoHeld, bool& peakHeld)
{
    bool widened = !peakHeld && raisedThePeak;
    peakHeld = peakHeld || raisedThePeak;

    for (std::size_t band = 0; band < missed.size(); ++band)
        if (missed[band] > target && !alsoHeld[band] && std::ranges::find (turns.bands, band) == turns.bands.end())
            widened = alsoHeld[band] = true;

    return widened;
}
} // namespace

std::optional<std::vector<double>> noLaterThan (const FoldJudge& finerJudge, FFTKernel<double>& finer,
                                                const std::vector<double>& y, int M, double ratio, double target,
                                                const std::function<bool (const std::vector<double>&)>& keeps,
                                                bool latestAlone, bool holdingWhatItTurns)
{
    const Bins ofFold (finer, y.data(), finerJudge.judged);
    const auto delays = bandDelays (ofFold, finerJudge.reference, finerJudge.bands);
    const auto peak = std::abs (y[static_cast<std::size_t> (peakOf (y))]);
    std::vector<bool> alsoHeld (delays.size());
    bool peakHeld = false;

    for (int widening = 0; widening <= widenings; ++widening)
    {
        const auto turns = unitTurns (finerJudge, finer, y, ofFold, delays, M, target, latestAlone, alsoHeld, peakHeld);

        if (!turns)
            return std::nullopt;

        double aim = target;
        std::vector<double> missed;
        bool raisedThePeak = false;

        for (int attempt = 0; attempt < aims; ++attempt)
        {
            auto corrected = turnedTo (y, *turns, delays, aim);

            if (!corrected)
                return std::nullopt;

            auto reachedBands = delaysOf (finerJudge, finer, stored (*corrected, ratio));
            const double reached = worstOf (reachedBands);

            if (reached <= target && keeps (*corrected))
                return corrected;

            missed = std::move (reachedBands);
            raisedThePeak =
                raisedThePeak || std::abs ((*corrected)[static_cast<std::size_t> (peakOf (*corrected))]) > peak;

            // Where the turn misses by more than the rounding can leave, as where the bands turned are all but alike
            // to the correction and move one another far from the first order, no aim brings it in.
            if (reached > target + roundingReach)
                break;

            aim -= std::max (reached - target, 0.0) + aimMargin;
        }

        const bool widened = heldWhatItLeftLater (missed, *turns, target, raisedThePeak, alsoHeld, peakHeld);

        if (latestAlone || !holdingWhatItTurns || !widened)
            return std::nullopt;
    }

    return std::nullopt;
}

std::optional<std::vector<double>> withTheEnergiesOf (const FoldJudge& judge, FFTKernel<double>& fft,
                                                      const std::vector<double>& turned, const std::vector<double>& y,
                                                      int M, bool onWholeEdges)
{
    const Bins ofTurned (fft, turned.data(), judge.judged), ofY (fft, y.data(), judge.judged);
    const auto energyOf = [] (const Bins& of, std::size_t lo, std::size_t hi)
    {
        double sum = 0;

        for (auto k = lo; k <= hi; ++k)
            sum += of.re[k] * of.re[k] + of.im[k] * of.im[k];

        return sum;
    };

    std::vector<std::vector<double>> rows;
    std::vector<double> targets;

    for (const auto& [lo, hi] : energySpans (judge, onWholeEdges))
        if (auto row = heldRow (ofTurned, static_cast<int> (lo), static_cast<int> (hi), M, fft))
        {
            // The row is the gradient of the span's energy scaled to unit length: a correction c changes that energy
            // by the gradient's length times row . c, and the length is the change the row itself makes.
            std::vector<double> unit (static_cast<std::size_t> (judge.judged));
            std::copy (row->begin(), row->end(), unit.begin() + 1);
            const Bins ofUnit (fft, unit.data(), judge.judged);
            double slope = 0;

            for (auto k = lo; k <= hi; ++k)
                slope += 2 * (ofTurned.re[k] * ofUnit.re[k] + ofTurned.im[k] * ofUnit.im[k]);

            if (!(std::abs (slope) > 0))
                continue;

            targets.push_back ((energyOf (ofY, lo, hi) - energyOf (ofTurned, lo, hi)) / slope);
            rows.push_back (std::move (*row));
        }

    for (const auto& band : timedBands (judge.bands, judge.bins()))
        if (auto row = heldTimingRow (ofTurned, judge.reference, band, M, fft))
        {
            rows.push_back (std::move (*row));
            targets.push_back (0);
        }

    std::vector<double> normal (static_cast<std::size_t> (M));
    normal[0] = 1 + normalRidge;
    const HeldCorrection correction (normal, rows);

    if (!correction.isSound())
        return std::nullopt;

    auto restored =
        withCorrection (turned, correction.solve (std::vector<double> (static_cast<std::size_t> (M)), targets));

    if (!allFinite (restored))
        return std::nullopt;

    return restored;
}
} // namespace dsp1d::ResponseFold
