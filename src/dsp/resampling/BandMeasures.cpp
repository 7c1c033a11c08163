/*
 * Compares a response with its reference by band energy and by delay. Transforms go into Bins,
 * from which energies() feeds bandMiss() for the level and shape differences, while crossOver()
 * feeds the delays. signedBandDelays() does the timing, and bandDelays() and worstDelay() reduce
 * its result to magnitudes and to one maximum. Both transforms in a comparison must have the same
 * number of bins.
 */
#include "dsp/resampling/BandMeasures.h"

#include "dsp/fft/FFTKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace dsp1d::ResponseFold
{
// A real transform of size 1024 has 513 distinct bins, from zero to half the rate. `im` takes its
// size from `re`, which works because `re` is declared first.
Bins::Bins (FFTKernel<double>& fft, const double* samples, int length)
    : re (static_cast<std::size_t> (fft.size() / 2 + 1)), im (re.size())
{
    fft.forwardRawSplit (re.data(), im.data(), AudioBufferView<const double>::ofRow (samples, length));
}

std::vector<double> energies (const Bins& bins)
{
    std::vector<double> energy (bins.re.size());

    for (std::size_t k = 0; k < energy.size(); ++k)
        energy[k] = bins.re[k] * bins.re[k] + bins.im[k] * bins.im[k];

    return energy;
}

std::vector<double> sixthOctaveMeans (const std::vector<double>& power, double binHz)
{
    std::vector<double> cumulative (power.size() + 1), means (power.size());
    // The first entry stays 0, so the sum over bins lo up to but not including hi is
    // cumulative[hi] - cumulative[lo], however wide the band is.
    std::partial_sum (power.begin(), power.end(), cumulative.begin() + 1);
    const auto bins = static_cast<int> (power.size());

    for (int k = 0; k < bins; ++k)
    {
        const double hz = k * binHz;
        const int lo = std::clamp (static_cast<int> (hz / FoldBands::halfSixth / binHz), 0, bins - 1);
        // At least one bin is always covered, so the division is by 1 or more. Bin 0 has lo = 0
        // and hi = 1 and keeps its own power.
        const int hi = std::clamp (static_cast<int> (hz * FoldBands::halfSixth / binHz) + 1, lo + 1, bins);
        means[static_cast<std::size_t> (k)] =
            (cumulative[static_cast<std::size_t> (hi)] - cumulative[static_cast<std::size_t> (lo)]) / (hi - lo);
    }

    return means;
}

BandMiss bandMiss (const std::vector<double>& reference, const std::vector<double>& response, double binHz,
                   const FoldBands& bands, const std::optional<CutEnergies>& cut)
{
    constexpr double levelTopHz = 8001;
    std::vector<double> differences, centres;
    int count = 0;

    for (const auto& band : heardBins (bands.heardTop, binHz, reference.size()))
    {
        const double hz = band.hz;
        const bool apart = band.cut && cut;
        const double ofReference = apart ? cut->ofReference : band.in (reference);
        const double ofResponse = apart ? cut->ofResponse : band.in (response);

        // A band without energy on either side has no finite ratio in dB. It is left out of both
        // lists and of the count.
        if (ofReference <= 0 || ofResponse <= 0)
            continue;

        differences.push_back (10 * std::log10 (ofResponse / ofReference));
        centres.push_back (hz);

        // Counts just the bands that were kept. missOfBands() takes this as the length of a
        // leading run, so the bands must come in rising order.
        count += hz < levelTopHz ? 1 : 0;
    }

    return missOfBands (differences, centres, static_cast<std::size_t> (count), bands);
}

// The level has to be known before any deviation can be measured, hence two passes. Differences of
// 1, 3 and 5 dB with two levelled give a level of 2, a shapeDb of 1 and a heardDb of 3. With none
// levelled the level is 0.
BandMiss missOfBands (const std::vector<double>& differences, const std::vector<double>& centres, std::size_t levelled,
                      const FoldBands& bands)
{
    constexpr double wideShapeTopHz = 16001;
    double level = 0;

    for (std::size_t band = 0; band < levelled; ++band)
        level += differences[band];

    BandMiss miss;
    miss.levelDb = levelled > 0 ? level / static_cast<double> (levelled) : 0;

    for (std::size_t band = 0; band < differences.size(); ++band)
    {
        const double difference = std::abs (differences[band] - miss.levelDb);
        miss.heardDb = std::max (miss.heardDb, difference);

        if (band < levelled)
            miss.shapeDb = std::max (miss.shapeDb, difference);

        if (centres[band] < std::min (wideShapeTopHz, bands.timingTop))
            miss.wideShapeDb = std::max (miss.wideShapeDb, difference);
    }

    return miss;
}

std::vector<TimedBand> timedBands (const FoldBands& bands, std::size_t bins)
{
    constexpr double lowestHz = 80, timedTopHz = 8001;
    // Recovers the transform's size from its bins: 513 bins at 48000 Hz mean a size of 1024 and a
    // spacing of 46.875 Hz. At least two bins are needed.
    const double binHz = bands.targetRate / static_cast<double> (2 * (bins - 1));
    std::vector<TimedBand> timed;

    for (double hz = lowestHz; hz < timedTopHz && hz <= bands.heardTop; hz *= FoldBands::sixth)
    {
        // A band narrower than a bin, as the lowest are at the highest rates, is timed at the bin nearest to it.
        const auto nearest = static_cast<std::size_t> (std::lround (hz / binHz));
        // Bounding both ends by `nearest` keeps lo from passing hi. At that spacing 80 Hz lies at
        // 1.7 bins, so bin 2 is always included.
        const auto lo = std::min (nearest, static_cast<std::size_t> (std::ceil (hz / FoldBands::halfSixth / binHz)));
        const auto hi =
            std::min (std::max (nearest, static_cast<std::size_t> (hz * FoldBands::halfSixth / binHz)), bins - 1);
        timed.push_back ({ hz, lo, hi });
    }

    return timed;
}

// Summing before taking a phase weights each bin by its strength, so weak bins hardly sway the
// result.
std::pair<double, double> crossOver (const Bins& y, const Bins& r, std::size_t lo, std::size_t hi)
{
    double crossRe = 0, crossIm = 0;

    for (auto k = lo; k <= hi; ++k)
    {
        crossRe += y.re[k] * r.re[k] + y.im[k] * r.im[k];
        crossIm += y.im[k] * r.re[k] - y.re[k] * r.im[k];
    }

    return { crossRe, crossIm };
}

std::vector<double> signedBandDelays (const Bins& ofFold, const Bins& reference, const FoldBands& bands)
{
    std::vector<double> delays;

    for (const auto& [hz, lo, hi] : timedBands (bands, ofFold.re.size()))
    {
        const auto [crossRe, crossIm] = crossOver (ofFold, reference, lo, hi);
        // A delay of d samples turns the phase by -d times the radians per sample at the centre,
        // hence the minus sign. At 1000 Hz and a rate of 48000, a phase of -0.262 means 2 samples.
        // The phase is known only within half a turn, so delays beyond 24 samples would wrap
        // there.
        delays.push_back (-std::atan2 (crossIm, crossRe) / (2 * std::numbers::pi * hz / bands.targetRate));
    }

    return delays;
}

std::vector<double> bandDelays (const Bins& ofFold, const Bins& reference, const FoldBands& bands)
{
    auto delays = signedBandDelays (ofFold, reference, bands);

    for (auto& delay : delays)
        delay = std::abs (delay);

    return delays;
}

double worstDelay (const Bins& ofFold, const Bins& reference, const FoldBands& bands)
{
    const auto delays = bandDelays (ofFold, reference, bands);
    // Starts from 0, which is also the result when no band is timed.
    return std::accumulate (delays.begin(), delays.end(), 0.0, [] (double a, double b) { return std::max (a, b); });
}
} // namespace dsp1d::ResponseFold
