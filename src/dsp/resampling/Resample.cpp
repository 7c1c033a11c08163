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

/** Solves T x = y for the symmetric positive definite Toeplitz matrix T (m, k) = t (|m - k|), by Levinson's recursion.
 */
std::vector<double> solveToeplitz (const std::vector<double>& t, const std::vector<double>& y)
{
    const auto M = y.size();
    std::vector<double> x (M), f (M), next (M);

    if (M == 0)
        return x;

    f[0] = 1.0 / t[0];
    x[0] = y[0] / t[0];

    for (std::size_t n = 1; n < M; ++n)
    {
        // How far the forward vector and the solution of order n miss on the new row.
        double ef = 0, ex = 0;

        for (std::size_t k = 0; k < n; ++k)
        {
            ef += t[n - k] * f[k];
            ex += t[n - k] * x[k];
        }

        // T is symmetric, so the backward vector is the forward one reversed, with the same miss.
        const double scale = 1.0 / (1.0 - ef * ef);

        for (std::size_t k = 0; k <= n; ++k)
            next[k] = scale * ((k < n ? f[k] : 0.0) - ef * (k > 0 ? f[n - k] : 0.0));

        std::copy_n (next.begin(), n + 1, f.begin());

        for (std::size_t k = 0; k <= n; ++k)
            x[k] += (y[n] - ex) * f[n - k];
    }

    return x;
}

/** The samples d[0 .. M) whose response comes closest, in the least-squares sense with weight W (omega), to that of
    the samples p[-P .. -1] ahead of them. The normal equations have the entries R (m - k), with R (x) the integral of
    W (omega) cos (x omega), and `R` holds R (0 .. P + M - 1). A given `first` holds d[0] to it.
*/
std::vector<double> foldAhead (const float* ahead, int numAhead, int numSamples, const std::vector<double>& R,
                               std::optional<double> first = {})
{
    const int start = first.has_value() ? 1 : 0;
    std::vector<double> rhs (static_cast<std::size_t> (numSamples - start));

    for (int m = start; m < numSamples; ++m)
    {
        double sum = first.has_value() ? -R[static_cast<std::size_t> (m)] * *first : 0.0;

        for (int n = -numAhead; n < 0; ++n)
            sum += ahead[n + numAhead] * R[static_cast<std::size_t> (m - n)];

        rhs[static_cast<std::size_t> (m - start)] = sum;
    }

    auto d = solveToeplitz (R, rhs);

    if (first.has_value())
        d.insert (d.begin(), *first);

    return d;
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
    constexpr double timingWeight = 1000, faintWeight = 1.0e-3, faintestShare = 1.0e-5;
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
            weight = 1 + (hz < bands.timingTop ? timingWeight : heardWeight)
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

/** The largest difference, in dB, between the energies of two responses in any sixth-octave band that is heard, each
    relative to its own mean from 80 Hz to 8 kHz. `reference` and `response` are their energies in bins of `binHz`.
*/
double worstBandDb (const std::vector<double>& reference, const std::vector<double>& response, double binHz,
                    const FoldBands& bands)
{
    constexpr double lowestHz = 80, levelTopHz = 8001;
    const auto last = static_cast<int> (reference.size()) - 1;
    std::vector<double> differences;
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

        if (hz < levelTopHz)
        {
            level += differences.back();
            ++count;
        }
    }

    double worst = 0;

    for (const double difference : differences)
        worst = std::max (worst, std::abs (difference - (count > 0 ? level / count : 0)));

    return worst;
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

/** The fold of one row, by weighted least squares (the normal equations are Toeplitz). The wide fold holds the
    response over the whole heard band. Where it would raise the first sample above the band fold's, it keeps the band
    fold's first sample; and it weighs the energy above the file's Nyquist more and more until it puts no more there
    than the band fold does. If no weight does, the row keeps the band fold. Between the top of the heard band and the
    lower Nyquist it weighs the energy more, in a few steps, until it puts no more there than the band fold does, or to
    the heaviest step. Where a heard band still misses, the
    bands above the timing band weigh more, in steps, and the fold that misses least is kept. `fft` holds the row.
*/
std::vector<double> foldRow (const Row& row, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft)
{
    constexpr int foldSamplesAt44k = 256, parts = 8192, bandFoldSamples = 32;
    constexpr double ridge = 1.0e-8, firstAboveWeight = 1.0e-3, aboveWeightStep = 2, lastAboveWeight = 100;
    const int numFolded = std::min (static_cast<int> (foldSamplesAt44k * bands.targetRate / 44100), row.length);
    const int bandFolded = std::min (bandFoldSamples, row.length);
    const int rowLength = row.numAhead + row.length;
    const int lags = numFolded + row.numAhead;

    const int size = fft.size();
    const auto band = folded (row, foldAhead (row.samples, row.numAhead, bandFolded,
                                              bandCorrelation (2 * std::numbers::pi * bandEdge / bands.targetRate,
                                                               bandFolded + row.numAhead)));

    // The fold changes only the first samples, so the spectra that weigh and judge it need only the start of a long
    // response: as much of it as the transform holds.
    const int analysed = std::min (rowLength, size);
    const std::vector<double> samples (row.samples, row.samples + analysed);
    const auto power = powerSpectrum (fft, samples.data(), analysed);
    const double binHz = bands.targetRate / size;
    const bool hasAbove = bands.targetRate / 2 > bands.fileNyquist;
    const auto above = hasAbove ? aboveCorrelation (2 * std::numbers::pi * bands.fileNyquist / bands.targetRate, lags)
                                : std::vector<double> (lags);
    const auto bandAbove = hasAbove ? partBetween (fft, band, bands.fileNyquist, bands.targetRate, bands.targetRate)
                                    : std::vector<double>();

    // The wide fold for one weight of the top bands, if a weight above the Nyquist keeps it within the band fold's.
    // The weights are linear in that of the top bands, and so are their correlations.
    const auto baseR = weightedCorrelation (foldWeights (power, binHz, bands, parts, 0), lags);
    std::vector<double> heardR;

    // Between the heard band and the lower Nyquist the fold may put no more than the band fold does, or than the
    // response ringing ahead of time zero has there.
    const double gapTop = std::min (bands.fileNyquist, bands.targetRate / 2);
    const bool hasGap = gapTop > bands.fitTop;
    const int numChanged = std::max (numFolded, bandFolded);
    const auto gap = hasGap ? betweenCorrelation (2 * std::numbers::pi * bands.fitTop / bands.targetRate,
                                                  2 * std::numbers::pi * gapTop / bands.targetRate, lags)
                            : std::vector<double> (lags);
    const auto energyBetween = [&] (const std::vector<double>& y)
    {
        const auto part = partBetween (fft, y, bands.fitTop, gapTop, bands.targetRate);
        return std::inner_product (part.begin(), part.end(), part.begin(), 0.0);
    };
    constexpr double gapMargin = 0.98;
    const double gapCeiling = hasGap ? gapMargin * energyBetween (band) : 0.0;

    const auto wideFoldAt = [&] (double heardWeight, double gapWeight) -> std::optional<std::vector<double>>
    {
        auto R = baseR;

        for (std::size_t x = 0; x < R.size(); ++x)
            R[x] += gapWeight * gap[x];

        if (heardWeight != 0)
        {
            if (heardR.empty())
                heardR = weightedCorrelation (heardBandWeights (bands, parts), lags);

            for (std::size_t x = 0; x < R.size(); ++x)
                R[x] += heardWeight * heardR[x];
        }

        for (double aboveWeight = firstAboveWeight; aboveWeight <= lastAboveWeight; aboveWeight *= aboveWeightStep)
        {
            auto weighted = R;

            for (std::size_t x = 0; x < weighted.size(); ++x)
                weighted[x] += aboveWeight * above[x];

            weighted[0] *= 1 + ridge;
            auto fold = foldAhead (row.samples, row.numAhead, numFolded, weighted);

            if (std::abs (row.kept()[0] + fold[0]) > std::abs (band[0]))
                fold = foldAhead (row.samples, row.numAhead, numFolded, weighted, band[0] - row.kept()[0]);

            auto wide = folded (row, fold);

            if (!hasAbove || addedEnergy (band, wide, bandAbove, above, numChanged) <= 0)
                return wide;
        }

        return {};
    };

    // The gap weighs more, in steps, until the fold puts no more there than its ceiling, or up to the heaviest step,
    // which still keeps every heard band, the level, the shape and the timing: heavier, the gap takes the fold's error
    // back into the timing of the brightest responses at 176.4 and 192 kHz. There the gap holds up to some ten times
    // the band fold's energy, where a fold that did not weigh it put over a thousand times as much.
    constexpr std::array gapWeights { 0.0, 1.0e-4, 3.0e-4, 1.0e-3, 2.0e-3, 3.0e-3 };

    const auto wideFold = [&] (double heardWeight) -> std::optional<std::vector<double>>
    {
        std::optional<std::vector<double>> heaviest;

        for (const double gapWeight : gapWeights)
        {
            if (auto wide = wideFoldAt (heardWeight, gapWeight))
            {
                if (!hasGap || energyBetween (*wide) <= gapCeiling)
                    return wide;

                heaviest = std::move (wide);
            }
        }

        return heaviest;
    };

    // The top bands weigh more, in steps, while a heard band still misses by more than this; the least miss wins.
    constexpr double heardBoundDb = 0.8;
    constexpr std::array heardWeights { 0.0, 10.0, 30.0, 100.0, 300.0 };
    const auto missDb = [&] (const std::vector<double>& y)
    { return worstBandDb (power, powerSpectrum (fft, y.data(), std::min (row.length, size)), binHz, bands); };

    auto best = wideFold (heardWeights.front()).value_or (band);
    double bestDb = missDb (best);

    for (const double heardWeight : std::span (heardWeights).subspan (1))
    {
        if (bestDb <= heardBoundDb)
            break;

        if (auto wide = wideFold (heardWeight))
        {
            if (const double miss = missDb (*wide); miss < bestDb)
            {
                best = std::move (*wide);
                bestDb = miss;
            }
        }
    }

    return best;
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
    // 85 ms of it, where the fold's own ringing has long died away.
    constexpr int smallestTransform = 1 << 14;
    constexpr double analysedSeconds = 0.085;
    int transformSize = smallestTransform;

    while (transformSize < numAhead + length && transformSize < analysedSeconds * targetRate)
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
