#include "dsp/resampling/Resample.h"

#include "core/Exception.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/ResampleStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace dsp1d
{
namespace
{
int resampledLength (int length, float targetRate, float sourceRate, float speed)
{
    const float resampled = std::ceil (static_cast<float> (length) * speed * targetRate / sourceRate);

    if (!(speed > 0.0f && resampled < static_cast<float> (std::numeric_limits<int>::max())))
        throw miniwl::malformedData;

    return std::max (1, static_cast<int> (resampled));
}

void run (ResampleStream& stream, AudioBufferView<float> out, float speed)
{
    constexpr int chunk = 1024;
    std::array<float, chunk> speeds {};
    speeds.fill (speed);

    for (auto rest = out; rest.length > 0;)
    {
        const int count = std::min (chunk, rest.length);
        stream.process (rest.slice (0, count), AudioBufferView<float>::ofRow (speeds.data(), count));
        rest = rest.slice (count, rest.length - count);
    }
}

/** Solves T x = y for the symmetric positive definite Toeplitz matrix T (m, k) = t (|m - k|), by Levinson's recursion,
    for every y of `ys` (all of one size) at once.
*/
std::vector<std::vector<double>> solveToeplitz (const std::vector<double>& t,
                                                const std::vector<std::vector<double>>& ys)
{
    const auto M = ys.front().size();
    std::vector<std::vector<double>> xs (ys.size(), std::vector<double> (M));
    std::vector<double> f (M), next (M), misses (ys.size());

    if (M == 0)
        return xs;

    f[0] = 1.0 / t[0];

    for (std::size_t j = 0; j < ys.size(); ++j)
        xs[j][0] = ys[j][0] / t[0];

    // t reversed, so that the sums over t (n - k) run forwards.
    const std::vector<double> reversed (t.rbegin() + static_cast<std::ptrdiff_t> (t.size() - M), t.rend());

    for (std::size_t n = 1; n < M; ++n)
    {
        // How far the forward vector and the solutions of order n miss on the new row.
        const double* row = reversed.data() + (M - 1 - n);
        const double ef = std::inner_product (f.begin(), f.begin() + static_cast<std::ptrdiff_t> (n), row, 0.0);

        for (std::size_t j = 0; j < ys.size(); ++j)
            misses[j] = std::inner_product (xs[j].begin(), xs[j].begin() + static_cast<std::ptrdiff_t> (n), row, 0.0);

        // T is symmetric, so the backward vector is the forward one reversed, with the same miss.
        const double scale = 1.0 / (1.0 - ef * ef);

        for (std::size_t k = 0; k <= n; ++k)
            next[k] = scale * ((k < n ? f[k] : 0.0) - ef * (k > 0 ? f[n - k] : 0.0));

        std::copy_n (next.begin(), n + 1, f.begin());

        for (std::size_t j = 0; j < ys.size(); ++j)
            for (std::size_t k = 0; k <= n; ++k)
                xs[j][k] += (ys[j][n] - misses[j]) * f[n - k];
    }

    return xs;
}

/** The samples of a fold, and the change of them that raises its level by one at the least cost. */
struct Fold
{
    std::vector<double> samples, levelChange;
};

/** The normal equations of a fold of the samples p[-P .. -1] ahead of time zero into d[0 .. M), for one weight W
    (omega): `R` holds R (0 .. P + M - 1), with R (x) the integral of W (omega) cos (x omega), and `ahead` the sums
    of p[n] R (m - n) over n, for m in [0, M). Both are linear in the weight, so that the equations for a sum of
    weights are the sum of theirs.
*/
struct NormalEquations
{
    std::vector<double> R, ahead;

    NormalEquations (std::vector<double> correlation, const float* samplesAhead, int numAhead, int numSamples)
        : R (std::move (correlation)), ahead (static_cast<std::size_t> (numSamples))
    {
        for (int m = 0; m < numSamples; ++m)
            for (int n = -numAhead; n < 0; ++n)
                ahead[static_cast<std::size_t> (m)] += samplesAhead[n + numAhead] * R[static_cast<std::size_t> (m - n)];
    }

    void add (double scale, const NormalEquations& other)
    {
        for (std::size_t x = 0; x < R.size(); ++x)
            R[x] += scale * other.R[x];

        for (std::size_t m = 0; m < ahead.size(); ++m)
            ahead[m] += scale * other.ahead[m];
    }
};

/** The samples d[0 .. M) whose response comes closest, in the least-squares sense with the weight of `normal`, to that
    of the samples ahead of them. A given `first` holds d[0] to it. With `levelWeights` (see levelWeights()), the fold
    also has the change c of least cost c . T c, with T (m, k) = R (|m - k|), under which the sum of levelWeights[m]
    c[m] is 1, with d[0] held where `first` holds it.
*/
Fold foldAhead (const NormalEquations& normal, std::optional<double> first = {},
                const std::vector<double>* levelWeights = nullptr)
{
    const auto& R = normal.R;
    const int numSamples = static_cast<int> (normal.ahead.size());
    const int start = first.has_value() ? 1 : 0;
    std::vector<std::vector<double>> rhs { std::vector<double> (static_cast<std::size_t> (numSamples - start)) };

    for (int m = start; m < numSamples; ++m)
        rhs[0][static_cast<std::size_t> (m - start)] =
            normal.ahead[static_cast<std::size_t> (m)]
            - (first.has_value() ? R[static_cast<std::size_t> (m)] * *first : 0.0);

    if (levelWeights != nullptr)
        rhs.emplace_back (levelWeights->begin() + start, levelWeights->begin() + numSamples);

    auto solved = solveToeplitz (R, rhs);
    Fold fold { std::move (solved[0]), {} };

    if (levelWeights != nullptr)
    {
        fold.levelChange = std::move (solved[1]);
        const double along = std::inner_product (rhs[1].begin(), rhs[1].end(), fold.levelChange.begin(), 0.0);

        for (auto& sample : fold.levelChange)
            sample = along > 0 ? sample / along : 0.0;

        if (first.has_value())
            fold.levelChange.insert (fold.levelChange.begin(), 0.0);
    }

    if (first.has_value())
        fold.samples.insert (fold.samples.begin(), *first);

    return fold;
}

/** R (x) for the band fold: W = 1 from 0 to w radians, and a touch of ridge that keeps the samples small where the
    band leaves them free.
*/
std::vector<double> bandCorrelation (double w, int lags)
{
    constexpr double ridge = 1.0e-4;
    std::vector<double> R (static_cast<std::size_t> (lags));

    for (int x = 0; x < lags; ++x)
        R[static_cast<std::size_t> (x)] = x == 0 ? w * (1 + ridge) : std::sin (w * x) / x;

    return R;
}

/** R (x) = the mean of W (theta) cos (x theta) over the midpoints theta of `W.size()` equal parts of [0, pi]. */
std::vector<double> weightedCorrelation (const std::vector<double>& W, int lags)
{
    // cos ((x + 1) theta) = 2 cos (theta) cos (x theta) - cos ((x - 1) theta), run for a few angles side by side.
    constexpr std::size_t lanes = 8;
    const auto parts = static_cast<double> (W.size());
    std::vector<double> sums (static_cast<std::size_t> (lags) * lanes);

    for (std::size_t k0 = 0; k0 < W.size(); k0 += lanes)
    {
        // Above the file's Nyquist most of the weight is none at all.
        if (std::all_of (W.begin() + static_cast<std::ptrdiff_t> (k0),
                         W.begin() + static_cast<std::ptrdiff_t> (std::min (k0 + lanes, W.size())),
                         [] (double weight) { return weight == 0; }))
            continue;

        std::array<double, lanes> weight {}, twoCos {}, previous {}, current {};

        for (std::size_t j = 0; j < lanes && k0 + j < W.size(); ++j)
        {
            const double theta = std::numbers::pi * (static_cast<double> (k0 + j) + 0.5) / parts;
            weight[j] = W[k0 + j];
            twoCos[j] = 2 * std::cos (theta);
            previous[j] = std::cos (theta);
            current[j] = 1;
        }

        for (std::size_t x = 0; x < static_cast<std::size_t> (lags); ++x)
        {
            for (std::size_t j = 0; j < lanes; ++j)
            {
                sums[x * lanes + j] += weight[j] * current[j];
                const double following = twoCos[j] * current[j] - previous[j];
                previous[j] = current[j];
                current[j] = following;
            }
        }
    }

    std::vector<double> R (static_cast<std::size_t> (lags));

    for (std::size_t x = 0; x < R.size(); ++x)
        R[x] = std::accumulate (sums.begin() + static_cast<std::ptrdiff_t> (x * lanes),
                                sums.begin() + static_cast<std::ptrdiff_t> ((x + 1) * lanes), 0.0)
               / parts;

    return R;
}

/** R (x) for a weight of 1 above the file's Nyquist, w radians, and 0 below it: the mean over [0, pi] of
    cos (x theta) from w to pi, which is -sin (w x) / (pi x).
*/
std::vector<double> aboveCorrelation (double w, int lags)
{
    std::vector<double> R (static_cast<std::size_t> (lags));

    for (int x = 0; x < lags; ++x)
        R[static_cast<std::size_t> (x)] =
            x == 0 ? 1 - w / std::numbers::pi : -std::sin (w * x) / (std::numbers::pi * x);

    return R;
}

/** R (x) for a weight of 1 from w1 to w2 radians and 0 elsewhere: (sin (w2 x) - sin (w1 x)) / (pi x). */
std::vector<double> betweenCorrelation (double w1, double w2, int lags)
{
    std::vector<double> R (static_cast<std::size_t> (lags));

    for (int x = 0; x < lags; ++x)
        R[static_cast<std::size_t> (x)] =
            x == 0 ? (w2 - w1) / std::numbers::pi : (std::sin (w2 * x) - std::sin (w1 * x)) / (std::numbers::pi * x);

    return R;
}

/** The energy of a row in every bin of a transform `fft` that holds it. */
std::vector<double> powerSpectrum (FFTKernel<double>& fft, const double* samples, int length)
{
    std::vector<double> re (static_cast<std::size_t> (fft.size() / 2 + 1)), im (re.size());
    fft.forwardRawSplit (re.data(), im.data(), AudioBufferView<const double>::ofRow (samples, length));

    for (std::size_t k = 0; k < re.size(); ++k)
        re[k] = re[k] * re[k] + im[k] * im[k];

    return re;
}

/** Where the fold must hold a response, in Hz of the new rate. */
struct FoldBands
{
    static constexpr double sixth = 1.122462048309373; // 2^(1/6)
    static constexpr double halfSixth = 1.059463094359295;

    double targetRate, fileNyquist;
    double timingTop; // below it the phase counts as much as the level
    double heardTop;  // the highest centre of a sixth-octave band that is heard may lie up to here
    double fitTop;    // the upper edge of the highest sixth-octave band that is heard

    FoldBands (double newRate, double nyquist) : targetRate (newRate), fileNyquist (nyquist)
    {
        constexpr double lowestHz = 80, audibleTopHz = 20000, shapeTopHz = 16000;
        constexpr double keptNyquistShare = 0.95, timingNyquistShare = 0.75;
        heardTop = std::min (audibleTopHz, keptNyquistShare * fileNyquist);
        double centre = lowestHz;

        while (centre * sixth <= heardTop)
            centre *= sixth;

        fitTop = std::min (centre * halfSixth, fileNyquist);
        timingTop = std::min (shapeTopHz, timingNyquistShare * fileNyquist);
    }
};

/** The weight of the wide fold on `parts` midpoints of [0, pi] of the new rate, for a response whose energy per bin
    of `binHz` is `power`. Most on the band where the timing is heard; on the rest of the band, more where the
    response is faint, so that its error stays small against what is there, and `heardWeight` more above the timing
    band where a response needs its top bands held harder; almost none in the gap between the heard
    band and the cutoff, where the fold puts its error; and none above the file's Nyquist, which aboveCorrelation()
    weighs.
*/
std::vector<double> foldWeights (const std::vector<double>& power, double binHz, const FoldBands& bands, int parts,
                                 double heardWeight)
{
    constexpr double timingWeight = 1000, timedLowHz = 1000, faintWeight = 1.0e-3, faintestShare = 1.0e-5;
    constexpr double gapWeight = 1.0e-6;

    std::vector<double> cumulative (power.size() + 1);
    std::partial_sum (power.begin(), power.end(), cumulative.begin() + 1);
    const auto bins = static_cast<int> (power.size());

    // The mean energy per bin over the sixth of an octave around a frequency.
    const auto smoothed = [&] (double hz)
    {
        const int lo = std::clamp (static_cast<int> (hz / FoldBands::halfSixth / binHz), 0, bins - 1);
        const int hi = std::clamp (static_cast<int> (hz * FoldBands::halfSixth / binHz) + 1, lo + 1, bins);
        return (cumulative[static_cast<std::size_t> (hi)] - cumulative[static_cast<std::size_t> (lo)]) / (hi - lo);
    };

    double level = 0;
    int count = 0;

    for (double hz = 80; hz < 8001; hz *= FoldBands::sixth, ++count)
        level += smoothed (hz);

    level /= count;
    std::vector<double> W (static_cast<std::size_t> (parts));

    for (int k = 0; k < parts; ++k)
    {
        const double hz = (k + 0.5) * bands.targetRate / 2 / parts;
        auto& weight = W[static_cast<std::size_t> (k)];

        if (hz <= bands.fitTop)
            weight = 1
                     + (hz < bands.timingTop ? timingWeight * std::max (1.0, (timedLowHz / hz) * (timedLowHz / hz))
                                             : heardWeight)
                     + faintWeight * level / std::max (smoothed (hz), faintestShare * level);
        else
            weight = hz <= bands.fileNyquist ? gapWeight : 0;
    }

    return W;
}

/** The part of foldWeights() that grows with `heardWeight`: 1 on the heard band above the timing band. */
std::vector<double> heardBandWeights (const FoldBands& bands, int parts)
{
    std::vector<double> W (static_cast<std::size_t> (parts));

    for (int k = 0; k < parts; ++k)
    {
        const double hz = (k + 0.5) * bands.targetRate / 2 / parts;
        W[static_cast<std::size_t> (k)] = hz >= bands.timingTop && hz <= bands.fitTop ? 1 : 0;
    }

    return W;
}

/** How two responses differ in their sixth-octave bands, each relative to its own mean from 80 Hz to 8 kHz, in dB. */
struct BandMiss
{
    double heardDb = 0;     // the largest difference in any band that is heard
    double levelDb = 0;     // the mean difference from 80 Hz to 8 kHz
    double shapeDb = 0;     // the largest difference from that mean, 80 Hz to 8 kHz
    double wideShapeDb = 0; // the same from 80 Hz to 16 kHz, or to where the timing is held where that is lower
};

/** How `response` misses `reference` in the bands that are heard; both are energies in bins of `binHz`. */
BandMiss bandMiss (const std::vector<double>& reference, const std::vector<double>& response, double binHz,
                   const FoldBands& bands)
{
    constexpr double lowestHz = 80, levelTopHz = 8001, wideShapeTopHz = 16001;
    const auto last = static_cast<int> (reference.size()) - 1;
    std::vector<double> differences, centres;
    double level = 0;
    int count = 0;

    for (double hz = lowestHz; hz <= bands.heardTop; hz *= FoldBands::sixth)
    {
        const int lo = std::clamp (static_cast<int> (std::ceil (hz / FoldBands::halfSixth / binHz)), 0, last);
        const int hi = std::clamp (static_cast<int> (hz * FoldBands::halfSixth / binHz), lo, last);
        double ofReference = 0, ofResponse = 0;

        for (auto k = static_cast<std::size_t> (lo); k <= static_cast<std::size_t> (hi); ++k)
        {
            ofReference += reference[k];
            ofResponse += response[k];
        }

        if (ofReference <= 0 || ofResponse <= 0)
            continue;

        differences.push_back (10 * std::log10 (ofResponse / ofReference));
        centres.push_back (hz);

        if (hz < levelTopHz)
        {
            level += differences.back();
            ++count;
        }
    }

    BandMiss miss;
    miss.levelDb = count > 0 ? level / count : 0;

    for (std::size_t band = 0; band < differences.size(); ++band)
    {
        const double difference = std::abs (differences[band] - miss.levelDb);
        miss.heardDb = std::max (miss.heardDb, difference);

        if (band < static_cast<std::size_t> (count))
            miss.shapeDb = std::max (miss.shapeDb, difference);

        if (centres[band] < std::min (wideShapeTopHz, bands.timingTop))
            miss.wideShapeDb = std::max (miss.wideShapeDb, difference);
    }

    return miss;
}

/** A response's row: `numAhead` samples ahead of time zero, then `length` samples. */
struct Row
{
    const float* samples;
    int numAhead, length;

    const float* kept() const noexcept { return samples + numAhead; }
};

std::vector<double> folded (const Row& row, const std::vector<double>& fold)
{
    std::vector<double> y (row.kept(), row.kept() + row.length);

    for (std::size_t i = 0; i < std::min (fold.size(), y.size()); ++i)
        y[i] += fold[i];

    return y;
}

/** The part of a row from `lowHz` to `highHz`. */
std::vector<double> partBetween (FFTKernel<double>& fft, const std::vector<double>& y, double lowHz, double highHz,
                                 double rate)
{
    const int size = fft.size();
    std::vector<double> re (static_cast<std::size_t> (size / 2 + 1)), im (re.size()),
        part (static_cast<std::size_t> (size));
    const int analysed = std::min (static_cast<int> (y.size()), size);
    fft.forwardRawSplit (re.data(), im.data(), AudioBufferView<const double>::ofRow (y.data(), analysed));
    const auto first = std::min (static_cast<std::size_t> (std::ceil (lowHz * size / rate)), re.size());
    const auto end = std::clamp (static_cast<std::size_t> (std::ceil (highHz * size / rate)), first, re.size());
    std::fill_n (re.begin(), first, 0.0);
    std::fill_n (im.begin(), first, 0.0);
    std::fill (re.begin() + static_cast<std::ptrdiff_t> (end), re.end(), 0.0);
    std::fill (im.begin() + static_cast<std::ptrdiff_t> (end), im.end(), 0.0);
    fft.inverseRawSplit (part.data(), re.data(), im.data());
    part.resize (static_cast<std::size_t> (analysed));
    return part;
}

/** The energy of a row from `lowHz` to `highHz`, from a transform `fine` that holds it many times over, so that the
    edges of the band fall close to where they are. */
double energyBetween (FFTKernel<double>& fine, const double* y, int length, double lowHz, double highHz, double rate)
{
    const int size = fine.size();
    const auto power = powerSpectrum (fine, y, length);
    double energy = 0;

    for (auto k = static_cast<std::size_t> (std::ceil (lowHz * size / rate));
         k < power.size() && static_cast<double> (k) < highHz * size / rate; ++k)
        energy += power[k] * (k == 0 || k == power.size() - 1 ? 1 : 2);

    return energy / size;
}

/** How much more energy `to` has in a band than `from`, where the two differ only in their first samples: with P the
    projection on the band and c = to - from, 2 (P from) . c + c . P c, where P (m, n) is `above` (m - n) and
    `fromAbove` is P from.
*/
double addedEnergy (const std::vector<double>& from, const std::vector<double>& to,
                    const std::vector<double>& fromAbove, const std::vector<double>& above, int numChanged)
{
    std::vector<double> c (static_cast<std::size_t> (numChanged));

    for (std::size_t m = 0; m < c.size(); ++m)
        c[m] = to[m] - from[m];

    double added = 0;

    for (std::size_t m = 0; m < c.size(); ++m)
    {
        double Pc = 0;

        for (std::size_t n = 0; n < c.size(); ++n)
            Pc += above[m > n ? m - n : n - m] * c[n];

        added += c[m] * (2 * fromAbove[m] + Pc);
    }

    return added;
}

/** A row with its samples ahead of time zero wrapped to the end of `size` samples, so that its transform has time zero
    at the start, as that of a fold of it has. */
std::vector<double> aheadWrapped (const Row& row, int size)
{
    std::vector<double> wrapped (static_cast<std::size_t> (size));
    const int kept = std::min (row.length, size - row.numAhead);
    std::copy_n (row.kept(), kept, wrapped.begin());
    std::copy_n (row.samples, row.numAhead, wrapped.end() - row.numAhead);
    return wrapped;
}

/** The largest delay, in samples, of a fold `y` against the response `reference` (from aheadWrapped()) in any
    sixth-octave band from 80 Hz to 8 kHz, from the phase of their cross spectrum in it. */
double worstDelay (FFTKernel<double>& fft, const std::vector<double>& y, int length,
                   const std::vector<double>& reference, const FoldBands& bands)
{
    constexpr double lowestHz = 80, timedTopHz = 8001;
    const int size = fft.size();
    const auto bins = static_cast<std::size_t> (size / 2 + 1);
    std::vector<double> yRe (bins), yIm (bins), re (bins), im (bins);
    fft.forwardRawSplit (yRe.data(), yIm.data(), AudioBufferView<const double>::ofRow (y.data(), length));
    fft.forwardRawSplit (re.data(), im.data(), AudioBufferView<const double>::ofRow (reference.data(), size));
    const double binHz = bands.targetRate / size;
    double worst = 0;

    for (double hz = lowestHz; hz < timedTopHz && hz <= bands.heardTop; hz *= FoldBands::sixth)
    {
        const auto lo = static_cast<std::size_t> (std::ceil (hz / FoldBands::halfSixth / binHz));
        const auto hi = std::min (static_cast<std::size_t> (hz * FoldBands::halfSixth / binHz), bins - 1);
        double crossRe = 0, crossIm = 0;

        for (auto k = lo; k <= hi; ++k)
        {
            crossRe += yRe[k] * re[k] + yIm[k] * im[k];
            crossIm += yIm[k] * re[k] - yRe[k] * im[k];
        }

        worst =
            std::max (worst, std::abs (std::atan2 (crossIm, crossRe)) / (2 * std::numbers::pi * hz / bands.targetRate));
    }

    return worst;
}

/** The condition that holds a fold's level from 80 Hz to 8 kHz, as bandMiss() finds it, to that of `reference` (from
    aheadWrapped()), to first order: with Y, B and K the transforms of the folded row, of the reference and of the row
    from time zero on, the sum over those bands of Re (conj (B) (Y - B)) / (the band's energy of B) is 0. */
std::vector<double> levelWeights (FFTKernel<double>& fft, const std::vector<double>& reference, const FoldBands& bands,
                                  int numFolded)
{
    constexpr double lowestHz = 80, levelTopHz = 8001;
    const int size = fft.size();
    const auto bins = static_cast<std::size_t> (size / 2 + 1);
    std::vector<double> re (bins), im (bins), weightedRe (bins), weightedIm (bins);
    fft.forwardRawSplit (re.data(), im.data(), AudioBufferView<const double>::ofRow (reference.data(), size));
    const double binHz = bands.targetRate / size;

    for (double hz = lowestHz; hz < levelTopHz && hz <= bands.heardTop; hz *= FoldBands::sixth)
    {
        const auto lo = static_cast<std::size_t> (std::ceil (hz / FoldBands::halfSixth / binHz));
        const auto hi = std::min (static_cast<std::size_t> (hz * FoldBands::halfSixth / binHz), bins - 2);
        double energy = 0;

        for (auto k = lo; k <= hi; ++k)
            energy += re[k] * re[k] + im[k] * im[k];

        if (energy <= 0)
            continue;

        for (auto k = lo; k <= hi; ++k)
        {
            weightedRe[k] = re[k] / energy;
            weightedIm[k] = im[k] / energy;
        }
    }

    // The weight of d[m] is Re (the sum of conj (B) exp (-i theta m) / energy), which is half the size times the
    // inverse transform of B / energy.
    std::vector<double> inverse (static_cast<std::size_t> (size));
    fft.inverseRawSplit (inverse.data(), weightedRe.data(), weightedIm.data());
    std::vector<double> weights (static_cast<std::size_t> (numFolded));

    for (std::size_t m = 0; m < weights.size(); ++m)
        weights[m] = inverse[m] * size / 2;

    return weights;
}

/** How far along `change` a fold `y` must go for its level from 80 Hz to 8 kHz, as bandMiss() finds it against the
    energies `power` of the reference, to be the reference's: by Newton's method on the energies of its bands, which
    are quadratic in the step. */
double levelStep (FFTKernel<double>& fft, const std::vector<double>& y, int length, const std::vector<double>& change,
                  const std::vector<double>& power, const FoldBands& bands)
{
    constexpr double lowestHz = 80, levelTopHz = 8001;
    constexpr int iterations = 6;
    const int size = fft.size();
    const auto bins = static_cast<std::size_t> (size / 2 + 1);
    std::vector<double> yRe (bins), yIm (bins), cRe (bins), cIm (bins);
    fft.forwardRawSplit (yRe.data(), yIm.data(), AudioBufferView<const double>::ofRow (y.data(), length));
    fft.forwardRawSplit (cRe.data(), cIm.data(),
                         AudioBufferView<const double>::ofRow (change.data(), static_cast<int> (change.size())));
    const double binHz = bands.targetRate / size;

    // Per band, the reference's energy and the fold's as a + 2 b step + c step^2.
    struct Band
    {
        double reference, a, b, c;
    };

    std::vector<Band> levelBands;

    for (double hz = lowestHz; hz < levelTopHz && hz <= bands.heardTop; hz *= FoldBands::sixth)
    {
        const auto lo = static_cast<std::size_t> (std::ceil (hz / FoldBands::halfSixth / binHz));
        const auto hi = std::min (static_cast<std::size_t> (hz * FoldBands::halfSixth / binHz), bins - 1);
        Band band {};

        for (auto k = lo; k <= hi; ++k)
        {
            band.reference += power[k];
            band.a += yRe[k] * yRe[k] + yIm[k] * yIm[k];
            band.b += yRe[k] * cRe[k] + yIm[k] * cIm[k];
            band.c += cRe[k] * cRe[k] + cIm[k] * cIm[k];
        }

        if (band.reference > 0 && band.a > 0)
            levelBands.push_back (band);
    }

    if (levelBands.empty())
        return 0;

    const auto count = static_cast<double> (levelBands.size());
    double step = 0;

    for (int i = 0; i < iterations; ++i)
    {
        double level = 0, slope = 0;

        for (const auto& band : levelBands)
        {
            const double energy = band.a + step * (2 * band.b + step * band.c);

            if (!(energy > 0))
                return 0;

            level += std::log (energy / band.reference);
            slope += 2 * (band.b + step * band.c) / energy;
        }

        if (slope == 0)
            break;

        step -= (level / count) / (slope / count);
    }

    return std::isfinite (step) ? step : 0;
}

/** The fold of one row, by weighted least squares (the normal equations are Toeplitz). The wide fold holds the
    response over the whole heard band, and its level from 80 Hz to 8 kHz. Where it would raise the first sample above
    the band fold's, it keeps the band fold's first sample; and it weighs the energy above the file's Nyquist more and
    more until it puts no more there than the band fold does. Between the top of the heard band and the lower Nyquist
    it weighs the energy more, in steps, until it puts less there than the band fold does, as long as the heard bands,
    the level, the shape and the timing hold; where a heard band misses, the bands above the timing band weigh more.
    If no fold keeps the energy above the Nyquist, the row keeps the band fold. `fft` holds the row.
*/
std::vector<double> foldRow (const Row& row, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft)
{
    constexpr int foldSamplesAt44k = 256, parts = 8192, bandFoldSamples = 32, aboveHalvings = 2;
    constexpr double ridge = 1.0e-8, firstAboveWeight = 1.0e-3, aboveWeightStep = 2, heaviestAboveWeight = 100;
    constexpr double longestFoldRate = 192000;
    // The fold spans 5.8 ms, up to as many samples as that is at 192 kHz: higher rates, whose bands above the heard
    // band are wide, need no longer a fold, and its cost grows with the square of its length.
    const int numFolded = std::min (
        static_cast<int> (foldSamplesAt44k * std::min (bands.targetRate, longestFoldRate) / 44100), row.length);
    const int bandFolded = std::min (bandFoldSamples, row.length);
    const int rowLength = row.numAhead + row.length;
    const int lags = numFolded + row.numAhead;

    const int size = fft.size();
    const auto band = folded (row, foldAhead ({ bandCorrelation (2 * std::numbers::pi * bandEdge / bands.targetRate,
                                                                 bandFolded + row.numAhead),
                                                row.samples, row.numAhead, bandFolded })
                                       .samples);

    // The fold changes only the first samples, so the spectra that weigh and judge it need only the start of a long
    // response: as much of it as the transform holds.
    const int analysed = std::min (rowLength, size);
    const std::vector<double> samples (row.samples, row.samples + analysed);

    // A fold is judged on its row up to where the response analysed ends, so that only the fold tells them apart.
    const int judged = analysed - row.numAhead;
    const auto power = powerSpectrum (fft, samples.data(), analysed);
    const double binHz = bands.targetRate / size;
    const bool hasAbove = bands.targetRate / 2 > bands.fileNyquist;
    const auto above = hasAbove ? aboveCorrelation (2 * std::numbers::pi * bands.fileNyquist / bands.targetRate, lags)
                                : std::vector<double> (lags);
    const auto bandAbove = hasAbove ? partBetween (fft, band, bands.fileNyquist, bands.targetRate, bands.targetRate)
                                    : std::vector<double>();

    // The weights are linear in those of the top bands and of the gap, and so are their correlations.
    const NormalEquations base (weightedCorrelation (foldWeights (power, binHz, bands, parts, 0), lags), row.samples,
                                row.numAhead, numFolded);
    const NormalEquations aboveEquations (above, row.samples, row.numAhead, numFolded);
    std::optional<NormalEquations> heard;

    // Between the heard band and the lower Nyquist the fold may put no more than the band fold does.
    const double gapTop = std::min (bands.fileNyquist, bands.targetRate / 2);
    const bool hasGap = gapTop > bands.fitTop;
    const int numChanged = std::max (numFolded, bandFolded);
    const auto gap = hasGap ? betweenCorrelation (2 * std::numbers::pi * bands.fitTop / bands.targetRate,
                                                  2 * std::numbers::pi * gapTop / bands.targetRate, lags)
                            : std::vector<double> (lags);
    const NormalEquations gapEquations (gap, row.samples, row.numAhead, numFolded);

    // The energy a fold puts into the gap, as a share of what the band fold puts there (none where it puts none).
    constexpr int fineBinsPerSample = 8, fewestFineBins = 1 << 17;
    int fineSize = fewestFineBins;

    while (hasGap && fineSize < fineBinsPerSample * judged)
        fineSize *= 2;

    std::optional<FFTKernel<double>> fine;

    if (hasGap)
        fine.emplace (fineSize);

    const auto gapEnergy = [&] (const double* y)
    { return energyBetween (*fine, y, judged, bands.fitTop, gapTop, bands.targetRate); };
    const double bandGapEnergy = hasGap ? gapEnergy (band.data()) : 0.0;
    const auto gapShare = [&] (const double* y) { return bandGapEnergy > 0 ? gapEnergy (y) / bandGapEnergy : 0.0; };

    // How far a fold can move that share at all: as far as the band fold moved it from the response left unfolded.
    // Where the gap holds mostly the response's own energy, that is little, and so is the margin asked for.
    const std::vector<double> unfolded (row.kept(), row.kept() + judged);
    const double gapReach = hasGap ? std::abs (1 - gapShare (unfolded.data())) : 0.0;

    const auto reference = aheadWrapped (row, size);
    const auto levelWeighted = levelWeights (fft, reference, bands, numFolded);

    // The fold for weights of the top bands, of the gap and above the Nyquist, moved along its cheapest change of
    // level until it keeps the level, and whether it puts no more above the Nyquist than the band fold.
    const auto foldAt = [&] (const NormalEquations& equations,
                             double aboveWeight) -> std::pair<std::vector<double>, bool>
    {
        auto weighted = equations;
        weighted.add (aboveWeight, aboveEquations);
        weighted.R[0] *= 1 + ridge;

        const auto levelHeld = [&] (Fold fold)
        {
            const double step = levelStep (fft, folded (row, fold.samples), judged, fold.levelChange, power, bands);

            for (std::size_t m = 0; m < fold.samples.size(); ++m)
                fold.samples[m] += step * fold.levelChange[m];

            return std::move (fold.samples);
        };

        auto fold = levelHeld (foldAhead (weighted, {}, &levelWeighted));

        if (std::abs (row.kept()[0] + fold[0]) > std::abs (band[0]))
            fold = levelHeld (foldAhead (weighted, band[0] - row.kept()[0], &levelWeighted));

        auto wide = folded (row, fold);
        const bool within = !hasAbove || addedEnergy (band, wide, bandAbove, above, numChanged) <= 0;
        return { std::move (wide), within };
    };

    // The wide fold for one weight of the top bands and of the gap, at the lightest weight above the Nyquist that
    // keeps it within the band fold's there: found in steps of a factor, then by halving the last step a few times,
    // so that the fold moves smoothly with the other weights.
    double lastAboveWeight = firstAboveWeight;
    const auto wideFoldAt = [&] (double heardWeight, double gapWeight) -> std::optional<std::vector<double>>
    {
        auto equations = base;
        equations.add (gapWeight, gapEquations);

        if (heardWeight != 0)
        {
            if (!heard)
                heard.emplace (weightedCorrelation (heardBandWeights (bands, parts), lags), row.samples, row.numAhead,
                               numFolded);

            equations.add (heardWeight, *heard);
        }

        // The weight needed moves little from one fold to the next, so the search starts a step below the last one.
        double aboveWeight = std::max (firstAboveWeight, lastAboveWeight / aboveWeightStep);
        auto [wide, within] = foldAt (equations, aboveWeight);

        while (within && aboveWeight > firstAboveWeight)
        {
            auto [lighter, alsoWithin] = foldAt (equations, aboveWeight / aboveWeightStep);

            if (!alsoWithin)
                break;

            wide = std::move (lighter);
            aboveWeight /= aboveWeightStep;
        }

        while (!within && aboveWeight * aboveWeightStep <= heaviestAboveWeight)
        {
            aboveWeight *= aboveWeightStep;
            std::tie (wide, within) = foldAt (equations, aboveWeight);
        }

        if (!within)
            return {};

        double light = aboveWeight / aboveWeightStep, heavy = aboveWeight;

        for (int i = 0; i < aboveHalvings && heavy > firstAboveWeight; ++i)
        {
            const double middle = std::sqrt (light * heavy);

            if (auto [lighter, alsoWithin] = foldAt (equations, middle); alsoWithin)
            {
                wide = std::move (lighter);
                heavy = middle;
            }
            else
            {
                light = middle;
            }
        }

        lastAboveWeight = heavy;
        return wide;
    };

    // The bounds that a heavier gap must keep, unless the lightest already misses them: the heard bands in dB, the
    // level and the shape below 8 kHz and the shape below 16 kHz in dB, and the timing below 8 kHz in samples. At
    // 44.1 and 48 kHz a heavy gap takes the fold's error into the bands from 8 to 16 kHz of smooth cabinets: held to
    // 0.2 dB there, a smooth cabinet from 176.4 kHz keeps 17 times the band fold's energy in the gap.
    constexpr BandMiss bounds { .heardDb = 0.8, .levelDb = 0.004, .shapeDb = 0.1, .wideShapeDb = 0.3 };
    constexpr double delayBound = 0.4;

    // The top bands weigh more, in steps, while a heard band misses; the gap weighs more, in steps, until the fold
    // puts less there than the band fold, by a margin of this share of what a fold can move there.
    constexpr std::array heardWeights { 0.0, 10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0 };
    constexpr std::array gapWeights { 0.0, 1.0e-4, 3.0e-4, 1.0e-3, 3.0e-3, 1.0e-2, 3.0e-2, 0.1, 0.3, 1.0, 3.0, 10.0 };
    constexpr double gapMargin = 0.05;

    struct Candidate
    {
        std::vector<double> y;
        BandMiss miss;
        double delay = 0, gap = 0;
    };

    const auto missOf = [&] (const std::vector<double>& y)
    { return bandMiss (power, powerSpectrum (fft, y.data(), judged), binHz, bands); };

    // For one weight of the gap, the fold of the lightest weight of the top bands from `heardStep` on that keeps
    // every heard band within its bound, or else the one that misses least; `heardStep` moves to the weight taken,
    // since a heavier gap needs the top bands held at least as hard.
    const auto wideFold = [&] (double gapWeight, std::size_t& heardStep) -> std::optional<Candidate>
    {
        std::optional<Candidate> least;
        std::size_t leastStep = heardStep;

        for (auto step = heardStep; step < heardWeights.size(); ++step)
        {
            auto wide = wideFoldAt (heardWeights[step], gapWeight);

            if (!wide)
                continue;

            const auto miss = missOf (*wide);

            // A heavier weight that misses no less will not help.
            if (least && miss.heardDb >= least->miss.heardDb)
                break;

            least = Candidate { .y = std::move (*wide), .miss = miss };
            leastStep = step;

            if (miss.heardDb <= bounds.heardDb)
                break;
        }

        if (least)
        {
            heardStep = leastStep;
            least->delay = worstDelay (fft, least->y, judged, reference, bands);
            least->gap = hasGap ? gapShare (least->y.data()) : 0;
        }

        return least;
    };

    const double gapCeiling = 1 - gapMargin * std::min (1.0, gapReach);

    // Of the steps of the gap that keep the bounds, the one that puts least there; a heavy gap takes the fold's error
    // back into the heard bands, the shape and the timing of the brightest responses.
    std::size_t heardStep = 0;
    std::optional<Candidate> kept;
    BandMiss allowed;
    double allowedDelay = 0;

    for (const double gapWeight : gapWeights)
    {
        auto wide = wideFold (gapWeight, heardStep);

        if (!wide)
            continue;

        if (!kept)
        {
            allowed = { .heardDb = std::max (bounds.heardDb, wide->miss.heardDb),
                        .levelDb = std::max (bounds.levelDb, std::abs (wide->miss.levelDb)),
                        .shapeDb = std::max (bounds.shapeDb, wide->miss.shapeDb),
                        .wideShapeDb = std::max (bounds.wideShapeDb, wide->miss.wideShapeDb) };
            allowedDelay = std::max (delayBound, wide->delay);
        }
        else if (wide->miss.heardDb > allowed.heardDb || std::abs (wide->miss.levelDb) > allowed.levelDb
                 || wide->miss.shapeDb > allowed.shapeDb || wide->miss.wideShapeDb > allowed.wideShapeDb
                 || wide->delay > allowedDelay || wide->gap >= kept->gap)
        {
            continue;
        }

        kept = std::move (wide);

        if (!hasGap || kept->gap <= gapCeiling)
            break;
    }

    return kept ? std::move (kept->y) : band;
}
} // namespace

ABuffer<float> resampleArray (AudioBufferView<const float> source, float targetRate, float sourceRate, float speed,
                              float cutoff)
{
    if (source.rows <= 0)
        return {};

    ArrayResampleStream<ResampleStream> stream (
        source, { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff });
    ABuffer<float> result (source.rows, resampledLength (source.length, targetRate, sourceRate, speed));
    stream.prepare (targetRate, source.rows);
    run (stream, result, speed);
    return result;
}

ABuffer<float> resampleResponse (AudioBufferView<const float> source, float targetRate, float sourceRate, float cutoff)
{
    if (source.rows <= 0)
        return {};

    // The band fold, which the wide one must not exceed in its first sample or above the Nyquist, fits this share of
    // the cutoff.
    constexpr double keptBandShare = 0.8;

    const SincParameters parameters { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff };
    const auto& table = GlbSincIRManager::getInstance().getTable (parameters);
    const double ratio = static_cast<double> (sourceRate) / targetRate;
    const int length = resampledLength (source.length, targetRate, sourceRate, 1.0f);

    // The output samples ahead of the first input sample that its kernel reaches, and the input samples they span.
    const auto numAhead = static_cast<int> (std::ceil (table.halfLen / ratio));
    const auto skipped = static_cast<int> (std::ceil (numAhead * ratio));

    ArrayResampleStream<ResampleStream> stream (source, parameters, -skipped);
    stream.setPhase (static_cast<float> (skipped - numAhead * ratio));
    stream.prepare (targetRate, source.rows);
    ABuffer<float> resampled (source.rows, numAhead + length);
    run (stream, resampled, 1.0f);

    const double bandEdge = std::min ({ double { cutoff }, sourceRate / 2.0, targetRate / 2.0 }) * keptBandShare;
    const FoldBands bands (targetRate, sourceRate / 2.0);
    ABuffer<float> result (source.rows, length);

    // One transform serves every row's fold: of a power of two that holds a row and its samples ahead, or the first
    // 85 ms of it, where the fold's own ringing has long died away, and at least as many samples after time zero as
    // ahead of it.
    constexpr int smallestTransform = 1 << 14;
    constexpr double analysedSeconds = 0.085;
    int transformSize = smallestTransform;

    while (transformSize < numAhead + length
           && (transformSize < analysedSeconds * targetRate || transformSize < 2 * numAhead))
        transformSize *= 2;

    FFTKernel<double> fft (transformSize);

    for (int row = 0; row < source.rows; ++row)
    {
        const auto y = foldRow ({ resampled[row], numAhead, length }, bands, bandEdge, fft);

        for (int i = 0; i < length; ++i)
            result[row][i] = static_cast<float> (y[static_cast<std::size_t> (i)] * ratio);
    }

    return result;
}

void resampleSpectrum (AudioBufferView<float> out, AudioBufferView<const float> in, float targetRate, float sourceRate)
{
    if (in.length < 2)
        return out.copyFrom (in);

    // The spectrum is resampled in the form of its zero-phase impulse response.
    const int size = 2 * in.length - 2;
    FFTKernel<float> fft (size);
    ABuffer<float> response (in.rows, size);
    fft.zeroPhaseFromMagnitude (response, in, false);

    auto resampled = resampleArray (response, targetRate, sourceRate);
    resampled.view().scale (sourceRate / targetRate);

    response.view().copyShifted (resampled, resampled.length() / 2 - size / 2);
    fft.magnitude (out, response, false);
}
} // namespace dsp1d
