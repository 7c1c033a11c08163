#include "Rows.h"

#include "dsp/resampling/Resample.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <string>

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

/** How a response at a new rate differs from its band-limited copy, in sixths of an octave. */
struct Figures
{
    double levelDb = 0;     // the mean difference from 80 Hz to 8 kHz
    double shapeDb = 0;     // the largest difference from that mean, 80 Hz to 8 kHz
    double highShapeDb = 0; // the same from 8 kHz to 16 kHz
    double delay = 0;       // the largest delay of a band up to 8 kHz, in samples of the new rate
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

Figures measure (const Measured& m, double sessionRate)
{
    constexpr std::size_t size = 1 << 17;
    const auto y = spectrumOf (m.response, 0, size), b = spectrumOf (m.reference, m.origin, size);
    const double binHz = sessionRate / size;
    Figures f;

    struct Band
    {
        double hz, differenceDb, delay;
    };

    std::vector<Band> bands;

    for (double hz = 80; hz < 16001; hz *= std::pow (2.0, 1.0 / 6))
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
    }

    const auto low = std::ranges::partition_point (bands, [] (const Band& band) { return band.hz < 8001; });
    f.levelDb =
        std::accumulate (bands.begin(), low, 0.0, [] (double sum, const Band& band) { return sum + band.differenceDb; })
        / static_cast<double> (low - bands.begin());

    for (auto band = bands.begin(); band != bands.end(); ++band)
    {
        auto& worst = band < low ? f.shapeDb : f.highShapeDb;
        worst = std::max (worst, std::abs (band->differenceDb - f.levelDb));

        if (band < low)
            f.delay = std::max (f.delay, std::abs (band->delay));
    }

    return f;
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

TEST (ResampleResponse, KeepsTheLevelShapeAndTimingOfResponsesThatStartAtFullLevelAtEveryRatePair)
{
    const std::pair<const char*, test::Signal (*) (double)> fixtures[] {
        { "starting at its peak", startingAtItsPeak },
        { "a cabinet cut at its peak", cutCabinet },
        { "a smooth cabinet", smoothCabinet },
        { "an impulse", [] (double rate) { return test::impulse (static_cast<int> (0.01 * rate)); } }
    };

    for (const auto& [name, make] : fixtures)
    {
        for (const double fileRate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const double sessionRate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            {
                if (fileRate == sessionRate)
                    continue;

                const auto ir = make (fileRate);
                const auto measured = resampled (ir, fileRate, sessionRate);
                const auto f = measure (measured, sessionRate);
                const auto where = std::string (name) + " from " + std::to_string (std::lround (fileRate)) + " to "
                                   + std::to_string (std::lround (sessionRate));

                EXPECT_EQ (measured.response.size(), static_cast<std::size_t> (std::ceil (
                                                         static_cast<double> (ir.size()) * sessionRate / fileRate)))
                    << where;
                EXPECT_LT (std::abs (f.levelDb), 0.1) << where;
                EXPECT_LT (f.shapeDb, 0.2) << where;
                EXPECT_LT (f.highShapeDb, 0.2) << where;
                EXPECT_LT (f.delay, 1.0) << where;
            }
        }
    }
}
} // namespace
