#include "dsp/resampling/ShortForms.h"

#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/ShortFold.h"
#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp1d::ResponseFold
{
namespace
{
constexpr double sixth = 1.122462048309373, halfSixth = 1.059463094359295; // 2^(1/6), 2^(1/12)
constexpr double lowestHz = 80, levelTopHz = 8001, wideShapeTopHz = 16001;

// The fine structure: twenty-fourth-octave bands up to 16 kHz, or to this share of the file's Nyquist where that is
// lower, above which the band fold's own fit gives way; the phase counts in the bins no further than contentDb under
// the response's level, where a fold's error that no one hears cannot turn it round.
constexpr double fineTopHz = 16000, fineFitShare = 0.8, contentDb = 20;

/** cos and sin of 2 pi i / size, so that every product of a bin and a sample is looked up. */
class Turns
{
public:
    explicit Turns (int size) : size (size), cosines (static_cast<std::size_t> (size)), sines (cosines.size())
    {
        for (int i = 0; i < size; ++i)
        {
            const double angle = 2 * std::numbers::pi * i / size;
            cosines[static_cast<std::size_t> (i)] = platform::cosine (angle);
            sines[static_cast<std::size_t> (i)] = platform::sine (angle);
        }
    }

    double cos (std::size_t k, std::size_t m) const { return cosines[turn (k, m)]; }
    const std::vector<double>& allCosines() const { return cosines; }
    const std::vector<double>& allSines() const { return sines; }
    double sin (std::size_t k, std::size_t m) const { return sines[turn (k, m)]; }

    /** The energy in bins lo .. hi of a response of n samples. */
    Quadratic onBins (std::size_t lo, std::size_t hi, std::size_t n) const
    {
        return onBins (HeardBins { 0, lo, hi }, n);
    }

    /** The energy in a band's bins, each by its share, of a response of n samples. */
    Quadratic onBins (const HeardBins& band, std::size_t n) const
    {
        Quadratic q { std::vector<double> (n) };

        for (std::size_t k = band.lo; k <= band.hi; ++k)
            for (std::size_t j = 0; j < n; ++j)
                q.lags[j] += band.shareOf (k) * cos (k, j);

        return q;
    }

    /** The energy in every bin from `first` on, of `bins`; none where there is none. */
    Quadratic fromBin (std::size_t first, std::size_t bins, std::size_t n) const
    {
        return first < bins ? onBins (first, bins - 1, n) : Quadratic { std::vector<double> (n) };
    }

private:
    std::size_t turn (std::size_t k, std::size_t m) const
    {
        return static_cast<std::size_t> ((static_cast<long long> (k) * static_cast<long long> (m)) % size);
    }

    int size;
    std::vector<double> cosines, sines;
};

/** The sixth-octave bands from 80 Hz to the top of the heard band, the last of them only up to there, on the bins that
    judge them; those where the reference has no energy are left out. */
std::vector<HeardBand> heardBands (const Turns& turns, std::size_t n, const std::vector<double>& power,
                                   const ShortBands& bands)
{
    std::vector<HeardBand> heard;

    for (const auto& band : heardBins (bands.heardTop, bands.targetRate / bands.size, power.size()))
    {
        const double reference = band.in (power);

        if (!(reference > 0))
            continue;

        const bool levelled = band.hz < levelTopHz, wide = band.hz < std::min (wideShapeTopHz, bands.timingTop);
        heard.push_back ({ turns.onBins (band, n), reference, levelled, wide });
    }

    return heard;
}

/** The sixth-octave bands from 80 Hz to 8 kHz, each on the bins that it spans and at least on the one nearest its
    centre. */
std::vector<TimedForm> timedBands (const Turns& turns, std::size_t n, std::size_t bins, const std::vector<double>& re,
                                   const std::vector<double>& im, const ShortBands& bands)
{
    const double binHz = bands.targetRate / bands.size;
    std::vector<TimedForm> timed;

    for (double hz = lowestHz; hz < levelTopHz && hz <= bands.heardTop; hz *= sixth)
    {
        const auto nearest = static_cast<std::size_t> (std::lround (hz / binHz));
        const auto lo = std::min (nearest, static_cast<std::size_t> (std::ceil (hz / halfSixth / binHz)));
        const auto hi = std::min (std::max (nearest, static_cast<std::size_t> (hz * halfSixth / binHz)), bins - 1);
        TimedForm band { std::vector<double> (n), std::vector<double> (n),
                         2 * std::numbers::pi * hz / bands.targetRate };

        // The response's bin is the sum of y m exp (-i k m), so the cross spectrum with the reference's is linear in y.
        for (auto k = lo; k <= hi; ++k)
            for (std::size_t m = 0; m < n; ++m)
            {
                const double c = turns.cos (k, m), s = turns.sin (k, m);
                band.re[m] += c * re[k] - s * im[k];
                band.im[m] += -s * re[k] - c * im[k];
            }

        timed.push_back (std::move (band));
    }

    return timed;
}
/** The cross spectrum with the reference, over the bins lo up to hi, as two linear forms in the samples. */
TimedForm timedOn (const Turns& turns, std::size_t n, const std::vector<std::size_t>& onBins,
                   const std::vector<double>& re, const std::vector<double>& im, double omega)
{
    TimedForm band { std::vector<double> (n), std::vector<double> (n), omega };

    for (const auto k : onBins)
        for (std::size_t m = 0; m < n; ++m)
        {
            const double c = turns.cos (k, m), s = turns.sin (k, m);
            band.re[m] += c * re[k] - s * im[k];
            band.im[m] += -s * re[k] - c * im[k];
        }

    return band;
}

/** The fine structure's bands and their timed forms on the bins where the reference has content; none where no band
    below 8 kHz has any energy. */
FineForms fineForms (const Turns& turns, std::size_t n, const std::vector<double>& power, const std::vector<double>& re,
                     const std::vector<double>& im, const ShortBands& bands)
{
    const double binHz = bands.targetRate / bands.size, top = std::min (fineTopHz, fineFitShare * bands.fileNyquist);
    const double twentyFourth = std::exp2 (1.0 / 24), halfTwentyFourth = std::exp2 (1.0 / 48);
    const auto last = power.size() - 1;
    const auto bin = [&] (double hz) { return std::min (static_cast<std::size_t> (std::max (hz / binHz, 0.0)), last); };
    const auto decibels = [] (double energy) { return 10 * std::log10 (std::max (energy, 1.0e-300)); };
    FineForms fine;
    double level = 0;
    int levelled = 0;

    for (double hz = lowestHz; hz <= top; hz *= twentyFourth)
    {
        const auto lo = bin (hz / halfTwentyFourth),
                   hi = std::min (std::max (lo + 1, bin (hz * halfTwentyFourth)), last + 1);
        double reference = 0;

        for (auto k = lo; k < hi; ++k)
            reference += power[k];

        reference /= static_cast<double> (hi - lo);

        if (!(reference > 0))
            continue;

        fine.bands.push_back ({ lo, hi, reference, hz < levelTopHz });

        if (hz < levelTopHz)
        {
            level += decibels (reference);
            ++levelled;
        }
    }

    if (levelled == 0)
        return {};

    level /= levelled;

    for (const auto& band : fine.bands)
    {
        std::vector<std::size_t> content;

        for (auto k = std::max<std::size_t> (1, band.lo); k < band.hi; ++k)
            if (decibels (power[k]) >= level - contentDb)
                content.push_back (k);

        if (!content.empty())
            fine.timed.push_back (
                timedOn (turns, n, content, re, im,
                         2 * std::numbers::pi * static_cast<double> (band.lo + band.hi - 1) / 2 / bands.size));
    }

    fine.first = fine.bands.front().lo;
    fine.last = fine.bands.back().hi - 1;
    fine.cosines = turns.allCosines();
    fine.sines = turns.allSines();
    return fine;
}
} // namespace

double Quadratic::energy (const std::vector<double>& y, std::vector<double>& gradient) const
{
    const auto n = y.size();
    double sum = 0;

    for (std::size_t m = 0; m < n; ++m)
    {
        double row = 0;

        for (std::size_t j = 0; j < n; ++j)
            row += lags[m > j ? m - j : j - m] * y[j];

        gradient[m] = 2 * row;
        sum += y[m] * row;
    }

    return sum;
}

std::optional<ShortForms> shortForms (std::size_t n, const std::vector<double>& power, const std::vector<double>& re,
                                      const std::vector<double>& im, const ShortBands& bands, bool withFineStructure)
{
    const Turns turns (bands.size);
    auto heard = heardBands (turns, n, power, bands);

    if (std::none_of (heard.begin(), heard.end(), [] (const HeardBand& b) { return b.levelled; }))
        return std::nullopt;

    const auto bins = power.size();
    const double binHz = bands.targetRate / bands.size;
    const auto firstAbove = static_cast<std::size_t> (std::ceil (bands.fileNyquist / binHz));
    const auto firstBeyond = static_cast<std::size_t> (std::floor (bands.fitTop / binHz)) + 1;

    return ShortForms { std::move (heard), turns.fromBin (firstAbove, bins, n), turns.fromBin (firstBeyond, bins, n),
                        timedBands (turns, n, bins, re, im, bands),
                        withFineStructure ? fineForms (turns, n, power, re, im, bands) : FineForms {} };
}
} // namespace dsp1d::ResponseFold
