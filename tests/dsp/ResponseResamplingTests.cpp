#include "Rows.h"

#include "dsp/resampling/Resample.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <string>
#include <tuple>

using namespace dsp1d;
using namespace rows;

namespace
{
using Spectrum = std::vector<std::complex<double>>;

constexpr double twoPi = 2 * std::numbers::pi;

/** The transform of a signal whose sample `origin` is time zero, on `size` bins (a power of two). */
Spectrum spectrumOf (const test::Signal& signal, std::size_t origin, std::size_t size)
{
    Spectrum bins (size);

    for (std::size_t n = 0; n < signal.size(); ++n)
        bins[(n + size - origin % size) % size] += signal[n];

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

/** How a response at a new rate differs from its band-limited copy, in sixths of an octave from 80 Hz. */
struct Figures
{
    double levelDb = 0;      // the mean difference from 80 Hz to 8 kHz
    double shapeDb = 0;      // the largest difference from that mean, 80 Hz to 8 kHz
    double wideShapeDb = 0;  // the same to 16 kHz, or to 0.75 x the file's Nyquist where that is lower
    double heardDb = 0;      // the same over every band to 20 kHz, or to 0.95 x the file's Nyquist where that is lower
    double heardAtHz = 0;    // where that is
    double delay = 0;        // the largest delay of a band up to 8 kHz, in samples of the new rate
    double aboveNyquist = 0; // the energy above the file's Nyquist
    double heardEdgeHz = 0;  // the upper edge of the highest band in heardDb
};

struct Measured
{
    test::Signal response, reference;
    std::size_t origin; // the reference's sample at time zero
};

/** The response at a new rate, and the band-limited copy of it that rings ahead of time zero. */
Measured resampled (const test::Signal& ir, double fileRate, double sessionRate)
{
    const float cutoff =
        std::min ({ 22050.0f, static_cast<float> (fileRate) / 2, static_cast<float> (sessionRate) / 2 });
    const auto response = resampleResponse (channelsOf<float> ({ ir }), static_cast<float> (sessionRate),
                                            static_cast<float> (fileRate), cutoff);

    // Zeros ahead of the source, as many as move the new samples by a whole number of them.
    const auto file = std::lround (fileRate), session = std::lround (sessionRate);
    const auto step = file / std::gcd (file, session);
    const auto lead = step * ((200 + step - 1) / step);
    test::Signal padded (static_cast<std::size_t> (lead));
    padded.insert (padded.end(), ir.begin(), ir.end());
    auto reference = signalOf (resampleArray (channelsOf<float> ({ padded }), static_cast<float> (sessionRate),
                                              static_cast<float> (fileRate), 1.0f, cutoff));

    for (auto& sample : reference)
        sample *= fileRate / sessionRate;

    return { signalOf (response), reference, static_cast<std::size_t> (lead * session / file) };
}

constexpr std::size_t spectrumSize = 1 << 17;

/** The energy of a signal from `lowHz` up to `highHz`, or to the Nyquist, from its transform on `spectrumSize` bins. */
double energyBetween (const Spectrum& bins, double sessionRate, double lowHz, double highHz = 1.0e9)
{
    double energy = 0;

    for (auto k = static_cast<std::size_t> (std::ceil (lowHz / sessionRate * spectrumSize));
         k <= spectrumSize / 2 && static_cast<double> (k) < highHz / sessionRate * spectrumSize; ++k)
        energy += std::norm (bins[k]);

    return energy;
}

/** `y` is the transform of the response. */
Figures measure (const Measured& m, const Spectrum& y, double fileRate, double sessionRate)
{
    const auto b = spectrumOf (m.reference, m.origin, spectrumSize);
    const double binHz = sessionRate / spectrumSize;
    const double heardTop = std::min (20000.0, 0.95 * fileRate / 2);
    Figures f;

    struct Band
    {
        double hz, differenceDb, delay;
    };

    std::vector<Band> bands;

    for (double hz = 80; hz <= heardTop; hz *= std::pow (2.0, 1.0 / 6))
    {
        double energy = 0, referenceEnergy = 0;
        std::complex<double> cross;

        for (auto k = static_cast<std::size_t> (hz * std::pow (2.0, -1.0 / 12) / binHz);
             static_cast<double> (k) * binHz < hz * std::pow (2.0, 1.0 / 12); ++k)
        {
            energy += std::norm (y[k]);
            referenceEnergy += std::norm (b[k]);
            cross += y[k] * std::conj (b[k]);
        }

        bands.push_back (
            { hz, 10 * std::log10 (energy / referenceEnergy), -std::arg (cross) / (twoPi * hz) * sessionRate });
        f.heardEdgeHz = hz * std::pow (2.0, 1.0 / 12);
    }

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

    f.aboveNyquist = energyBetween (y, sessionRate, fileRate / 2);
    return f;
}

/** The fold of the reference's samples ahead of time zero into its first 32, whose response comes closest to theirs
    over the lower 80 % of the band, in the least-squares sense with a touch of ridge, by Gaussian elimination of the
    normal equations of the band integrals sin (w x) / x: the response that the wide fold may not exceed in its first
    sample or above the file's Nyquist.
*/
test::Signal bandFolded (const Measured& m, double fileRate, double sessionRate)
{
    constexpr int M = 32;
    const double w = twoPi * 0.8 * std::min ({ 22050.0, fileRate / 2, sessionRate / 2 }) / sessionRate;
    const auto S = [w] (int x) { return x == 0 ? w : std::sin (w * x) / x; };
    std::vector<std::vector<double>> G (M, std::vector<double> (M + 1));

    for (int i = 0; i < M; ++i)
    {
        for (int j = 0; j < M; ++j)
            G[i][j] = S (i - j) + (i == j ? 1.0e-4 * w : 0.0);

        for (std::size_t n = 0; n < m.origin; ++n)
            G[i][M] += m.reference[n] * S (i + static_cast<int> (m.origin - n));
    }

    for (int c = 0; c < M; ++c)
        for (int r = c + 1; r < M; ++r)
            for (int k = M; k >= c; --k)
                G[r][k] -= G[r][c] / G[c][c] * G[c][k];

    test::Signal y (m.reference.begin() + static_cast<std::ptrdiff_t> (m.origin), m.reference.end());
    std::vector<double> d (M);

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

/** Responses that start at full level, at a file's rate. */
test::Signal startingAtItsPeak (double rate)
{
    auto ir = test::decayingNoise (static_cast<int> (0.03 * rate), 7);

    for (auto& sample : ir)
        sample *= 0.5;

    ir[0] = 1;
    return ir;
}

/** Noise through a few broad resonances and a gentle top cut, as a close microphone hears a speaker, cut at its peak.
 */
test::Signal cutCabinet (double rate)
{
    const auto excitation = test::decayingNoise (static_cast<int> (0.04 * rate), 3);
    test::Signal ir (excitation.size());
    const double top = std::exp (-twoPi * 7000 / rate);
    double state = 0;

    for (std::size_t n = 0; n < ir.size(); ++n)
    {
        state = (1 - top) * excitation[n] + top * state;
        ir[n] = state + 0.3 * excitation[n];
    }

    const auto peak = std::ranges::max_element (ir, {}, [] (double x) { return std::abs (x); });
    return { peak, ir.end() };
}

/** Decaying resonances that all start at their crest. */
test::Signal smoothCabinet (double rate)
{
    constexpr double modes[][3] { { 110, 20, 0.3 }, { 700, 6, 0.6 }, { 2600, 2.5, 0.6 }, { 5500, 0.8, 0.4 } };
    test::Signal ir (static_cast<std::size_t> (0.04 * rate));

    for (std::size_t n = 0; n < ir.size(); ++n)
        for (const auto& [hz, decayMs, amplitude] : modes)
            ir[n] += amplitude * std::exp (-1000.0 * n / rate / decayMs) * std::cos (twoPi * hz * n / rate);

    return ir;
}

/** Noise through four poles at 5 kHz, so that the top octave lies 40 dB and more below the middle, as real cabinets
    have it, cut at its peak. */
test::Signal darkCabinet (double rate)
{
    test::Signal ir = test::decayingNoise (static_cast<int> (0.04 * rate), 5);
    const double pole = std::exp (-twoPi * 5000 / rate);

    for (int stage = 0; stage < 4; ++stage)
    {
        double state = 0;

        for (auto& sample : ir)
            sample = state = (1 - pole) * sample + pole * state;
    }

    const auto peak = std::ranges::max_element (ir, {}, [] (double x) { return std::abs (x); });
    return { peak, ir.end() };
}

/** A few taps at full level, as a direct box or a bare speaker model gives: brighter still than a bare impulse at
    the top of the band, whose ringing ahead of time zero a fold of a high rate's response must hold in the top band
    where nothing above the file's Nyquist weighs against it. */
test::Signal fewTaps (double rate)
{
    test::Signal ir = test::impulse (static_cast<int> (0.01 * rate));
    ir[1] = -0.6;
    ir[3] = 0.3;
    return ir;
}

TEST (ResampleResponse, KeepsEveryHeardBandLevelShapeAndTimingOfResponsesThatStartAtFullLevelAtEveryRatePair)
{
    // The worst of the fixtures below: 0.79 dB in a heard band (a few taps from 96 to 176.4 kHz), 0.0001 dB of level,
    // and 0.095 dB of shape to 8 kHz, 0.25 dB to 16 kHz and 0.17 samples of timing (a few taps from 96 to 44.1 kHz).
    // A fold that does not hold the level loses up to 0.25 dB of it (a few taps), one that weighs the timing of the
    // lowest bands no more than the rest is up to 0.46 samples late there (a bright response from 88.2 to 192 kHz),
    // and one that does not judge the shape to 16 kHz misses it by up to 0.33 dB (a smooth cabinet from 96 to
    // 44.1 kHz).
    constexpr double heardDb = 1.0, levelDb = 0.002, shapeDb = 0.12, wideShapeDb = 0.3, delay = 0.25;
    const std::tuple<const char*, test::Signal (*) (double)> fixtures[] {
        { "a bright response", startingAtItsPeak },
        { "a cabinet cut at its peak", cutCabinet },
        { "a smooth cabinet", smoothCabinet },
        { "a dark cabinet", darkCabinet },
        { "an impulse", [] (double rate) { return test::impulse (static_cast<int> (0.01 * rate)); } },
        { "a few taps", fewTaps }
    };

    for (const auto& [name, make] : fixtures)
    {
        for (const double fileRate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        {
            for (const double sessionRate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            {
                if (fileRate == sessionRate)
                    continue;

                const auto ir = make (fileRate);
                const auto measured = resampled (ir, fileRate, sessionRate);
                const auto responseBins = spectrumOf (measured.response, 0, spectrumSize);
                const auto f = measure (measured, responseBins, fileRate, sessionRate);
                const auto band = bandFolded (measured, fileRate, sessionRate);
                const auto bandBins = spectrumOf (band, 0, spectrumSize);
                const auto where = std::string (name) + " from " + std::to_string (std::lround (fileRate)) + " to "
                                   + std::to_string (std::lround (sessionRate)) + ", worst band at "
                                   + std::to_string (std::lround (f.heardAtHz)) + " Hz";

                EXPECT_EQ (measured.response.size(), static_cast<std::size_t> (std::ceil (
                                                         static_cast<double> (ir.size()) * sessionRate / fileRate)))
                    << where;
                EXPECT_LT (f.heardDb, heardDb) << where;
                EXPECT_LT (std::abs (f.levelDb), levelDb) << where;
                EXPECT_LT (f.shapeDb, shapeDb) << where;
                EXPECT_LT (f.wideShapeDb, wideShapeDb) << where;
                EXPECT_LT (f.delay, delay) << where;

                // The two folds of 80 % of the band agree to the rounding of their different solvers.
                constexpr double agreement = 1.0e-3;
                EXPECT_LE (std::abs (measured.response[0]), std::abs (band[0]) * (1 + agreement)) << where;

                if (sessionRate > fileRate)
                {
                    EXPECT_LE (f.aboveNyquist, energyBetween (bandBins, sessionRate, fileRate / 2) * (1 + agreement))
                        << where;
                }

                // Between the heard band and the lower Nyquist, where the error feeds the nonlinear stage just as
                // well, no more than the fold of 80 % of the band puts there. A fold that weighs this gap only lightly
                // puts up to ten times as much there (a dark cabinet from 88.2 to 44.1 kHz), and one that does not
                // weigh it at all up to 1645 times (a smooth cabinet from 44.1 to 192 kHz).
                if (const double gapTop = std::min (fileRate, sessionRate) / 2; gapTop > f.heardEdgeHz)
                {
                    EXPECT_LE (energyBetween (responseBins, sessionRate, f.heardEdgeHz, gapTop),
                               energyBetween (bandBins, sessionRate, f.heardEdgeHz, gapTop) * (1 + agreement))
                        << where;
                }
            }
        }
    }
}
} // namespace
