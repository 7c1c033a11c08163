/*
 * Measures how closely a response brought to a new rate follows a band-limited reference. A
 * synthetic response made at the file rate goes through resampled(), which pairs the resampler's
 * output with a reference that also holds the ringing ahead of time zero. spectrumOf() takes both
 * to the frequency domain, the reference with its origin and the response with zero, so that their
 * phases share one time zero. measure() and fineFiguresOf() then compare the two spectra band by
 * band, while bandFolded() builds a fold of its own from the same pair. The rate lists supply the
 * file and session rates for these steps.
 */
#include "FoldFigures.h"

#include "Rows.h"

#include "dsp/resampling/GlbSincIRManager.h"
#include "dsp/resampling/Resample.h"
#include "dsp/resampling/SincKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace dsp1d;
using namespace rows;

namespace
{
constexpr int usualRates[] { 22050, 44100, 48000, 88200, 96000, 176400, 192000 };

// Between the usual rates: those where the fold was found to miss or to trade, and 24.25 and 34.3 kHz, where the top
// heard bands reach into the cutoff's slope.
constexpr int oddRates[] { 22100, 23000, 24250, 27250, 27500, 30600, 31000,  32010,  34300, 38450,
                           38500, 38700, 38800, 39000, 40000, 90620, 108130, 113010, 175770 };
constexpr std::pair<int, int> oddHigherSessions[] {
    { 27250, 88200 }, { 30600, 96000 }, { 38450, 192000 }, { 38500, 192000 }, { 40000, 192000 }
};

constexpr int sweepSteps = 10;
constexpr int sweepRoundingHz = 10;
} // namespace

namespace foldfigures
{
using RatePairs = std::vector<std::pair<int, int>>;

RatePairs usualRatePairs()
{
    RatePairs pairs;

    // 22.05 kHz is a file rate but no session rate, so it gives six pairs and each of the other
    // six rates gives five: 36 in all.
    for (const int file : usualRates)
        for (const int session : usualRates)
            if (session >= 44100 && session != file)
                pairs.emplace_back (file, session);

    return pairs;
}

RatePairs ratePairsBetweenTheUsualRates()
{
    RatePairs pairs;

    for (const int file : oddRates)
        for (const int session : { 44100, 48000 })
            pairs.emplace_back (file, session);

    pairs.insert (pairs.end(), std::begin (oddHigherSessions), std::end (oddHigherSessions));
    return pairs;
}

/** The midpoints of ten equal geometric steps from 22.05 to 192 kHz, to 10 Hz, each to 44.1 and 48 kHz, and every
    third of them to 96 and 192 kHz as well. */
RatePairs sweptRatePairs()
{
    RatePairs pairs;

    for (int k = 0; k < sweepSteps; ++k)
    {
        // The half step puts each rate at the middle of its step, so neither end of the range is
        // itself a rate: k = 0 gives 22050 x 8.707^0.05, about 24569.9, which rounds to 24570.
        const double hz = 22050 * std::pow (192000.0 / 22050, (k + 0.5) / sweepSteps);
        const int file = sweepRoundingHz * static_cast<int> (std::lround (hz / sweepRoundingHz));

        for (const int session : { 44100, 48000 })
            pairs.emplace_back (file, session);

        // Holds for k = 1, 4 and 7, which adds six pairs to the twenty above.
        if (k % 3 == 1)
            for (const int session : { 96000, 192000 })
                pairs.emplace_back (file, session);
    }

    return pairs;
}

Spectrum spectrumOf (const test::Signal& signal, std::size_t origin, std::size_t size)
{
    Spectrum bins (size);

    // Time zero lands in bin 0 and earlier samples wrap to the end: with an origin of 3 and 8
    // bins, sample 0 goes to bin 5 and sample 3 to bin 0. Taking origin % size first keeps the
    // unsigned sum from going below zero. The += matters for a signal longer than the transform:
    // its overlapping parts add up, which still gives its exact spectrum at these bins.
    for (std::size_t n = 0; n < signal.size(); ++n)
        bins[(n + size - origin % size) % size] += signal[n];

    // Puts the bins in bit-reversed order, as the in-place butterflies below need. j counts along
    // with i but carries from the top bit downwards: for 8 bins it runs 4, 2, 6 while i runs 1, 2,
    // 3. Swapping only where i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        std::size_t bit = size >> 1;

        for (; j & bit; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (bins[i], bins[j]);
    }

    for (std::size_t span = 2; span <= size; span <<= 1)
    {
        // The negative angle makes this the forward transform, in which a later signal has a more
        // negative phase; the sign of the delay in measure() rests on that. Nothing is divided by
        // the size, so energies compare only between transforms of equal size.
        const auto turn = std::polar (1.0, -twoPi / static_cast<double> (span));

        for (std::size_t start = 0; start < size; start += span)
        {
            std::complex<double> w = 1;

            for (std::size_t k = 0; k < span / 2; ++k, w *= turn)
            {
                const auto a = bins[start + k], b = bins[start + k + span / 2] * w;
                bins[start + k] = a + b;
                bins[start + k + span / 2] = a - b;
            }
        }
    }

    return bins;
}

BandLimited bandLimited (const test::Signal& ir, double fileRate, double sessionRate)
{
    const auto file = static_cast<float> (fileRate), session = static_cast<float> (sessionRate);
    const SincParameters parameters { .targetRate = session,
                                      .sourceRate = file,
                                      .cutoff = std::min ({ 22050.0f, file / 2, session / 2 }) };
    const auto& table = GlbSincIRManager::getInstance().getTable (parameters);
    // Rounded up to whole groups of sincTapGroup taps. The zeros on both sides of the source are
    // sized from this number.
    const int maxTaps = (table.maxStretch * table.halfLen + sincTapGroup - 1) / sincTapGroup * sincTapGroup;

    // 200 source samples' worth of new samples ahead of time zero, and as many after it as the response has. Each new
    // sample is read at its own place, n x file / session source samples from time zero, worked out afresh in double:
    // a place stepped along in floats from the first sample drifts, by 5e-4 samples and more on some pairs of rates.
    // The resampler times its fold against a row it reads the same way (Resample.cpp). This reading is written apart
    // from that one, so that a fault in either shows in the figures here; they share only the kernel, which
    // ResamplingTests.cpp holds to its definition.
    const auto ahead = static_cast<std::ptrdiff_t> (std::ceil (200.0 * session / file));
    const auto after = static_cast<std::ptrdiff_t> (std::ceil (static_cast<double> (ir.size()) * session / file));
    // The earliest place read is `ahead` new samples before time zero, and this leaves at least
    // maxTaps + 1 zeros before it. From 96 to 48 kHz, ahead is 100, which reaches 200 source
    // samples back, so zerosAhead is 201 + maxTaps.
    const auto zerosAhead =
        static_cast<std::ptrdiff_t> (std::ceil (static_cast<double> (ahead) * file / session)) + maxTaps + 1;
    std::vector<float> source (static_cast<std::size_t> (zerosAhead), 0.0f);
    source.insert (source.end(), ir.begin(), ir.end());
    source.resize (source.size() + static_cast<std::size_t> (maxTaps) + 2);

    BandLimited copy { test::Signal (static_cast<std::size_t> (ahead + after)), static_cast<std::size_t> (ahead) };

    for (std::ptrdiff_t n = -ahead; n < after; ++n)
    {
        const double place = static_cast<double> (n) * file / session;
        // Floor, not truncation, since places ahead of time zero are negative: -0.25 must become
        // -1 and a fraction of 0.75.
        auto whole = static_cast<int> (std::floor (place));
        auto fraction = static_cast<float> (place - whole);

        // A fraction just below one in double, such as 0.99999999, rounds to 1.0f as a float. It
        // is carried into the whole part so that the fraction stays below one.
        if (fraction >= 1.0f)
        {
            ++whole;
            fraction = 0.0f;
        }

        // Index, fraction and count are set afresh for each sample, so nothing the kernel writes
        // to them carries over to the next.
        int index = static_cast<int> (zerosAhead) + whole, produced = 0;
        const float speed = 1.0f;
        float sample = 0.0f;
        sincInterpolateKernel ({ .table = table.coefficients.data(),
                                 .maxTaps = maxTaps,
                                 .tapsAtUnitRatio = static_cast<float> (table.halfLen),
                                 .tablePointsPerUnit = static_cast<float> (table.oversampling),
                                 .input = { source.data(), source.data() },
                                 .ratios = &speed,
                                 .output = { &sample, &sample },
                                 .rows = 1,
                                 .outputCount = 1,
                                 .inputLimit = std::numeric_limits<int>::max(),
                                 .inputIndex = &index,
                                 .fraction = &fraction,
                                 .produced = &produced,
                                 .stepScale = table.ratio });
        copy.samples[static_cast<std::size_t> (n + ahead)] = sample;
    }

    return copy;
}

Measured resampled (const test::Signal& ir, double fileRate, double sessionRate)
{
    const float cutoff =
        std::min ({ 22050.0f, static_cast<float> (fileRate) / 2, static_cast<float> (sessionRate) / 2 });
    const auto response = resampleResponse (channelsOf<float> ({ ir }), static_cast<float> (sessionRate),
                                            static_cast<float> (fileRate), cutoff);
    auto [reference, origin] = bandLimited (ir, fileRate, sessionRate);

    // A response's samples sum to its gain at DC, so twice as many samples must each be half as
    // large: from 48 to 96 kHz the factor is 0.5.
    for (auto& sample : reference)
        sample *= fileRate / sessionRate;

    return { signalOf (response), reference, origin };
}

double energyBetween (const Spectrum& bins, double sessionRate, double lowHz, double highHz)
{
    const auto size = static_cast<double> (bins.size());
    double energy = 0;

    // The lower edge is included and the upper one is not, so ranges that meet share no bin. The
    // sum stops at the session's Nyquist, so a lower edge above that gives zero, as for energy
    // above a 96 kHz file's Nyquist in a 48 kHz session.
    for (auto k = static_cast<std::size_t> (std::ceil (lowHz / sessionRate * size));
         k <= bins.size() / 2 && static_cast<double> (k) < highHz / sessionRate * size; ++k)
        energy += std::norm (bins[k]);

    return energy;
}

Figures measure (const Measured& m, const Spectrum& y, double fileRate, double sessionRate)
{
    const auto b = spectrumOf (m.reference, m.origin, y.size());
    const double binHz = sessionRate / static_cast<double> (y.size());
    // 20 kHz for a 44.1 kHz file, but 10473.75 Hz for a 22.05 kHz one. It has to stay below the
    // session's Nyquist, because the band loop does not check k against the bins.
    const double heardTop = std::min (20000.0, 0.95 * fileRate / 2);
    Figures f;

    struct Band
    {
        double hz, differenceDb, delay;
    };

    std::vector<Band> bands;

    // Every band that starts below the top of what is heard, the one whose centre lies above it only up to that top.
    for (double hz = 80; hz * std::pow (2.0, -1.0 / 12) < heardTop; hz *= std::pow (2.0, 1.0 / 6))
    {
        const double upper = hz <= heardTop ? hz * std::pow (2.0, 1.0 / 12) : heardTop;
        double energy = 0, referenceEnergy = 0;
        std::complex<double> cross;

        // Rounding down starts each band at the bin that holds its lower edge. Even a last band
        // cut short by heardTop therefore has at least one bin, and the ratio of energies is never
        // 0 / 0 for want of bins.
        for (auto k = static_cast<std::size_t> (hz * std::pow (2.0, -1.0 / 12) / binHz);
             static_cast<double> (k) * binHz < upper; ++k)
        {
            energy += std::norm (y[k]);
            referenceEnergy += std::norm (b[k]);
            cross += y[k] * std::conj (b[k]);
        }

        // The angle of the summed cross spectrum is the band's phase difference, weighted by
        // energy. A response one sample late at 48 kHz has -2 pi / 48 at 1 kHz, which comes out as
        // a delay of +1. Delays beyond half a period of the band's centre wrap round.
        bands.push_back (
            { hz, 10 * std::log10 (energy / referenceEnergy), -std::arg (cross) / (twoPi * hz) * sessionRate });
    }

    // The bands ascend in frequency, as the search needs. The level is the mean of their decibel
    // differences, so each band weighs the same whatever its energy, and it must be known before
    // the loop below measures from it.
    const auto low = std::ranges::partition_point (bands, [] (const Band& band) { return band.hz < 8001; });
    f.levelDb =
        std::accumulate (bands.begin(), low, 0.0, [] (double sum, const Band& band) { return sum + band.differenceDb; })
        / static_cast<double> (low - bands.begin());

    for (auto band = bands.begin(); band != bands.end(); ++band)
    {
        const double difference = std::abs (band->differenceDb - f.levelDb);

        if (band->hz < std::min (16001.0, 0.75 * fileRate / 2))
            f.wideShapeDb = std::max (f.wideShapeDb, difference);

        if (band < low)
        {
            f.shapeDb = std::max (f.shapeDb, difference);
            f.delay = std::max (f.delay, std::abs (band->delay));
        }

        if (difference > f.heardDb)
        {
            f.heardDb = difference;
            f.heardAtHz = band->hz;
        }
    }

    double centre = 80;

    // Finds the highest band centre not above heardTop; the last entry in `bands` may have its
    // centre beyond it.
    while (centre * std::pow (2.0, 1.0 / 6) <= heardTop)
        centre *= std::pow (2.0, 1.0 / 6);

    f.aboveNyquist = energyBetween (y, sessionRate, fileRate / 2);
    // For a 22.05 kHz file the highest centre is 10240 Hz and its upper edge, about 10849 Hz, lies
    // above heardTop, so the sum starts there. For a 44.1 kHz file the edge is near 19.3 kHz and
    // the sum starts at 20 kHz.
    f.aboveHeard =
        energyBetween (y, sessionRate, std::min (std::max (centre * std::pow (2.0, 1.0 / 12), heardTop), fileRate / 2));
    return f;
}

test::Signal bandFolded (const Measured& m, double fileRate, double sessionRate)
{
    const int M = std::min (32, static_cast<int> (m.response.size()));
    const double w = twoPi * 0.8 * std::min ({ 22050.0, fileRate / 2, sessionRate / 2 }) / sessionRate;
    // The integral of cos (x t) for t from 0 to w, which is w itself at x = 0, where the quotient
    // would divide by zero.
    const auto S = [w] (int x) { return x == 0 ? w : std::sin (w * x) / x; };
    std::vector<std::vector<double>> G (M, std::vector<double> (M + 1));

    for (int i = 0; i < M; ++i)
    {
        // The ridge on the diagonal bounds the solution: the fit covers only part of the spectrum,
        // so the plain matrix is close to singular and would allow huge taps that cancel within
        // the band.
        for (int j = 0; j < M; ++j)
            G[i][j] = S (i - j) + (i == j ? 1.0e-4 * w : 0.0);

        // The right-hand side correlates tap i with the samples ahead of time zero. Sample n lies
        // origin - n samples before zero, hence i + origin - n between the two.
        for (std::size_t n = 0; n < m.origin; ++n)
            G[i][M] += m.reference[n] * S (i + static_cast<int> (m.origin - n));
    }

    // No pivoting is needed, as the matrix is symmetric and, with its ridge, positive definite. k
    // runs downwards because G[r][c] is part of the factor and must be overwritten last.
    for (int c = 0; c < M; ++c)
        for (int r = c + 1; r < M; ++r)
            for (int k = M; k >= c; --k)
                G[r][k] -= G[r][c] / G[c][c] * G[c][k];

    test::Signal y (m.reference.begin() + static_cast<std::ptrdiff_t> (m.origin), m.reference.end());
    std::vector<double> d (M);

    // Back substitution from the last row, as each row needs the taps after it. Each solved tap is
    // added to the reference's sample at the same time, so the reference must hold at least M
    // samples from its origin.
    for (int r = M; r-- > 0;)
    {
        d[r] = G[r][M];

        for (int k = r + 1; k < M; ++k)
            d[r] -= G[r][k] * d[k];

        d[r] /= G[r][r];
        y[r] += d[r];
    }

    y.resize (m.response.size());
    return y;
}

test::Signal startingAtItsPeak (double rate)
{
    auto ir = test::decayingNoise (static_cast<int> (0.03 * rate), 7);

    for (auto& sample : ir)
        sample *= 0.5;

    // Set after the halving, so that the first sample stays at 1.
    ir[0] = 1;
    return ir;
}

test::Signal cutCabinet (double rate)
{
    const auto excitation = test::decayingNoise (static_cast<int> (0.04 * rate), 3);
    test::Signal ir (excitation.size());
    const double top = std::exp (-twoPi * 7000 / rate);
    double state = 0;

    for (std::size_t n = 0; n < ir.size(); ++n)
    {
        state = (1 - top) * excitation[n] + top * state;
        // The low-pass has a gain of 1 at DC, so the sum has 1.3 there. The direct 0.3 keeps the
        // top from falling away as it would through the pole alone.
        ir[n] = state + 0.3 * excitation[n];
    }

    // The peak is judged by magnitude, so a negative one counts, and the first of equals wins.
    // What lies before it is dropped, which leaves the result shorter than the excitation.
    const auto peak = std::ranges::max_element (ir, {}, [] (double x) { return std::abs (x); });
    return { peak, ir.end() };
}

test::Signal smoothCabinet (double rate)
{
    constexpr double modes[][3] { { 110, 20, 0.3 }, { 700, 6, 0.6 }, { 2600, 2.5, 0.6 }, { 5500, 0.8, 0.4 } };
    test::Signal ir (static_cast<std::size_t> (0.04 * rate));

    // 1000 n / rate is the time in milliseconds, so the 110 Hz mode falls to 1/e after 20 ms.
    // Every cosine starts at 1, which makes the first sample the sum of the amplitudes, 1.9.
    for (std::size_t n = 0; n < ir.size(); ++n)
        for (const auto& [hz, decayMs, amplitude] : modes)
            ir[n] += amplitude * std::exp (-1000.0 * n / rate / decayMs) * std::cos (twoPi * hz * n / rate);

    return ir;
}

test::Signal polesCutAtPeak (double rate, int poles, double hz, unsigned seed, double seconds)
{
    test::Signal ir = test::decayingNoise (static_cast<int> (seconds * rate), seed);
    const double pole = std::exp (-twoPi * hz / rate);

    // Each stage filters the previous stage's output in place, from a state of zero. Its gain is 1
    // at DC, so more poles darken the top without lowering the level at the very bottom.
    for (int stage = 0; stage < poles; ++stage)
    {
        double state = 0;

        for (auto& sample : ir)
            sample = state = (1 - pole) * sample + pole * state;
    }

    const auto peak = std::ranges::max_element (ir, {}, [] (double x) { return std::abs (x); });
    return { peak, ir.end() };
}

test::Signal darkCabinet (double rate)
{
    return polesCutAtPeak (rate, 4, 5000, 5, 0.04);
}

test::Signal tiltedCabinet (double rate)
{
    return polesCutAtPeak (rate, 2, 8000, 22, 0.02);
}

test::Signal veryDarkCabinet (double rate)
{
    return polesCutAtPeak (rate, 12, 2500, 13, 0.1);
}

test::Signal longTiltedCabinet (double rate)
{
    return polesCutAtPeak (rate, 6, 4000, 23, 0.5);
}

test::Signal longVeryDarkCabinet (double rate)
{
    // The same poles, corner and seed as veryDarkCabinet(), at 0.5 s instead of 0.1 s.
    return polesCutAtPeak (rate, 12, 2500, 13, 0.5);
}

test::Signal anImpulse (double rate)
{
    return test::impulse (static_cast<int> (0.01 * rate));
}

test::Signal fewTaps (double rate)
{
    test::Signal ir = test::impulse (static_cast<int> (0.01 * rate));
    // After a leading 1, these taps bring the gain to 1 - 0.6 + 0.3 = 0.7 at DC and to 1 + 0.6 -
    // 0.3 = 1.3 at the Nyquist, so the response rises towards the top.
    ir[1] = -0.6;
    ir[3] = 0.3;
    return ir;
}

FineFigures fineFiguresOf (const Measured& m, double fileRate, double sessionRate, double topHz, double topOfFileRate)
{
    // The band at 80 Hz is only about 2.3 Hz wide. At 48 kHz these bins are 0.09 Hz apart and it
    // holds some 25 of them; on spectrumSize bins it would hold about six.
    constexpr std::size_t size = 4 * spectrumSize;
    const auto y = spectrumOf (m.response, 0, size);
    const auto b = spectrumOf (m.reference, m.origin, size);
    const double binHz = sessionRate / static_cast<double> (size), top = std::min (topHz, topOfFileRate * fileRate);
    const auto db = [] (double energy) { return 10 * std::log10 (energy); };

    struct Band
    {
        double hz, reference, fold; // the mean energy of a bin, in dB
    };
    std::vector<Band> bands;

    for (double hz = 80; hz <= top; hz *= std::exp2 (1.0 / 24))
    {
        // Both edges round up and hi is left out, so neighbouring bands share no bin. Dividing by
        // the number of bins then keeps a band's level from depending on its width.
        const auto lo = static_cast<std::size_t> (std::ceil (hz * std::exp2 (-1.0 / 48) / binHz));
        const auto hi = static_cast<std::size_t> (std::ceil (hz * std::exp2 (1.0 / 48) / binHz));
        double reference = 0, fold = 0;

        for (auto k = lo; k < hi; ++k)
        {
            reference += std::norm (b[k]);
            fold += std::norm (y[k]);
        }

        const auto n = static_cast<double> (hi - lo);
        bands.push_back ({ hz, db (reference / n), db (fold / n) });
    }

    double referenceLevel = 0, foldLevel = 0;
    int levelBands = 0;

    for (const auto& band : bands)
        if (band.hz < 8000)
        {
            referenceLevel += band.reference;
            foldLevel += band.fold;
            ++levelBands;
        }

    referenceLevel /= levelBands;
    foldLevel /= levelBands;
    FineFigures f;

    // Each side is taken relative to its own level, so a plain gain between fold and reference
    // does not count.
    for (const auto& band : bands)
        f.magnitudeDb =
            std::max (f.magnitudeDb, std::abs ((band.fold - foldLevel) - (band.reference - referenceLevel)));

    // Starting at 80 Hz also keeps k above zero, by which the delay is divided.
    for (auto k = static_cast<std::size_t> (std::ceil (80 / binHz)); static_cast<double> (k) * binHz <= top; ++k)
        if (db (std::norm (b[k])) >= referenceLevel - 20)
            f.delay = std::max (f.delay, std::abs (std::arg (y[k] * std::conj (b[k])))
                                             / (twoPi * static_cast<double> (k) / static_cast<double> (size)));

    return f;
}
} // namespace foldfigures
