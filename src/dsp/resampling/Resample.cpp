#include "dsp/resampling/Resample.h"

#include "core/Exception.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/ResampleStream.h"
#include "platform/math/Trigonometry.h"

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

/** The sum of a[i] b[i] over [0, n), in four sums side by side, so that they need not wait for each other. */
double dot (const double* a, const double* b, std::size_t n)
{
    constexpr std::size_t lanes = 4;
    std::array<double, lanes> sums {};
    std::size_t i = 0;

    for (; i + lanes <= n; i += lanes)
        for (std::size_t j = 0; j < lanes; ++j)
            sums[j] += a[i + j] * b[i + j];

    double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);

    for (; i < n; ++i)
        sum += a[i] * b[i];

    return sum;
}

/** The solutions x of T x = y for the symmetric positive definite Toeplitz matrix T (m, k) = t (|m - k|), for every y
    of a set (all of one size), and the solution of T x = (1, 0, 0, ...), which Levinson's recursion finds on the way.
*/
struct ToeplitzSolutions
{
    std::vector<std::vector<double>> xs;
    std::vector<double> firstColumn;
};

ToeplitzSolutions solveToeplitz (const std::vector<double>& t, const std::vector<std::vector<double>>& ys)
{
    const auto M = ys.front().size();
    std::vector<std::vector<double>> xs (ys.size(), std::vector<double> (M));
    std::vector<double> f (M), backward (M), misses (ys.size());

    if (M == 0)
        return { std::move (xs), std::move (f) };

    f[0] = 1.0 / t[0];

    for (std::size_t j = 0; j < ys.size(); ++j)
        xs[j][0] = ys[j][0] / t[0];

    if (M > 1)
        backward[1] = f[0];

    // t reversed, so that the sums over t (n - k) run forwards.
    const std::vector<double> reversed (t.rbegin() + static_cast<std::ptrdiff_t> (t.size() - M), t.rend());

    for (std::size_t n = 1; n < M; ++n)
    {
        // How far the forward vector and the solutions of order n miss on the new row.
        const double* row = reversed.data() + (M - 1 - n);
        const double ef = dot (f.data(), row, n);

        for (std::size_t j = 0; j < ys.size(); ++j)
            misses[j] = dot (xs[j].data(), row, n);

        // T is symmetric, so the backward vector is the forward one reversed, with the same miss. `backward` holds it
        // one sample later, as the next order needs it, so that every loop runs forwards.
        const double scale = 1.0 / (1.0 - ef * ef);
        f[n] = 0;

        for (std::size_t k = 0; k <= n; ++k)
        {
            const double forward = f[k];
            f[k] = scale * (forward - ef * backward[k]);
            backward[k] = scale * (backward[k] - ef * forward);
        }

        for (std::size_t j = 0; j < ys.size(); ++j)
        {
            const double miss = ys[j][n] - misses[j];

            for (std::size_t k = 0; k <= n; ++k)
                xs[j][k] += miss * backward[k];
        }

        if (n + 1 < M)
        {
            std::copy_backward (backward.begin(), backward.begin() + static_cast<std::ptrdiff_t> (n + 1),
                                backward.begin() + static_cast<std::ptrdiff_t> (n + 2));
            backward[0] = 0;
        }
    }

    return { std::move (xs), std::move (f) };
}

/** The samples of a fold, and the change of them that raises its level by one at the least cost. With them, what
    holds its first sample: `firstColumn`, the change that moves d[0] by one at the least cost, times what that costs,
    and `toLevel`, the change of level before it is held free of d[0] and scaled.
*/
struct Fold
{
    std::vector<double> samples, levelChange, firstColumn, toLevel;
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
    of the samples ahead of them. With `levelWeights` (see levelWeights()), the fold also has the change c of least
    cost c . T c, with T (m, k) = R (|m - k|), under which the sum of levelWeights[m] c[m] is 1.
*/
Fold foldAhead (const NormalEquations& normal, const std::vector<double>* levelWeights = nullptr)
{
    std::vector<std::vector<double>> rhs { normal.ahead };

    if (levelWeights != nullptr)
        rhs.emplace_back (levelWeights->begin(),
                          levelWeights->begin() + static_cast<std::ptrdiff_t> (normal.ahead.size()));

    auto [solved, firstColumn] = solveToeplitz (normal.R, rhs);
    Fold fold {
        .samples = std::move (solved[0]), .levelChange = {}, .firstColumn = std::move (firstColumn), .toLevel = {}
    };

    if (levelWeights != nullptr)
    {
        fold.toLevel = std::move (solved[1]);
        const double along = dot (rhs[1].data(), fold.toLevel.data(), fold.toLevel.size());
        fold.levelChange = fold.toLevel;

        for (auto& sample : fold.levelChange)
            sample = along > 0 ? sample / along : 0.0;
    }

    return fold;
}

/** The fold of least cost with d[0] held to `first`: the free fold moved along T^-1 (1, 0, 0, ...), which is how d[0]
    moves at the least cost; and its change of level, held at d[0] = 0 the same way.
*/
Fold holdingFirst (Fold fold, double first, const std::vector<double>* levelWeights)
{
    const auto& f = fold.firstColumn;
    const double move = (first - fold.samples[0]) / f[0];

    for (std::size_t m = 0; m < fold.samples.size(); ++m)
        fold.samples[m] += move * f[m];

    fold.samples[0] = first;

    if (levelWeights != nullptr)
    {
        // With z = T^-1 w, the change is a (z - (z[0] / f[0]) f), whose level w . z - z[0]^2 / f[0] is 1 / a.
        const auto& z = fold.toLevel;
        const double along = dot (levelWeights->data(), z.data(), z.size()) - z[0] * z[0] / f[0];

        for (std::size_t m = 0; m < z.size(); ++m)
            fold.levelChange[m] = along > 0 ? (z[m] - z[0] / f[0] * f[m]) / along : 0.0;

        fold.levelChange[0] = 0;
    }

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
        R[static_cast<std::size_t> (x)] = x == 0 ? w * (1 + ridge) : platform::sine (w * x) / x;

    return R;
}

/** R (x) = the mean of W (theta) cos (x theta) over the midpoints theta of the N = `W.size()` equal parts of [0, pi]:
    with S (x) the sum of W[k] exp (-i pi x k / N), which a transform `fft` of a multiple of 2 N samples holds, the
    real part of exp (i pi x / (2 N)) conj (S (x)), over N. Beyond N, R (2 N - x) = -R (x) and R (x + 2 N) = -R (x).
*/
std::vector<double> weightedCorrelation (FFTKernel<double>& fft, const std::vector<double>& W, int lags)
{
    const auto parts = static_cast<int> (W.size());
    const int spread = fft.size() / (2 * parts);
    std::vector<double> re (static_cast<std::size_t> (fft.size() / 2 + 1)), im (re.size());
    fft.forwardRawSplit (re.data(), im.data(), AudioBufferView<const double>::ofRow (W.data(), parts));
    std::vector<double> R (static_cast<std::size_t> (lags));

    for (int x = 0; x < lags; ++x)
    {
        int lag = x % (4 * parts);
        double sign = 1;

        if (lag >= 2 * parts)
        {
            lag -= 2 * parts;
            sign = -sign;
        }

        if (lag > parts)
        {
            lag = 2 * parts - lag;
            sign = -sign;
        }

        const double phase = std::numbers::pi * lag / (2 * parts);
        const auto bin = static_cast<std::size_t> (lag * spread);
        R[static_cast<std::size_t> (x)] =
            sign * (platform::cosine (phase) * re[bin] + platform::sine (phase) * im[bin]) / parts;
    }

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
            x == 0 ? 1 - w / std::numbers::pi : -platform::sine (w * x) / (std::numbers::pi * x);

    return R;
}

/** R (x) for a weight of 1 from w1 to w2 radians and 0 elsewhere: (sin (w2 x) - sin (w1 x)) / (pi x). */
std::vector<double> betweenCorrelation (double w1, double w2, int lags)
{
    std::vector<double> R (static_cast<std::size_t> (lags));

    for (int x = 0; x < lags; ++x)
        R[static_cast<std::size_t> (x)] =
            x == 0 ? (w2 - w1) / std::numbers::pi
                   : (platform::sine (w2 * x) - platform::sine (w1 * x)) / (std::numbers::pi * x);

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
    of `binHz` is `power`. Most on the band where the timing is heard, and with `lowestTimed` more still below 1 kHz,
    where a sample of delay is the most phase; on the rest of the band, more where the
    response is faint, so that its error stays small against what is there, and `heardWeight` more above the timing
    band where a response needs its top bands held harder; almost none in the gap between the heard
    band and the cutoff, where the fold puts its error; and none above the file's Nyquist, which aboveCorrelation()
    weighs.
*/
std::vector<double> foldWeights (const std::vector<double>& power, double binHz, const FoldBands& bands, int parts,
                                 double heardWeight, bool lowestTimed)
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
                     + (hz < bands.timingTop
                            ? timingWeight * (lowestTimed ? std::max (1.0, (timedLowHz / hz) * (timedLowHz / hz)) : 1.0)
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

/** The first `length` samples of the row from time zero on, with a fold added to them. */
std::vector<double> folded (const Row& row, const std::vector<double>& fold, int length)
{
    std::vector<double> y (row.kept(), row.kept() + length);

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

/** How much more energy `to` has in a band than `from`, where the two differ only in their first samples: with P the
    projection on the band and c = to - from, 2 (P from) . c + c . P c, where P (m, n) is `band` (|m - n|) and
    `fromPart` is P from.
*/
double addedEnergy (const std::vector<double>& from, const std::vector<double>& to, const std::vector<double>& fromPart,
                    const std::vector<double>& band, int numChanged)
{
    const auto M = static_cast<std::size_t> (numChanged);
    std::vector<double> c (M), reversed (M);

    for (std::size_t m = 0; m < M; ++m)
    {
        c[m] = to[m] - from[m];
        reversed[m] = band[M - 1 - m];
    }

    // P is symmetric: c . P c is the diagonal's sum and twice that of the part below it.
    double added = 0;

    for (std::size_t m = 0; m < M; ++m)
        added += c[m] * (2 * fromPart[m] + band[0] * c[m] + 2 * dot (reversed.data() + (M - 1 - m), c.data(), m));

    return added;
}

/** A row with its samples ahead of time zero wrapped to the end of `size` samples, so that its transform has time zero
    at the start, as that of a fold of it has, and its samples from time zero on up to `length`. */
std::vector<double> aheadWrapped (const Row& row, int size, int length)
{
    std::vector<double> wrapped (static_cast<std::size_t> (size));
    const int kept = std::min (length, size - row.numAhead);
    std::copy_n (row.kept(), kept, wrapped.begin());
    std::copy_n (row.samples, row.numAhead, wrapped.end() - row.numAhead);
    return wrapped;
}

/** The transform of a row on every bin of `fft`, as its real and imaginary parts. */
struct Bins
{
    std::vector<double> re, im;

    Bins (FFTKernel<double>& fft, const double* samples, int length)
        : re (static_cast<std::size_t> (fft.size() / 2 + 1)), im (re.size())
    {
        fft.forwardRawSplit (re.data(), im.data(), AudioBufferView<const double>::ofRow (samples, length));
    }
};

/** The energy in every bin of a transform. */
std::vector<double> energies (const Bins& bins)
{
    std::vector<double> energy (bins.re.size());

    for (std::size_t k = 0; k < energy.size(); ++k)
        energy[k] = bins.re[k] * bins.re[k] + bins.im[k] * bins.im[k];

    return energy;
}

/** The largest delay, in samples, of a fold whose transform is `ofFold` against the response whose transform is
    `reference` (of aheadWrapped()) in any sixth-octave band from 80 Hz to 8 kHz, from the phase of their cross
    spectrum in it. */
double worstDelay (const Bins& ofFold, const Bins& reference, const FoldBands& bands)
{
    constexpr double lowestHz = 80, timedTopHz = 8001;
    const auto bins = ofFold.re.size();
    const auto size = static_cast<double> (2 * (bins - 1));
    const auto& [yRe, yIm] = ofFold;
    const auto& [re, im] = reference;
    const double binHz = bands.targetRate / size;
    double worst = 0;

    for (double hz = lowestHz; hz < timedTopHz && hz <= bands.heardTop; hz *= FoldBands::sixth)
    {
        // A band narrower than a bin, as the lowest are at the highest rates, is timed at the bin nearest to it.
        const auto nearest = static_cast<std::size_t> (std::lround (hz / binHz));
        const auto lo = std::min (nearest, static_cast<std::size_t> (std::ceil (hz / FoldBands::halfSixth / binHz)));
        const auto hi =
            std::min (std::max (nearest, static_cast<std::size_t> (hz * FoldBands::halfSixth / binHz)), bins - 1);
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

/** How a fold `y` misses the response in its bands, and its worst delay: on a transform `fft`, in which the response
    has the energies `power` and the transform `reference` (of aheadWrapped()). */
std::pair<BandMiss, double> judgedFold (FFTKernel<double>& fft, const std::vector<double>& y, int length,
                                        const std::vector<double>& power, const Bins& reference, const FoldBands& bands)
{
    const Bins ofFold (fft, y.data(), length);
    return { bandMiss (power, energies (ofFold), bands.targetRate / fft.size(), bands),
             worstDelay (ofFold, reference, bands) };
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

/** The lightest step of a ladder of `steps` for which `within` holds, if any, as if it held from some step on: found
    from `start` by strides that double until they cross that step, then by halving them.
*/
template <typename Within>
std::optional<int> lightestStep (int steps, int start, Within&& within)
{
    // The heaviest step known to miss, and the lightest known to hold.
    int misses = -1, holds = steps;
    (within (start) ? holds : misses) = start;

    for (int stride = 1; holds == steps ? misses < steps - 1 : misses < 0 && holds > 0; stride *= 2)
    {
        const int step = holds == steps ? std::min (misses + stride, steps - 1) : std::max (holds - stride, 0);
        (within (step) ? holds : misses) = step;
    }

    while (holds - misses > 1)
    {
        const int step = misses + (holds - misses) / 2;
        (within (step) ? holds : misses) = step;
    }

    return holds < steps ? std::optional<int> (holds) : std::nullopt;
}

/** The fold of one row, by weighted least squares (the normal equations are Toeplitz). The wide fold holds the response
    over the whole heard band. Where it would raise the first sample above the band fold's, it keeps the band fold's
    first sample; and it weighs the energy above the file's Nyquist more and more until it puts no more there than the
    band fold does. The plain fold, which weighs the timing band evenly and the gap between the top of the heard band
    and the lower Nyquist lightly, bounds every other: a fold that holds the level from 80 Hz to 8 kHz, weighs the
    timing below 1 kHz more and the gap more, in steps, replaces it only while no heard band misses by more than 0.8 dB
    or than the plain fold's worst, and it is no worse in the level, in the shape to 8 and to 16 kHz, in the timing, in
    the first sample and above the Nyquist, and then the one of those that puts least into the gap. Where a heard band
    misses, the bands above the timing band weigh more. If no fold keeps the energy above the Nyquist, the row keeps the
    band fold; a row with nothing ahead of time zero keeps its samples. `fft` holds the row; `fine`, which judges a fold
    again on more bins, is made to its size where it is not yet.
*/
std::vector<double> foldRow (const Row& row, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft,
                             FFTKernel<double>& fine)
{
    constexpr int foldSamplesAt44k = 256, parts = 8192, bandFoldSamples = 32;
    constexpr double ridge = 1.0e-8, firstAboveWeight = 1.0e-3;
    constexpr int aboveSteps = 17; // the weights above the Nyquist double from the first up to 65.5
    constexpr double longestFoldRate = 192000;
    // The fold spans 5.8 ms, up to as many samples as that is at 192 kHz: higher rates, whose bands above the heard
    // band are wide, need no longer a fold, and its cost grows with the square of its length.
    const int numFolded = std::min (
        static_cast<int> (foldSamplesAt44k * std::min (bands.targetRate, longestFoldRate) / 44100), row.length);
    const int bandFolded = std::min (bandFoldSamples, row.length);
    const int rowLength = row.numAhead + row.length;
    const int lags = numFolded + row.numAhead;

    // Where nothing rings ahead of time zero, as in a silent channel, there is nothing to fold.
    if (std::all_of (row.samples, row.kept(), [] (float sample) { return sample == 0; }))
        return { row.kept(), row.kept() + row.length };

    const int size = fft.size();
    const auto band = folded (
        row,
        foldAhead ({ bandCorrelation (2 * std::numbers::pi * bandEdge / bands.targetRate, bandFolded + row.numAhead),
                     row.samples, row.numAhead, bandFolded })
            .samples,
        row.length);

    // The fold changes only the first samples, so the spectra that weigh and judge it need only the start of a long
    // response: as much of it as the transform holds.
    const int analysed = std::min (rowLength, size);

    // A fold is judged on its row up to where the response analysed ends, so that only the fold tells them apart.
    const int judged = analysed - row.numAhead;

    // Until the final fold, a fold's row is kept only as far as the transform holds it.
    const int shown = std::min (row.length, size);
    // The response's transform with time zero at its start, and its energies, which do not depend on where it starts.
    const auto wrapped = aheadWrapped (row, size, judged);
    const Bins reference (fft, wrapped.data(), size);
    const auto power = energies (reference);
    const double binHz = bands.targetRate / size;
    const bool hasAbove = bands.targetRate / 2 > bands.fileNyquist;
    const auto above = hasAbove ? aboveCorrelation (2 * std::numbers::pi * bands.fileNyquist / bands.targetRate, lags)
                                : std::vector<double> (lags);
    const auto bandAbove = hasAbove ? partBetween (fft, band, bands.fileNyquist, bands.targetRate, bands.targetRate)
                                    : std::vector<double>();

    // The weights are linear in those of the top bands and of the gap, and so are their correlations.
    const NormalEquations evenlyTimed (
        weightedCorrelation (fft, foldWeights (power, binHz, bands, parts, 0, false), lags), row.samples, row.numAhead,
        numFolded);
    const NormalEquations aboveEquations (above, row.samples, row.numAhead, numFolded);
    std::optional<NormalEquations> heard;

    const auto heardEquations = [&]() -> const NormalEquations&
    {
        if (!heard)
            heard.emplace (weightedCorrelation (fft, heardBandWeights (bands, parts), lags), row.samples, row.numAhead,
                           numFolded);

        return *heard;
    };

    // Between the heard band and the lower Nyquist the fold may put no more than the band fold does.
    const double gapTop = std::min (bands.fileNyquist, bands.targetRate / 2);
    const bool hasGap = gapTop > bands.fitTop;
    const int numChanged = std::max (numFolded, bandFolded);
    const auto gap = hasGap ? betweenCorrelation (2 * std::numbers::pi * bands.fitTop / bands.targetRate,
                                                  2 * std::numbers::pi * gapTop / bands.targetRate, lags)
                            : std::vector<double> (lags);
    const NormalEquations gapEquations (gap, row.samples, row.numAhead, numFolded);

    // The fold for weights of the top bands, of the gap and above the Nyquist, and whether it puts no more above the
    // Nyquist than the band fold, or than `addedBound` more. Its first sample is held to `firstBound` where it would
    // be larger; with `levelWeighted`, it is moved along its cheapest change of level until it keeps the level.
    double firstBound = band[0], addedBound = 0;
    const std::vector<double>* levelWeighted = nullptr;
    const auto foldAt = [&] (const NormalEquations& equations,
                             double aboveWeight) -> std::pair<std::vector<double>, bool>
    {
        auto weighted = equations;
        weighted.add (aboveWeight, aboveEquations);
        weighted.R[0] *= 1 + ridge;

        const auto levelHeld = [&] (Fold fold)
        {
            if (levelWeighted == nullptr)
                return std::move (fold.samples);

            const double step =
                levelStep (fft, folded (row, fold.samples, judged), judged, fold.levelChange, power, bands);

            for (std::size_t m = 0; m < fold.samples.size(); ++m)
                fold.samples[m] += step * fold.levelChange[m];

            return std::move (fold.samples);
        };

        auto free = foldAhead (weighted, levelWeighted);
        auto fold = levelHeld (free);

        if (std::abs (row.kept()[0] + fold[0]) > std::abs (firstBound))
            fold = levelHeld (holdingFirst (std::move (free), firstBound - row.kept()[0], levelWeighted));

        auto wide = folded (row, fold, shown);
        const bool within = !hasAbove || addedEnergy (band, wide, bandAbove, above, numChanged) <= addedBound;
        return { std::move (wide), within };
    };

    // The fold at the lightest weight above the Nyquist that keeps it within its bound there, searched from the step
    // `start`, which moves to the step taken, and then between that step and the one below by halving that step
    // `halvings` times, so that the fold moves smoothly with the other weights.
    const auto lightestFold = [&] (const NormalEquations& equations, int& start,
                                   int halvings) -> std::optional<std::vector<double>>
    {
        std::vector<std::optional<std::vector<double>>> folds (aboveSteps);
        const auto taken = lightestStep (aboveSteps, start,
                                         [&] (int step)
                                         {
                                             auto [wide, within] =
                                                 foldAt (equations, std::ldexp (firstAboveWeight, step));

                                             if (within)
                                                 folds[static_cast<std::size_t> (step)] = std::move (wide);

                                             return within;
                                         });

        if (!taken)
            return {};

        start = *taken;
        auto lightest = std::move (*folds[static_cast<std::size_t> (*taken)]);
        double light = std::ldexp (firstAboveWeight, *taken - 1), heavy = std::ldexp (firstAboveWeight, *taken);

        for (int i = 0; i<halvings&& * taken> 0; ++i)
        {
            const double middle = std::sqrt (light * heavy);

            if (auto [wide, within] = foldAt (equations, middle); within)
            {
                lightest = std::move (wide);
                heavy = middle;
            }
            else
            {
                light = middle;
            }
        }

        return lightest;
    };

    constexpr double heardBoundDb = 0.8;

    struct Candidate
    {
        std::vector<double> y;
        BandMiss miss;
        double delay = 0;
    };

    const auto missOf = [&] (const std::vector<double>& y)
    { return bandMiss (power, powerSpectrum (fft, y.data(), judged), binHz, bands); };

    // The plain fold, which every other must match or beat: the timing band weighed evenly, the level left where the
    // fold puts it, the energy above the Nyquist at the first weight of a doubling one that keeps it within the band
    // fold's, and the gap weighed in a few light steps until it holds no more than the band fold there; the top bands
    // weigh more, in steps, while a heard band misses. The weight of its top bands and of the energy above the
    // Nyquist come with it.
    struct Plain
    {
        Candidate fold;
        double heardWeight;
        int aboveStep;
    };

    auto plain = [&]() -> std::optional<Plain>
    {
        constexpr std::array plainGapWeights { 0.0, 1.0e-4, 3.0e-4, 1.0e-3, 2.0e-3, 3.0e-3 };
        constexpr std::array plainHeardWeights { 0.0, 10.0, 30.0, 100.0, 300.0 };
        constexpr double plainGapCeiling = 0.98;

        const auto plainAt = [&] (double heardWeight, double gapWeight) -> std::optional<Plain>
        {
            auto equations = evenlyTimed;
            equations.add (gapWeight, gapEquations);

            if (heardWeight != 0)
                equations.add (heardWeight, heardEquations());

            int aboveStep = 0;

            if (auto wide = lightestFold (equations, aboveStep, 0))
                return Plain { .fold = { .y = std::move (*wide), .miss = {} },
                               .heardWeight = heardWeight,
                               .aboveStep = aboveStep };

            return {};
        };

        // The gap's energy as the part of a row there, from the transform that holds the row.
        const auto partEnergy = [&] (const std::vector<double>& y)
        {
            const auto part = partBetween (fft, y, bands.fitTop, gapTop, bands.targetRate);
            return std::inner_product (part.begin(), part.end(), part.begin(), 0.0);
        };
        const double plainGapEnergy = hasGap ? plainGapCeiling * partEnergy (band) : 0.0;

        const auto plainFold = [&] (double heardWeight) -> std::optional<Plain>
        {
            std::optional<Plain> heaviest;

            for (const double gapWeight : plainGapWeights)
            {
                if (auto wide = plainAt (heardWeight, gapWeight))
                {
                    if (!hasGap || partEnergy (wide->fold.y) <= plainGapEnergy)
                        return wide;

                    heaviest = std::move (wide);
                }
            }

            return heaviest;
        };

        std::optional<Plain> best = plainFold (plainHeardWeights.front());

        if (!best)
            return best;

        best->fold.miss = missOf (best->fold.y);

        for (const double heardWeight : std::span (plainHeardWeights).subspan (1))
        {
            if (best->fold.miss.heardDb <= heardBoundDb)
                break;

            if (auto wide = plainFold (heardWeight))
            {
                wide->fold.miss = missOf (wide->fold.y);

                if (wide->fold.miss.heardDb < best->fold.miss.heardDb)
                    best = std::move (wide);
            }
        }

        return best;
    }();

    // A fold's row, continued to the row's end.
    const auto extended = [&] (std::vector<double> y)
    {
        y.insert (y.end(), row.kept() + y.size(), row.kept() + row.length);
        return y;
    };

    // Without a plain fold that keeps the energy above the Nyquist, the row keeps the band fold.
    if (!plain)
        return band;

    // Where there is no gap, nothing can put less there.
    if (!hasGap)
        return extended (std::move (plain->fold.y));

    auto& bound = plain->fold;
    std::tie (bound.miss, bound.delay) = judgedFold (fft, bound.y, judged, power, reference, bands);

    // Every other fold keeps the plain fold's first sample and puts no more above the Nyquist than it does; what it
    // puts into the gap is told from the plain fold's, by the form of addedEnergy().
    firstBound = bound.y[0];
    addedBound = hasAbove ? addedEnergy (band, bound.y, bandAbove, above, numChanged) : 0.0;
    const auto boundGap = partBetween (fft, bound.y, bands.fitTop, gapTop, bands.targetRate);

    const auto keeps = [&] (const Candidate& c)
    {
        return c.miss.heardDb <= std::max (heardBoundDb, bound.miss.heardDb)
               && std::abs (c.miss.levelDb) <= std::abs (bound.miss.levelDb) && c.miss.shapeDb <= bound.miss.shapeDb
               && c.miss.wideShapeDb <= bound.miss.wideShapeDb && c.delay <= bound.delay;
    };

    // The folds of held level that weigh the timing below 1 kHz more and the gap more, in steps, at the plain fold's
    // weight of the top bands: each puts less into the gap than the one before, and takes more of the fold's error
    // into the heard bands, so the heaviest step that is no worse than the plain fold is found by halving the steps
    // between the lightest that is and the heaviest.
    const NormalEquations lowestTimed (
        weightedCorrelation (fft, foldWeights (power, binHz, bands, parts, 0, true), lags), row.samples, row.numAhead,
        numFolded);
    const auto levelWeightsOfRow = levelWeights (fft, wrapped, bands, numFolded);
    levelWeighted = &levelWeightsOfRow;

    constexpr std::array gapWeights { 0.0, 1.0e-3, 3.0e-3, 1.0e-2, 3.0e-2, 0.1, 0.3, 1.0 };
    constexpr auto numGapSteps = static_cast<int> (gapWeights.size());

    // The folds that keep the plain fold's figures and put less into the gap, with how much less.
    std::vector<std::pair<double, std::vector<double>>> keeping;
    int aboveStep = plain->aboveStep;

    const auto keepsAt = [&] (int step)
    {
        auto equations = lowestTimed;
        equations.add (gapWeights[static_cast<std::size_t> (step)], gapEquations);

        if (plain->heardWeight != 0)
            equations.add (plain->heardWeight, heardEquations());

        constexpr int aboveHalvings = 2;
        auto wide = lightestFold (equations, aboveStep, aboveHalvings);

        if (!wide)
            return false;

        Candidate candidate { .y = std::move (*wide), .miss = {} };
        std::tie (candidate.miss, candidate.delay) = judgedFold (fft, candidate.y, judged, power, reference, bands);

        if (!keeps (candidate))
            return false;

        if (const double added = addedEnergy (bound.y, candidate.y, boundGap, gap, numChanged); added < 0)
            keeping.emplace_back (added, std::move (candidate.y));

        return true;
    };

    if (keepsAt (0))
    {
        int holds = 0, misses = numGapSteps;

        while (misses - holds > 1)
        {
            const int step = holds + (misses - holds) / 2;
            (keepsAt (step) ? holds : misses) = step;
        }
    }

    // The least in the gap last.
    std::ranges::sort (keeping, std::greater {}, [] (const auto& kept) { return kept.first; });

    if (keeping.empty())
        return extended (std::move (bound.y));

    // The transform that weighs the folds spans only two or three bins in the lowest bands of the highest rates, so
    // the fold that puts least into the gap is judged again against the plain fold on one of four times as many bins
    // or more, and the one before it if it is not as good there.
    constexpr int fineBinsPerSample = 4, fewestFineBins = 1 << 16, finelyJudged = 2;
    int fineSize = fewestFineBins;

    while (fineSize < fineBinsPerSample * analysed)
        fineSize *= 2;

    if (fine.size() != fineSize)
        fine.init (fineSize, WindowType::rectangular);

    const auto fineWrapped = aheadWrapped (row, fineSize, judged);
    const Bins fineReference (fine, fineWrapped.data(), fineSize);
    const auto finePower = energies (fineReference);
    const auto judgeFinely = [&] (Candidate& c)
    { std::tie (c.miss, c.delay) = judgedFold (fine, c.y, judged, finePower, fineReference, bands); };

    judgeFinely (bound);

    for (int tried = 0; tried < finelyJudged && !keeping.empty(); ++tried, keeping.pop_back())
    {
        Candidate candidate { .y = std::move (keeping.back().second), .miss = {} };
        judgeFinely (candidate);

        if (keeps (candidate))
            return extended (std::move (candidate.y));
    }

    return extended (std::move (bound.y));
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

    // The finer transform that judges a fold again, made for the first row that needs it.
    FFTKernel<double> fine;

    for (int row = 0; row < source.rows; ++row)
    {
        const auto y = foldRow ({ resampled[row], numAhead, length }, bands, bandEdge, fft, fine);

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
