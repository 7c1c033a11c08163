#include "Rows.h"

#include "dsp/resampling/Resample.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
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

/** What the plain fold (the timing band weighed evenly, the gap weighed lightly) gives at one rate pair, which no fold
    may exceed there: the level, the shape to 8 kHz and to 16 kHz in dB, the timing in samples, and the first sample's
    peak and the energy above the file's Nyquist as shares of the fold of 80 % of the band's; and the energy between
    the top heard band and the lower Nyquist as a share of that fold's there, as the fold gives it.
*/
struct Bounds
{
    double levelDb, shapeDb, wideShapeDb, delay, firstPeak, aboveNyquist, gap;
};

struct Fixture
{
    const char* name;
    test::Signal (*make) (double rate);
    std::array<Bounds, 36> bounds; // from each file rate to each session rate, in the order of the loops below
};

TEST (ResampleResponse, KeepsEveryHeardBandLevelShapeAndTimingOfResponsesThatStartAtFullLevelAtEveryRatePair)
{
    // No fold may shape a response worse than the plain fold does, at any rate pair: a fold that weighs the gap more,
    // judged against a bound of its own, misses the shape to 16 kHz by 0.24 dB where the plain fold gives 0.07 (a
    // smooth cabinet from 96 to 44.1 kHz), and the shape of an impulse to 16 kHz by 0.038 dB where it gives 0.007
    // (from 88.2 to 96 kHz); one that holds its level raises the first sample and the energy above the Nyquist by a
    // few per cent at most rate pairs, and a few taps from 176.4 and 192 kHz lose 0.05 of a sample of timing. The
    // figures below are rounded to their last digit: to that, half a thousandth of a dB and two thousandths of a
    // sample, and a ten-thousandth of the peak and of the energy.
    constexpr double heardDb = 1.0, shapeResolutionDb = 5.0e-4, delayResolution = 2.0e-3, shareResolution = 1.0e-4;
    const Fixture fixtures[] {
        { "a bright response", startingAtItsPeak, { { { 0.0016, 0.0243, 0.0292, 0.1317, 0.99006, 0.9840, 1.783 },
                                                      { 0.0020, 0.0314, 0.0314, 0.1788, 0.98577, 0.9657, 1.289 },
                                                      { 0.0017, 0.0275, 0.0275, 0.3041, 0.97642, 0.9767, 0.479 },
                                                      { 0.0012, 0.0197, 0.0197, 0.2313, 0.98639, 0.9994, 1.702 },
                                                      { 0.0006, 0.0104, 0.0180, 0.2335, 1.00000, 0.9913, 0.723 },
                                                      { 0.0006, 0.0106, 0.0176, 0.2572, 1.00013, 0.9840, 0.703 },
                                                      { 0.0002, 0.0015, 0.0015, 0.0041, 0.99970, 0.9863, 0.995 },
                                                      { 0.0003, 0.0015, 0.0015, 0.0078, 1.00000, 0.9700, 1.118 },
                                                      { 0.0003, 0.0021, 0.0021, 0.0115, 0.99997, 0.9678, 1.139 },
                                                      { 0.0006, 0.0039, 0.0039, 0.0413, 1.00000, 0.9912, 1.026 },
                                                      { 0.0007, 0.0043, 0.0043, 0.0496, 0.99997, 0.9874, 1.031 },
                                                      { 0.0016, 0.0099, 0.0099, 0.0369, 0.99999, 0.0000, 0.916 },
                                                      { 0.0002, 0.0009, 0.0009, 0.0062, 0.99998, 0.9844, 1.031 },
                                                      { 0.0002, 0.0013, 0.0013, 0.0098, 1.00000, 0.9903, 1.027 },
                                                      { 0.0006, 0.0040, 0.0040, 0.0574, 0.99997, 0.9699, 1.063 },
                                                      { 0.0007, 0.0044, 0.0044, 0.0691, 1.00000, 0.9628, 1.072 },
                                                      { 0.0006, 0.0487, 0.0487, 0.4087, 1.00000, 0.0000, 0.972 },
                                                      { 0.0006, 0.0432, 0.0432, 0.4000, 1.00000, 0.0000, 0.955 },
                                                      { 0.0002, 0.0142, 0.0142, 0.2533, 0.99999, 0.9051, 0.949 },
                                                      { 0.0002, 0.0129, 0.0129, 0.4038, 1.00000, 0.9289, 1.092 },
                                                      { 0.0002, 0.0138, 0.0138, 0.4593, 0.99484, 0.9215, 0.832 },
                                                      { 0.0002, 0.0153, 0.0153, 0.1274, 1.00000, 0.0000, 0.992 },
                                                      { 0.0003, 0.0198, 0.0198, 0.1774, 1.00000, 0.0000, 0.978 },
                                                      { 0.0001, 0.0104, 0.0104, 0.1709, 0.99999, 0.0000, 0.964 },
                                                      { 0.0001, 0.0088, 0.0088, 0.2990, 0.99999, 0.9101, 0.964 },
                                                      { 0.0002, 0.0084, 0.0084, 0.3290, 1.00000, 0.9286, 1.091 },
                                                      { 0.0008, 0.0160, 0.0160, 0.1140, 0.98144, 0.0000, 0.965 },
                                                      { 0.0004, 0.0082, 0.0082, 0.0641, 0.98365, 0.0000, 0.942 },
                                                      { 0.0001, 0.0009, 0.0009, 0.0129, 1.00000, 0.0000, 1.001 },
                                                      { 0.0001, 0.0013, 0.0013, 0.0201, 1.00000, 0.0000, 1.003 },
                                                      { 0.0000, 0.0008, 0.0012, 0.0217, 0.97420, 0.7240, 1.056 },
                                                      { 0.0008, 0.0137, 0.0137, 0.1059, 0.98266, 0.0000, 0.795 },
                                                      { 0.0005, 0.0075, 0.0075, 0.0628, 0.98429, 0.0000, 0.892 },
                                                      { 0.0000, 0.0001, 0.0001, 0.0002, 0.99650, 0.0000, 0.974 },
                                                      { 0.0001, 0.0006, 0.0006, 0.0092, 1.00000, 0.0000, 0.954 },
                                                      { 0.0002, 0.0023, 0.0023, 0.0699, 0.99999, 0.0000, 0.937 } } } },
        { "a cabinet cut at its peak", cutCabinet, { { { 0.0029, 0.0116, 0.0181, 0.0555, 0.97960, 0.9415, 1.856 },
                                                       { 0.0020, 0.0078, 0.0078, 0.0406, 0.98712, 0.9899, 1.555 },
                                                       { 0.0030, 0.0113, 0.0113, 0.1098, 0.95659, 0.9647, 0.998 },
                                                       { 0.0022, 0.0082, 0.0082, 0.0860, 0.96920, 0.9957, 0.803 },
                                                       { 0.0013, 0.0058, 0.0118, 0.0995, 0.99728, 0.9911, 0.778 },
                                                       { 0.0014, 0.0059, 0.0128, 0.1135, 0.98980, 0.9815, 0.737 },
                                                       { 0.0001, 0.0001, 0.0001, 0.0002, 0.99989, 0.9673, 0.997 },
                                                       { 0.0004, 0.0015, 0.0015, 0.0210, 1.00000, 0.9787, 1.002 },
                                                       { 0.0005, 0.0016, 0.0016, 0.0247, 0.99997, 0.9793, 1.000 },
                                                       { 0.0007, 0.0025, 0.0025, 0.0739, 0.99765, 0.9855, 0.993 },
                                                       { 0.0008, 0.0028, 0.0028, 0.0875, 0.99430, 0.9805, 0.996 },
                                                       { 0.0007, 0.0028, 0.0028, 0.0181, 0.99999, 0.0000, 0.954 },
                                                       { 0.0003, 0.0014, 0.0014, 0.0168, 0.99998, 0.9950, 1.009 },
                                                       { 0.0004, 0.0016, 0.0016, 0.0218, 0.99932, 0.9405, 1.072 },
                                                       { 0.0005, 0.0021, 0.0021, 0.0540, 0.99997, 0.9700, 1.032 },
                                                       { 0.0005, 0.0023, 0.0023, 0.0633, 1.00000, 0.9632, 1.045 },
                                                       { 0.0001, 0.0016, 0.0016, 0.0197, 0.99645, 0.0000, 0.983 },
                                                       { 0.0001, 0.0002, 0.0002, 0.0022, 0.99992, 0.0000, 0.866 },
                                                       { 0.0001, 0.0014, 0.0014, 0.0363, 0.99999, 0.9476, 0.992 },
                                                       { 0.0001, 0.0015, 0.0015, 0.0694, 1.00000, 0.9301, 0.971 },
                                                       { 0.0001, 0.0016, 0.0016, 0.0749, 0.99977, 0.9416, 0.971 },
                                                       { 0.0003, 0.0028, 0.0028, 0.0409, 0.99156, 0.0000, 0.965 },
                                                       { 0.0001, 0.0011, 0.0011, 0.0170, 0.99476, 0.0000, 0.990 },
                                                       { 0.0001, 0.0011, 0.0011, 0.0295, 0.99999, 0.0000, 0.997 },
                                                       { 0.0002, 0.0013, 0.0013, 0.0761, 0.99999, 0.9098, 1.061 },
                                                       { 0.0002, 0.0014, 0.0014, 0.0801, 1.00000, 0.9277, 1.060 },
                                                       { 0.0005, 0.0071, 0.0071, 0.0593, 0.97840, 0.0000, 0.947 },
                                                       { 0.0003, 0.0032, 0.0032, 0.0290, 0.98343, 0.0000, 0.986 },
                                                       { 0.0001, 0.0003, 0.0003, 0.0046, 1.00000, 0.0000, 1.009 },
                                                       { 0.0001, 0.0004, 0.0004, 0.0056, 1.00000, 0.0000, 1.012 },
                                                       { 0.0002, 0.0018, 0.0018, 0.0652, 0.99999, 0.6854, 0.971 },
                                                       { 0.0008, 0.0087, 0.0087, 0.0865, 0.97026, 0.0000, 0.730 },
                                                       { 0.0004, 0.0038, 0.0038, 0.0409, 0.97749, 0.0000, 0.946 },
                                                       { 0.0001, 0.0005, 0.0005, 0.0091, 1.00000, 0.0000, 1.023 },
                                                       { 0.0001, 0.0007, 0.0007, 0.0150, 1.00000, 0.0000, 0.989 },
                                                       { 0.0002, 0.0014, 0.0014, 0.0542, 0.99999, 0.0000, 1.113 } } } },
        { "a smooth cabinet",
          smoothCabinet,
          { { { 0.0008, 0.0211, 0.2134, 0.0312, 0.99222, 0.9651, 1.253 },
              { 0.0009, 0.0229, 0.2292, 0.0370, 0.98845, 0.9492, 1.458 },
              { 0.0006, 0.0177, 0.1314, 0.0544, 0.99421, 0.9793, 1.163 },
              { 0.0007, 0.0190, 0.1397, 0.0634, 0.98899, 0.9724, 1.099 },
              { 0.0005, 0.0147, 0.0492, 0.0820, 0.99060, 0.9653, 0.399 },
              { 0.0003, 0.0115, 0.0178, 0.0672, 1.00012, 0.9782, 0.774 },
              { 0.0009, 0.0089, 0.0119, 0.0112, 0.99999, 0.9622, 1.042 },
              { 0.0006, 0.0093, 0.0121, 0.0215, 1.00000, 0.9968, 2.455 },
              { 0.0006, 0.0092, 0.0120, 0.0232, 0.99997, 0.9977, 2.658 },
              { 0.0006, 0.0112, 0.0142, 0.0518, 0.98940, 0.9452, 5.546 },
              { 0.0007, 0.0119, 0.0151, 0.0598, 0.98439, 0.9409, 5.787 },
              { 0.0004, 0.0061, 0.0088, 0.0069, 0.99724, 0.0000, 4.133 },
              { 0.0004, 0.0079, 0.0096, 0.0182, 0.99998, 0.9549, 2.125 },
              { 0.0004, 0.0080, 0.0097, 0.0199, 1.00000, 0.9660, 2.120 },
              { 0.0004, 0.0079, 0.0099, 0.0364, 0.99997, 0.9933, 2.271 },
              { 0.0004, 0.0082, 0.0101, 0.0409, 1.00000, 0.9942, 2.432 },
              { 0.0021, 0.0552, 0.0638, 0.0582, 0.98827, 0.0000, 10.301 },
              { 0.0005, 0.0205, 0.0312, 0.0236, 0.98188, 0.0000, 4.245 },
              { 0.0001, 0.0011, 0.0017, 0.0025, 0.99999, 0.7524, 1.043 },
              { 0.0001, 0.0033, 0.0047, 0.0141, 1.00000, 0.9433, 1.154 },
              { 0.0001, 0.0036, 0.0051, 0.0166, 0.99998, 0.9528, 1.156 },
              { 0.0021, 0.0596, 0.0663, 0.0624, 0.98717, 0.0000, 10.163 },
              { 0.0005, 0.0225, 0.0343, 0.0258, 0.97967, 0.0000, 4.248 },
              { 0.0001, 0.0004, 0.0007, 0.0008, 0.99759, 0.0000, 1.004 },
              { 0.0001, 0.0030, 0.0045, 0.0126, 0.99999, 0.9243, 1.144 },
              { 0.0001, 0.0032, 0.0049, 0.0149, 1.00000, 0.9376, 1.148 },
              { 0.0020, 0.0794, 0.0794, 0.0809, 0.98096, 0.0000, 9.700 },
              { 0.0005, 0.0316, 0.0475, 0.0353, 0.96731, 0.0000, 4.156 },
              { 0.0001, 0.0021, 0.0023, 0.0043, 0.97713, 0.0000, 1.229 },
              { 0.0001, 0.0016, 0.0017, 0.0037, 0.97997, 0.0000, 1.145 },
              { 0.0001, 0.0037, 0.0067, 0.0176, 0.99999, 0.8222, 0.963 },
              { 0.0020, 0.0809, 0.0809, 0.0824, 0.98031, 0.0000, 9.656 },
              { 0.0005, 0.0323, 0.0484, 0.0360, 0.96598, 0.0000, 4.150 },
              { 0.0001, 0.0024, 0.0029, 0.0049, 0.97378, 0.0000, 1.253 },
              { 0.0001, 0.0016, 0.0016, 0.0037, 0.97892, 0.0000, 1.161 },
              { 0.0001, 0.0021, 0.0036, 0.0085, 0.99999, 0.0000, 0.972 } } } },
        { "a dark cabinet", darkCabinet, { { { 0.0006, 0.0172, 0.0172, 0.1058, 0.98921, 0.9356, 0.402 },
                                             { 0.0006, 0.0185, 0.0185, 0.1233, 0.98491, 0.9186, 0.431 },
                                             { 0.0004, 0.0129, 0.0276, 0.1620, 0.99362, 0.9711, 0.485 },
                                             { 0.0004, 0.0138, 0.0294, 0.1884, 0.98733, 0.9631, 0.494 },
                                             { 0.0002, 0.0085, 0.0321, 0.2271, 0.98807, 0.9670, 1.036 },
                                             { 0.0002, 0.0061, 0.0263, 0.1743, 1.00012, 0.9813, 1.439 },
                                             { 0.0001, 0.0013, 0.0056, 0.0035, 0.99999, 0.9507, 1.008 },
                                             { 0.0001, 0.0013, 0.0049, 0.0067, 1.00000, 0.9960, 2.092 },
                                             { 0.0001, 0.0013, 0.0052, 0.0072, 0.99997, 0.9962, 2.219 },
                                             { 0.0001, 0.0015, 0.0073, 0.0162, 0.98950, 0.9456, 3.725 },
                                             { 0.0001, 0.0016, 0.0078, 0.0186, 0.98368, 0.9389, 3.945 },
                                             { 0.0001, 0.0005, 0.0059, 0.0039, 0.99742, 0.0000, 3.040 },
                                             { 0.0001, 0.0007, 0.0067, 0.0104, 0.99998, 0.9545, 1.994 },
                                             { 0.0001, 0.0007, 0.0067, 0.0114, 1.00000, 0.9648, 2.006 },
                                             { 0.0001, 0.0007, 0.0070, 0.0213, 0.99997, 0.9937, 2.143 },
                                             { 0.0001, 0.0007, 0.0072, 0.0240, 1.00000, 0.9927, 2.274 },
                                             { 0.0001, 0.0077, 0.0448, 0.0428, 0.98834, 0.0000, 10.415 },
                                             { 0.0001, 0.0028, 0.0253, 0.0170, 0.98170, 0.0000, 4.199 },
                                             { 0.0001, 0.0002, 0.0013, 0.0018, 0.99999, 0.7490, 1.044 },
                                             { 0.0001, 0.0005, 0.0037, 0.0098, 1.00000, 0.9433, 1.155 },
                                             { 0.0001, 0.0005, 0.0040, 0.0115, 0.99998, 0.9525, 1.155 },
                                             { 0.0003, 0.0146, 0.0491, 0.0527, 0.98700, 0.0000, 9.991 },
                                             { 0.0001, 0.0052, 0.0223, 0.0213, 0.97912, 0.0000, 4.028 },
                                             { 0.0001, 0.0001, 0.0004, 0.0006, 0.99772, 0.0000, 1.004 },
                                             { 0.0001, 0.0007, 0.0029, 0.0104, 0.99999, 0.9236, 1.146 },
                                             { 0.0001, 0.0007, 0.0031, 0.0121, 1.00000, 0.9369, 1.148 },
                                             { 0.0003, 0.0157, 0.0588, 0.0526, 0.98070, 0.0000, 9.592 },
                                             { 0.0002, 0.0063, 0.0379, 0.0224, 0.96644, 0.0000, 3.973 },
                                             { 0.0001, 0.0004, 0.0018, 0.0028, 0.97723, 0.0000, 1.220 },
                                             { 0.0001, 0.0004, 0.0014, 0.0023, 0.98015, 0.0000, 1.140 },
                                             { 0.0001, 0.0008, 0.0046, 0.0110, 0.99999, 0.7259, 0.938 },
                                             { 0.0007, 0.0179, 0.0737, 0.0438, 0.98011, 0.0000, 9.433 },
                                             { 0.0003, 0.0074, 0.0452, 0.0187, 0.96483, 0.0000, 3.843 },
                                             { 0.0001, 0.0006, 0.0026, 0.0026, 0.97441, 0.0000, 1.231 },
                                             { 0.0001, 0.0004, 0.0013, 0.0020, 0.97978, 0.0000, 1.139 },
                                             { 0.0001, 0.0006, 0.0030, 0.0044, 0.99999, 0.0000, 0.963 } } } },
        { "an impulse",
          [] (double rate) { return test::impulse (static_cast<int> (0.01 * rate)); },
          { { { 0.0253, 0.0524, 0.1053, 0.0112, 0.98094, 0.9922, 1.452 },
              { 0.0191, 0.0458, 0.0554, 0.0098, 0.98112, 0.9784, 1.619 },
              { 0.0071, 0.0179, 0.0692, 0.0079, 0.99058, 0.9925, 1.452 },
              { 0.0077, 0.0196, 0.0758, 0.0092, 0.98671, 0.9840, 1.387 },
              { 0.0041, 0.0110, 0.0215, 0.0105, 1.00000, 0.9821, 0.732 },
              { 0.0032, 0.0087, 0.0092, 0.0086, 1.00013, 0.9911, 0.988 },
              { 0.0023, 0.0011, 0.0044, 0.0005, 0.99999, 0.9901, 1.017 },
              { 0.0040, 0.0038, 0.0088, 0.0017, 1.00000, 0.9805, 1.331 },
              { 0.0042, 0.0042, 0.0093, 0.0020, 0.99997, 0.9795, 1.390 },
              { 0.0051, 0.0059, 0.0113, 0.0053, 1.00000, 0.9993, 1.212 },
              { 0.0055, 0.0064, 0.0120, 0.0061, 0.99997, 0.9960, 1.220 },
              { 0.0001, 0.0000, 0.0001, 0.0001, 0.99999, 0.0000, 1.000 },
              { 0.0035, 0.0036, 0.0079, 0.0016, 0.99998, 0.9460, 1.357 },
              { 0.0039, 0.0040, 0.0086, 0.0019, 1.00001, 0.9521, 1.382 },
              { 0.0052, 0.0060, 0.0113, 0.0054, 0.99997, 0.9767, 1.380 },
              { 0.0055, 0.0065, 0.0121, 0.0061, 1.00000, 0.9725, 1.433 },
              { 0.0000, 0.0000, 0.0000, 0.0000, 1.00000, 0.0000, 1.000 },
              { 0.0023, 0.0011, 0.0043, 0.0004, 1.00000, 0.0000, 1.018 },
              { 0.0033, 0.0036, 0.0072, 0.0017, 0.99999, 0.6861, 1.074 },
              { 0.0047, 0.0059, 0.0105, 0.0048, 0.99957, 0.9430, 1.101 },
              { 0.0052, 0.0065, 0.0114, 0.0058, 0.99703, 0.9397, 1.101 },
              { 0.0001, 0.0000, 0.0000, 0.0000, 1.00000, 0.0000, 1.000 },
              { 0.0022, 0.0011, 0.0042, 0.0004, 1.00000, 0.0000, 1.018 },
              { 0.0031, 0.0032, 0.0067, 0.0014, 0.99999, 0.0000, 1.022 },
              { 0.0048, 0.0061, 0.0107, 0.0049, 0.99999, 0.9300, 1.098 },
              { 0.0052, 0.0065, 0.0114, 0.0057, 0.99987, 0.9439, 1.086 },
              { 0.0000, 0.0000, 0.0000, 0.0000, 1.00000, 0.0000, 1.000 },
              { 0.0023, 0.0011, 0.0043, 0.0004, 1.00001, 0.0000, 1.018 },
              { 0.0033, 0.0035, 0.0071, 0.0015, 1.00000, 0.0000, 1.030 },
              { 0.0034, 0.0037, 0.0074, 0.0017, 1.00000, 0.0000, 1.029 },
              { 0.0008, 0.0033, 0.0052, 0.0026, 0.95274, 0.8069, 0.955 },
              { 0.0001, 0.0000, 0.0000, 0.0000, 1.00000, 0.0000, 1.000 },
              { 0.0022, 0.0011, 0.0042, 0.0004, 1.00000, 0.0000, 1.018 },
              { 0.0032, 0.0033, 0.0068, 0.0014, 1.00000, 0.0000, 1.025 },
              { 0.0035, 0.0039, 0.0077, 0.0017, 1.00000, 0.0000, 1.031 },
              { 0.0052, 0.0073, 0.0114, 0.0052, 1.00000, 0.0000, 1.003 } } } },
        { "a few taps", fewTaps, { { { 0.2496, 0.1791, 0.2806, 0.0718, 0.94011, 0.9209, 2.078 },
                                     { 0.0448, 0.0558, 0.1233, 0.0143, 0.97827, 0.9849, 2.146 },
                                     { 0.0165, 0.0238, 0.0313, 0.0147, 0.97779, 0.9811, 2.362 },
                                     { 0.0185, 0.0265, 0.0359, 0.0181, 0.97327, 0.9691, 2.349 },
                                     { 0.0051, 0.0077, 0.0077, 0.0130, 1.00000, 0.9822, 1.059 },
                                     { 0.0052, 0.0080, 0.0080, 0.0142, 1.00013, 0.9754, 1.085 },
                                     { 0.0029, 0.0008, 0.0043, 0.0009, 0.99960, 0.9843, 1.045 },
                                     { 0.0005, 0.0009, 0.0017, 0.0003, 1.00000, 0.9967, 1.040 },
                                     { 0.0013, 0.0010, 0.0024, 0.0004, 0.99997, 0.9938, 1.062 },
                                     { 0.0060, 0.0017, 0.0086, 0.0061, 1.00000, 0.9871, 1.209 },
                                     { 0.0067, 0.0018, 0.0096, 0.0074, 0.99997, 0.9825, 1.221 },
                                     { 0.0158, 0.0062, 0.0198, 0.0027, 1.00000, 0.0000, 0.964 },
                                     { 0.0011, 0.0011, 0.0023, 0.0002, 0.99998, 0.9837, 1.053 },
                                     { 0.0017, 0.0012, 0.0030, 0.0005, 1.00000, 0.9891, 1.052 },
                                     { 0.0062, 0.0013, 0.0092, 0.0064, 0.99997, 0.9661, 1.243 },
                                     { 0.0069, 0.0013, 0.0102, 0.0076, 1.00000, 0.9589, 1.284 },
                                     { 0.1637, 0.0675, 0.2913, 0.0257, 1.00000, 0.0000, 2.323 },
                                     { 0.0903, 0.0534, 0.1671, 0.0176, 1.00000, 0.0000, 1.024 },
                                     { 0.0091, 0.0100, 0.0234, 0.0052, 0.99999, 0.9971, 1.078 },
                                     { 0.0081, 0.0102, 0.0219, 0.0096, 0.99149, 0.9101, 1.095 },
                                     { 0.0088, 0.0112, 0.0236, 0.0112, 0.98732, 0.9042, 1.089 },
                                     { 0.1700, 0.0842, 0.3339, 0.0268, 1.00000, 0.0000, 2.462 },
                                     { 0.1083, 0.0621, 0.2170, 0.0197, 1.00001, 0.0000, 1.401 },
                                     { 0.0123, 0.0146, 0.0352, 0.0068, 0.99999, 0.0000, 1.098 },
                                     { 0.0088, 0.0119, 0.0259, 0.0104, 0.99410, 0.9060, 1.089 },
                                     { 0.0094, 0.0129, 0.0277, 0.0121, 0.98894, 0.9029, 1.082 },
                                     { 0.1013, 0.0723, 0.2109, 0.0159, 1.00000, 0.0000, 1.016 },
                                     { 0.0717, 0.0595, 0.1564, 0.0134, 1.00001, 0.0000, 1.030 },
                                     { 0.0198, 0.0242, 0.0487, 0.0094, 1.00000, 0.0000, 1.303 },
                                     { 0.0179, 0.0226, 0.0447, 0.0095, 1.00000, 0.0000, 1.271 },
                                     { 0.0077, 0.0127, 0.0159, 0.0111, 0.99529, 0.7707, 0.976 },
                                     { 0.0878, 0.0633, 0.1786, 0.0138, 1.00000, 0.0000, 0.999 },
                                     { 0.0635, 0.0530, 0.1348, 0.0118, 1.00000, 0.0000, 1.027 },
                                     { 0.0188, 0.0229, 0.0453, 0.0089, 1.00000, 0.0000, 1.301 },
                                     { 0.0150, 0.0206, 0.0365, 0.0093, 1.00000, 0.0000, 1.183 },
                                     { 0.0118, 0.0181, 0.0289, 0.0134, 1.00000, 0.0000, 1.061 } } } },
    };

    for (const auto& [name, make, bounds] : fixtures)
    {
        auto bound = bounds.begin();
        for (const double fileRate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        {
            for (const double sessionRate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            {
                if (fileRate == sessionRate)
                    continue;

                const auto [levelDb, shapeDb, wideShapeDb, delay, firstPeak, aboveNyquist, gap] = *bound++;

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
                EXPECT_LE (std::abs (f.levelDb), levelDb + shapeResolutionDb) << where;
                EXPECT_LE (f.shapeDb, shapeDb + shapeResolutionDb) << where;
                EXPECT_LE (f.wideShapeDb, wideShapeDb + shapeResolutionDb) << where;
                EXPECT_LE (f.delay, delay + delayResolution) << where;
                EXPECT_LE (std::abs (measured.response[0]), std::abs (band[0]) * (firstPeak + shareResolution))
                    << where;

                if (sessionRate > fileRate)
                {
                    EXPECT_LE (f.aboveNyquist,
                               energyBetween (bandBins, sessionRate, fileRate / 2) * (aboveNyquist + shareResolution))
                        << where;
                }

                // Between the heard band and the lower Nyquist, where the error feeds the nonlinear stage just as
                // well, up to ten times what the fold of 80 % of the band puts there (a dark cabinet from 88.2 to
                // 44.1 kHz), where a fold that does not weigh the gap at all puts up to 1645 times as much there (a
                // smooth cabinet from 44.1 to 192 kHz). Less than that is had there only at the cost of the shape:
                // to meet the band fold there, a smooth cabinet from 96 to 44.1 kHz misses its shape to 16 kHz by
                // 0.24 dB.
                if (const double gapTop = std::min (fileRate, sessionRate) / 2; gapTop > f.heardEdgeHz)
                {
                    constexpr double agreement = 1.0e-3;
                    EXPECT_LE (energyBetween (responseBins, sessionRate, f.heardEdgeHz, gapTop),
                               energyBetween (bandBins, sessionRate, f.heardEdgeHz, gapTop) * gap * (1 + agreement))
                        << where;
                }
            }
        }
    }
}
} // namespace

TEST (ResampleResponse, KeepsASilentChannelSilentBesideAResponseAtEveryRatePair)
{
    // A stereo file may hold one channel of silence; nothing rings ahead of it, so nothing is folded into it, and the
    // channel beside it comes out as it would alone.
    constexpr double rates[] { 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000, 768000 };

    for (const int length : { 1, 3, 200 })
    {
        for (const double fileRate : rates)
        {
            for (const double sessionRate : rates)
            {
                if (fileRate == sessionRate)
                    continue;

                const auto cutoff = static_cast<float> (std::min ({ 22050.0, fileRate / 2, sessionRate / 2 }));
                const auto resample = [&] (const Rows<double>& rows)
                {
                    return rowsOf (resampleResponse (channelsOf<float> (rows), static_cast<float> (sessionRate),
                                                     static_cast<float> (fileRate), cutoff));
                };
                const auto response = test::decayingNoise (length, 2);
                const auto both = resample ({ test::Signal (static_cast<std::size_t> (length)), response });
                const auto where = std::to_string (length) + " samples from " + std::to_string (std::lround (fileRate))
                                   + " to " + std::to_string (std::lround (sessionRate));

                EXPECT_THAT (both[0], testing::Each (0.0f)) << where;
                EXPECT_EQ (both[1], resample ({ response })[0]) << where;
            }
        }
    }
}
