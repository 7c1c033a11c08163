#include "dsp/resampling/PenaltySearch.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FoldBands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <deque>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>

namespace dsp1d::ResponseFold
{
namespace
{
// The rounds: the bounds pressed this far inside, in dB for the bands and shares of a hundredth of that for the other
// figures, each with the penalty's weight growing by these steps; a round ends after this many descent steps or where
// one gains less than this share.
constexpr std::array<double, 5> insideDb { 0.0, 0.002, 0.01, 0.03, 0.1 };
constexpr std::array<double, 5> penaltyWeights { 1.0, 1.0e2, 1.0e4, 1.0e6, 1.0e8 };
constexpr int descentSteps = 400, remembered = 12, halvings = 40;
constexpr double leastGain = 1.0e-13, hingeScale = 1.0e-3, sufficientShare = 1.0e-4;

// The search with multipliers: the bounds pressed this far inside in turn; the penalty's first weight, and how much it
// grows where an update leaves the figures more than this share of as far over as the last; the updates a start takes.
constexpr std::array<double, 2> multipliedInsideDb { 0.002, 0.01 };
constexpr double firstMultipliedWeight = 1.0e-6, weightGrowth = 10, overShrinks = 0.25;
constexpr int multiplierUpdates = 12, finerUpdates = 2;
constexpr double leastShareOff = 0.99;

double dot (const std::vector<double>& a, const std::vector<double>& b)
{
    return std::inner_product (a.begin(), a.end(), b.begin(), 0.0);
}

struct OnTimed
{
    double w, crossRe, crossIm;
};

/** The bands of one count held, and what the gradient of their figures is made of. */
struct HeldBands
{
    CountedBands counted;
    bool searchable = true; // whether every band of the response holds energy
    std::vector<double> ofReference, startsOff, startsDelay, startsSide, ofBand, differences, onDifference;
    std::vector<OnTimed> onTimed;
    double onLevel = 0;
};

/** The bands of `counted` laid out to be held, each against the energy of the response in it; held to the bounds
    alone until the start is read. */
HeldBands heldOn (CountedBands counted, const std::vector<double>& power)
{
    constexpr double unheld = std::numeric_limits<double>::infinity();
    HeldBands of;
    const auto bands = counted.heard.size(), timed = counted.timed.size();

    for (const auto& band : counted.heard)
    {
        of.ofReference.push_back (band.in (power));
        of.searchable = of.searchable && of.ofReference.back() > 0 && std::isfinite (of.ofReference.back());
    }

    of.counted = std::move (counted);
    of.ofBand.resize (bands);
    of.differences.resize (bands);
    of.onDifference.resize (bands);
    of.onTimed.resize (timed);
    of.startsOff.assign (bands, unheld);
    of.startsDelay.assign (timed, unheld);
    return of;
}

/** The penalised energy above the Nyquist of a fold, and its gradient in the samples it moves: value() at a point,
    then gradient() there, which only a point that the descent takes needs. */
class Penalised
{
public:
    Penalised (const FoldJudge& judge, FFTKernel<double>& fft, const std::vector<double>& start, int M,
               const SearchBounds& bounds)
        : judge (judge),
          fft (fft),
          start (start),
          M (M),
          bounds (bounds),
          primary (heldOn ({ heardBins (judge.bands.heardTop, judge.binHz, judge.bins()),
                             timedBands (judge.bands, judge.bins()), bounds },
                           judge.power)),
          firstAbove (firstBinWhere ([&] (double hz) { return hz >= judge.bands.fileNyquist; })),
          firstBeyond (firstBinWhere ([&] (double hz) { return hz > judge.bands.fitTop; })),
          Y (fft, start.data(), judge.judged),
          y (static_cast<std::size_t> (fft.size())),
          energy (judge.bins()),
          perBin (judge.bins()),
          re (judge.bins()),
          im (judge.bins()),
          inverse (static_cast<std::size_t> (fft.size())),
          onPeak (static_cast<std::size_t> (M))
    {
        std::copy_n (start.begin(), judge.judged, y.begin());
        searchable = primary.searchable;
        primary.startsOff.clear();
        primary.startsDelay.clear();

        // A band the response has nothing in has no difference in dB to hold, nor one to measure.
        if (!searchable)
            return;

        // Until a point is asked for, the fold kept is the start itself.
        const Bins& ofStart = Y;
        energiesOf (ofStart);
        scale = aboveOf (energy);

        // Each band of the start, held apart: a figure that is a band's worst on these bins need not be on finer ones,
        // so no band may come further from the response, or later, than it does in the start.
        startsOffOn (primary);
        startsDelaysOn (primary, ofStart);

        if (!(scale > 0))
            scale = 1;
    }

    double inside = 0, weight = 1;

    /** Whether each figure is held by a multiplier as well as its penalty (an augmented Lagrangian). */
    bool withMultipliers = false;

    /** Each multiplier moved by what its figure was over at the point value() was last asked for: lambda <- max (0,
        lambda + rho c). Returns the most that any figure was over, in the hinge's scale. */
    double updateMultipliers()
    {
        double most = 0;

        for (std::size_t i = 0; i < over.size(); ++i)
        {
            multipliers[i] = std::max (multipliers[i] + 2 * weight * over[i], 0.0);
            most = std::max (most, over[i]);
        }

        return most;
    }

    /** Holds the bands of `counted` on these bins as well, figure for figure after the others. */
    void holdAlso (CountedBands counted)
    {
        alsoHeld.push_back (heldOn (std::move (counted), judge.power));
        searchable = searchable && alsoHeld.back().searchable;

        if (searchable)
            startsDelaysOn (alsoHeld.back(), Bins (fft, start.data(), judge.judged));
    }

    /** Starts from the multipliers `other` came to, figure for figure; the figures held as well start from those of
        the same bands, where they count as many. */
    void takeMultipliers (const Penalised& other)
    {
        over = other.over;
        multipliers = other.multipliers;
        const auto bands = primary.counted.heard.size(), timed = primary.counted.timed.size();

        if (alsoHeld.empty() || multipliers.size() < bands + timed + 2)
            return;

        // In the order value() holds them: the level and each band, the energy above the heard band, each timed band.
        const auto ofOther = other.multipliers;
        const auto from = ofOther.begin();

        for (const auto& also : alsoHeld)
        {
            const auto ofBands = also.counted.heard.size(), ofTimed = also.counted.timed.size();

            if (ofBands == bands && ofTimed == timed)
            {
                multipliers.insert (multipliers.end(), from, from + static_cast<long> (bands + 1));
                multipliers.insert (multipliers.end(), from + static_cast<long> (bands + 2),
                                    from + static_cast<long> (bands + 2 + timed));
            }
            else
                multipliers.resize (multipliers.size() + ofBands + 1 + ofTimed, 0.0);
        }

        over.resize (multipliers.size(), 0.0);
    }

    /** Holds the change from the start in each bin of `changes` as well, after every other figure. */
    void holdChanges (std::vector<HeldChange> changes)
    {
        held = std::move (changes);
        std::erase_if (held, [this] (const HeldChange& c) { return !(c.most > 0) || c.k >= judge.bins(); });
        const Bins ofStart (fft, start.data(), judge.judged);

        for (const auto& c : held)
            startsBin.emplace_back (ofStart.re[c.k], ofStart.im[c.k]);

        onChange.assign (held.size(), 0.0);
    }

    /** The energy above the Nyquist at the point value() was last asked for, as a share of the start's. */
    double aboveShare() const { return aboveOf (energy) / scale; }

    /** Whether every heard band of the response holds energy, and so every figure penalised is finite. */
    bool canSearch() const noexcept { return searchable; }

    std::vector<double> foldOf (const std::vector<double>& x) const
    {
        auto fold = start;

        for (int m = 0; m < M; ++m)
            fold[static_cast<std::size_t> (m + 1)] += x[static_cast<std::size_t> (m)];

        return fold;
    }

    /** The penalised objective at `x`; the transform of the fold at the last point asked is kept, as a descent at a
        new weight starts where the last one ended. */
    double value (const std::vector<double>& x)
    {
        if (!isAt (x))
        {
            at = x;

            for (int m = 0; m < M; ++m)
                y[static_cast<std::size_t> (m + 1)] =
                    start[static_cast<std::size_t> (m + 1)] + x[static_cast<std::size_t> (m)];

            fft.forwardRawSplit (Y.re.data(), Y.im.data(),
                                 AudioBufferView<const double>::ofRow (y.data(), static_cast<int> (y.size())));
            energiesOf (Y);
        }

        penalty = 0;
        hinged = 0;
        bandsPenalised (primary);
        beyondPenalised();
        timingPenalised (primary);
        peaksPenalised();

        for (auto& also : alsoHeld)
        {
            bandsPenalised (also);
            timingPenalised (also);
        }

        changesPenalised();
        return aboveOf (energy) / scale + penalty;
    }

    /** The gradient of the objective at the point value() was last asked for. */
    void gradient (std::vector<double>& g)
    {
        binWeights();

        for (std::size_t k = 0; k < perBin.size(); ++k)
        {
            re[k] = 2 * perBin[k] * Y.re[k];
            im[k] = 2 * perBin[k] * Y.im[k];
        }

        timingGradient();
        changesGradient();

        // Back to the samples: the transform's inverse sums the inner bins twice and divides by the points.
        const auto points = static_cast<double> (fft.size());
        const auto bins = perBin.size();

        for (std::size_t k = 0; k < bins; ++k)
        {
            const double share = (k == 0 || k + 1 == bins) ? points : points / 2;
            re[k] *= share;
            im[k] *= share;
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());
        g.resize (static_cast<std::size_t> (M));

        for (std::size_t m = 0; m < onPeak.size(); ++m)
            g[m] = inverse[m + 1] + onPeak[m];
    }

    double operator() (const std::vector<double>& x, std::vector<double>& g)
    {
        const double f = value (x);
        gradient (g);
        return f;
    }

private:
    static constexpr double levelTopHz = 8001, wideTopHz = 16001, toDb = 10 / std::numbers::ln10;

    /** Whether `x` is the point kept, sample for sample to the bit, so that a fold is transformed afresh wherever any
        of its samples differs, if only by the sign of a zero. */
    bool isAt (const std::vector<double>& x) const
    {
        return std::ranges::equal (x, at,
                                   [] (double a, double b)
                                   { return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b); });
    }

    /** The first of the judge's bins whose frequency `holds`, or the number of bins where none does. */
    template <typename Holds>
    std::size_t firstBinWhere (Holds holds) const
    {
        std::size_t k = 0;

        while (k < judge.bins() && !holds (judge.hzOf (k)))
            ++k;

        return k;
    }

    void energiesOf (const Bins& bins)
    {
        for (std::size_t k = 0; k < energy.size(); ++k)
            energy[k] = bins.re[k] * bins.re[k] + bins.im[k] * bins.im[k];
    }

    /** The penalty of a figure over its bound, which it adds to the sum, and its slope. */
    double hinge (double value, double bound)
    {
        if (withMultipliers)
            return multiplied (value, bound);

        if (!(value > bound))
            return 0.0;

        const double over = (value - bound) / hingeScale;
        penalty += weight * over * over;
        return 2 * weight * over / hingeScale;
    }

    /** The augmented Lagrangian term of the next figure held (Powell-Hestenes-Rockafellar, for a bound from above):
        (max (0, lambda + rho c)^2 - lambda^2) / 2 rho, with c the figure over its bound in the hinge's scale and rho
        twice the weight; what it was over is kept for the multiplier's update. */
    double multiplied (double value, double bound)
    {
        const std::size_t i = hinged++;

        if (i == over.size())
        {
            over.push_back (0);
            multipliers.push_back (0);
        }

        const double c = (value - bound) / hingeScale, rho = 2 * weight, lambda = multipliers[i];
        over[i] = std::isnan (c) ? 0.0 : c;
        const double t = std::max (lambda + rho * over[i], 0.0);
        penalty += (t * t - lambda * lambda) / (2 * rho);
        return t / hingeScale;
    }

    /** The level and each heard band's difference from it, each held. */
    void bandsPenalised (HeldBands& of)
    {
        const auto& heard = of.counted.heard;
        const auto& ofReference = of.ofReference;
        const auto& held = of.counted.bounds;
        auto &ofBand = of.ofBand, &differences = of.differences, &onDifference = of.onDifference;
        auto& onLevel = of.onLevel;
        const auto numBands = heard.size();
        double level = 0;
        std::size_t levelled = 0;

        for (std::size_t b = 0; b < numBands; ++b)
        {
            ofBand[b] = std::max (heard[b].in (energy), std::numeric_limits<double>::min());
            differences[b] = toDb * std::log (ofBand[b] / ofReference[b]);
            onDifference[b] = 0;

            if (heard[b].hz < levelTopHz)
            {
                level += differences[b];
                ++levelled;
            }
        }

        level /= static_cast<double> (std::max<std::size_t> (levelled, 1));
        const double sign = level >= 0 ? 1 : -1;
        onLevel = sign * hinge (std::abs (level), std::max (held.levelDb - inside * 0.01, 0.0));

        for (std::size_t b = 0; b < numBands; ++b)
        {
            const double off = differences[b] - level;
            double bound = held.heardDb - inside;

            if (b < levelled)
                bound = std::min (bound, heldInside (std::min (held.shapeDb, of.startsOff[b])));
            else if (heard[b].hz < std::min (wideTopHz, judge.bands.timingTop))
                bound = std::min (bound, heldInside (std::min (held.wideShapeDb, of.startsOff[b])));

            const double w = (off >= 0 ? 1 : -1) * hinge (std::abs (off), bound);
            onDifference[b] += w;
            onLevel -= w;
        }

        for (std::size_t b = 0; b < levelled; ++b)
            onDifference[b] += onLevel / static_cast<double> (levelled);
    }

    /** The energy above the highest heard band, held. */
    void beyondPenalised()
    {
        double beyond = 0;

        for (auto k = firstBeyond; k < energy.size(); ++k)
            beyond += energy[k];

        onBeyond = hinge (beyond / bounds.beyond, 1.0) / bounds.beyond;
    }

    /** The delay of each timed band: the phase of its cross spectrum with the reference, over its centre. */
    void timingPenalised (HeldBands& of)
    {
        const auto& timed = of.counted.timed;

        for (std::size_t t = 0; t < timed.size(); ++t)
        {
            const auto& [hz, lo, hi] = timed[t];
            const auto [crossRe, crossIm] = crossOver (Y, judge.reference, lo, hi);
            const double phase = std::atan2 (crossIm, crossRe),
                         omega = 2 * std::numbers::pi * hz / judge.bands.targetRate;
            const double held = of.counted.bounds.delay;

            // A band held as in the start stays on the side of its time the start has it, no later than there or
            // than the bound less twice as far as readings against another reference may lie from these, whichever is
            // later, and turns to the other side by no more than the latter: such readings put a low band's delay up
            // to some 2.5e-4 samples from these, so that a band pressed to the bound, or turned over, may read later
            // there than the start's latest band. Held by its magnitude alone, the search turned a few taps' 80 Hz
            // band from 3.6e-3 samples early to 3.8e-3 late.
            if (of.counted.bounds.eachTimedBandAsTheStart && std::isfinite (of.startsDelay[t]))
            {
                const double apart = std::max (held - 2 * readingsApart, 0.0);
                const double later = heldInside (std::min (held, std::max (of.startsDelay[t], apart))),
                             over = heldInside (apart), middle = (later - over) / 2;
                const double side = of.startsSide[t], off = side * phase / omega - middle;
                of.onTimed[t] = { (off >= 0 ? 1 : -1) * side * hinge (std::abs (off), later - middle) / omega, crossRe,
                                  crossIm };
                continue;
            }

            // Held by its magnitude alone, a band near the bound may be turned over to the other side of its time by
            // about as much: a long very dark cabinet that starts with a zero sample, from 27.245 kHz at 44.1 kHz,
            // its band at 6.45 kHz from 1.50e-3 samples early in the start to 1.49e-3 late, so that against the
            // response resampled on its own, 2.9e-4 samples apart from these in every band, it came 5.9e-4 later.
            if (of.counted.bounds.eachLateBandOnItsSide && std::isfinite (of.startsDelay[t])
                && of.startsDelay[t] > held - readingsApart)
            {
                const double later = heldInside (std::min (held, of.startsDelay[t])),
                             over = std::min (readingsApart, later), middle = (later - over) / 2;
                const double side = of.startsSide[t], off = side * phase / omega - middle;
                of.onTimed[t] = { (off >= 0 ? 1 : -1) * side * hinge (std::abs (off), later - middle) / omega, crossRe,
                                  crossIm };
                continue;
            }

            const double w = (phase >= 0 ? 1 : -1)
                             * hinge (std::abs (phase) / omega, heldInside (std::min (held, of.startsDelay[t])))
                             / omega;
            of.onTimed[t] = { w, crossRe, crossIm };
        }
    }

    /** The difference of each heard band of `of` from the level in the start, whose energies are the ones read last,
        where the search's bounds hold each band no further from the response than there. */
    void startsOffOn (HeldBands& of)
    {
        const auto& heard = of.counted.heard;
        const auto& ofReference = of.ofReference;
        auto &differences = of.differences, &startsOff = of.startsOff;
        const auto numBands = heard.size();
        double level = 0;
        std::size_t levelled = 0;

        for (std::size_t b = 0; b < numBands; ++b)
        {
            differences[b] = 10 * std::log10 (heard[b].in (energy) / ofReference[b]);

            if (heard[b].hz < levelTopHz)
            {
                level += differences[b];
                ++levelled;
            }
        }

        level /= static_cast<double> (std::max<std::size_t> (levelled, 1));

        // A band not held to the start is held to the bounds alone.
        constexpr double unheld = std::numeric_limits<double>::infinity();

        for (const double difference : differences)
            startsOff.push_back (bounds.eachBandAsTheStart ? std::abs (difference - level) : unheld);
    }

    /** The delay of each timed band of `of` in the start, `ofStart`, where its bounds hold each band no later than
        there, and the side of its time it lies on; the others are held to the bounds alone. */
    void startsDelaysOn (HeldBands& of, const Bins& ofStart) const
    {
        constexpr double unheld = std::numeric_limits<double>::infinity();
        const auto& held = of.counted.bounds;
        const bool asTheStart = held.eachBandAsTheStart || held.eachTimedBandAsTheStart;
        of.startsDelay.clear();
        of.startsSide.clear();

        for (const auto& [hz, lo, hi] : of.counted.timed)
        {
            const auto [crossRe, crossIm] = crossOver (ofStart, judge.reference, lo, hi);
            const double phase = std::atan2 (crossIm, crossRe);
            of.startsDelay.push_back (
                asTheStart ? std::abs (phase) / (2 * std::numbers::pi * hz / judge.bands.targetRate) : unheld);
            of.startsSide.push_back (phase >= 0 ? 1 : -1);
        }
    }

    /** The change from the start in each bin held, |Y - S|^2 over its bound squared. */
    void changesPenalised()
    {
        for (std::size_t i = 0; i < held.size(); ++i)
        {
            const auto k = held[i].k;
            const double most2 = held[i].most * held[i].most;
            const double dr = Y.re[k] - startsBin[i].real(), di = Y.im[k] - startsBin[i].imag();
            onChange[i] = hinge ((dr * dr + di * di) / most2, 1.0) / most2;
        }
    }

    void changesGradient()
    {
        for (std::size_t i = 0; i < held.size(); ++i)
        {
            const auto k = held[i].k;
            re[k] += 2 * onChange[i] * (Y.re[k] - startsBin[i].real());
            im[k] += 2 * onChange[i] * (Y.im[k] - startsBin[i].imag());
        }
    }

    /** The magnitude of every sample moved, held. */
    void peaksPenalised()
    {
        for (int m = 0; m < M; ++m)
        {
            const double sample = y[static_cast<std::size_t> (m + 1)];
            const double bound = bounds.peak * (1 - 1.0e-9);
            onPeak[static_cast<std::size_t> (m)] =
                (sample >= 0 ? 1 : -1) * hinge (std::abs (sample) / bound, 1.0) / bound;
        }
    }

    /** The weight on each bin's energy: of the bands held, of the objective and of the energy above the heard band. */
    void binWeights()
    {
        std::fill (perBin.begin(), perBin.end(), 0.0);
        bandWeights (primary);

        for (const auto& also : alsoHeld)
            bandWeights (also);

        for (std::size_t k = 0; k < perBin.size(); ++k)
            perBin[k] += (k >= firstAbove ? 1 / scale : 0.0) + (k >= firstBeyond ? onBeyond : 0.0);
    }

    /** The weight on each bin's energy of the bands of `of` held. */
    void bandWeights (const HeldBands& of)
    {
        const auto& heard = of.counted.heard;

        for (std::size_t b = 0; b < heard.size(); ++b)
            if (of.onDifference[b] != 0)
                for (auto k = heard[b].lo; k <= heard[b].hi; ++k)
                    perBin[k] += of.onDifference[b] * toDb / of.ofBand[b] * heard[b].shareOf (k);
    }

    void timingGradient()
    {
        timingGradient (primary);

        for (const auto& also : alsoHeld)
            timingGradient (also);
    }

    /** d phase / d Y = i R c / |c|^2, as real and imaginary parts of the bin's weight. */
    void timingGradient (const HeldBands& of)
    {
        const auto& timed = of.counted.timed;

        for (std::size_t t = 0; t < timed.size(); ++t)
        {
            const auto& [w, crossRe, crossIm] = of.onTimed[t];
            const double norm = crossRe * crossRe + crossIm * crossIm;

            if (w == 0 || !(norm > 0))
                continue;

            for (auto k = timed[t].lo; k <= timed[t].hi; ++k)
            {
                const std::complex<double> r (judge.reference.re[k], judge.reference.im[k]), c (crossRe, crossIm);
                const auto g = w * std::complex<double> (0, 1) * r * c / norm;
                re[k] += g.real();
                im[k] += g.imag();
            }
        }
    }

    /** A held figure's bound, pressed a hundredth of the round's margin inside, or half of it where it is less. */
    double heldInside (double bound) const { return bound - std::min (inside * 0.01, bound / 2); }

    double aboveOf (const std::vector<double>& energies) const
    {
        double above = 0;

        for (auto k = firstAbove; k < energies.size(); ++k)
            above += energies[k];

        return above;
    }

    const FoldJudge& judge;
    FFTKernel<double>& fft;
    const std::vector<double>& start;
    const int M;
    const SearchBounds bounds;
    HeldBands primary;
    std::vector<HeldBands> alsoHeld;
    std::vector<HeldChange> held;                // the bins whose change from the start is held
    std::vector<std::complex<double>> startsBin; // the start's in each of them
    std::vector<double> onChange;                // the slope of each one's penalty
    const std::size_t firstAbove, firstBeyond;   // the first bins at the file's Nyquist and above the heard band
    double scale = 1;
    bool searchable = true;

    // The point value() was last asked for, its fold, transform and energies, and what the gradient there is made of.
    std::vector<double> at;
    Bins Y;
    std::vector<double> y; // the fold's judged samples, and zeros to the transform's end
    std::vector<double> energy, perBin, re, im, inverse;
    std::vector<double> onPeak;
    double penalty = 0, onBeyond = 0;

    // The augmented Lagrangian's multipliers, one to each figure held in the order value() holds them.
    std::vector<double> over, multipliers;
    std::size_t hinged = 0;
};

/** Without curvature to go by, a step a thousandth long down the gradient `g`. */
std::vector<double> downTheGradient (const std::vector<double>& g)
{
    auto q = g;
    const double length = std::sqrt (dot (g, g));

    for (auto& v : q)
        v *= 1.0e-3 / std::max (length, std::numeric_limits<double>::min());

    return q;
}

/** What a quasi-Newton descent (L-BFGS) remembers of the curvature: the last few steps, the change of the gradient
    over each, and the reciprocal of their product. */
class Curvature
{
public:
    /** The step against the gradient `g` that the curvature remembered gives (the two-loop recursion), to be taken
        negated; down the gradient where none is remembered. */
    std::vector<double> step (const std::vector<double>& g) const
    {
        if (steps.empty())
            return downTheGradient (g);

        const auto n = g.size();
        auto q = g;
        std::vector<double> alpha (steps.size());

        for (auto i = static_cast<long> (steps.size()) - 1; i >= 0; --i)
        {
            const auto j = static_cast<std::size_t> (i);
            alpha[j] = rho[j] * dot (steps[j], q);

            for (std::size_t v = 0; v < n; ++v)
                q[v] -= alpha[j] * turns[j][v];
        }

        const double gamma = dot (steps.back(), turns.back()) / dot (turns.back(), turns.back());

        for (auto& v : q)
            v *= gamma;

        for (std::size_t j = 0; j < steps.size(); ++j)
        {
            const double beta = rho[j] * dot (turns[j], q);

            for (std::size_t v = 0; v < n; ++v)
                q[v] += (alpha[j] - beta) * steps[j][v];
        }

        return q;
    }

    /** The step from `x` to `xNext`, where the gradient went from `g` to `gNext`, kept where it bends upwards; the
        oldest is let go past the most remembered. */
    void remember (const std::vector<double>& x, const std::vector<double>& xNext, const std::vector<double>& g,
                   const std::vector<double>& gNext)
    {
        const auto n = x.size();
        std::vector<double> s (n), u (n);

        for (std::size_t v = 0; v < n; ++v)
        {
            s[v] = xNext[v] - x[v];
            u[v] = gNext[v] - g[v];
        }

        if (const double su = dot (s, u); su > std::numeric_limits<double>::min())
        {
            steps.push_back (std::move (s));
            turns.push_back (std::move (u));
            rho.push_back (1 / su);

            if (static_cast<int> (steps.size()) > remembered)
            {
                steps.pop_front();
                turns.pop_front();
                rho.pop_front();
            }
        }
    }

    void forget()
    {
        steps.clear();
        turns.clear();
        rho.clear();
    }

private:
    std::deque<std::vector<double>> steps, turns;
    std::deque<double> rho;
};

/** A point of a descent: where it is, the figure there and its gradient. */
struct DescentPoint
{
    std::vector<double> x;
    double f = 0;
    std::vector<double> g;
};

/** The backtracking line search: from `from` by `q` negated, the step halved from its whole length until `f` falls by
    at least a share of what `slope` promises; the point it comes to, or none. */
template <typename F>
std::optional<DescentPoint> backtracked (F& f, const DescentPoint& from, const std::vector<double>& q, double slope)
{
    DescentPoint next;
    double t = 1;

    for (int halving = 0; halving < halvings; ++halving, t *= 0.5)
    {
        next.x = from.x;

        for (std::size_t v = 0; v < next.x.size(); ++v)
            next.x[v] -= t * q[v];

        next.f = f.value (next.x);

        if (next.f <= from.f + sufficientShare * t * slope)
        {
            f.gradient (next.g);
            return next;
        }
    }

    return std::nullopt;
}

/** A quasi-Newton descent (L-BFGS, backtracking) of `f` from `x`. */
template <typename F>
void descend (F& f, std::vector<double>& x)
{
    DescentPoint at;
    at.x = std::move (x);
    at.f = f (at.x, at.g);

    // From a figure that is no number no step descends.
    if (std::isnan (at.f))
    {
        x = std::move (at.x);
        return;
    }

    Curvature curvature;

    for (int step = 0; step < descentSteps; ++step)
    {
        auto q = curvature.step (at.g);
        double slope = -dot (at.g, q);

        // A step that does not lead down forgets the curvature.
        if (!(slope < 0))
        {
            curvature.forget();
            q = downTheGradient (at.g);
            slope = -dot (at.g, q);
        }

        auto next = backtracked (f, at, q, slope);

        if (!next)
            break;

        curvature.remember (at.x, next->x, at.g, next->g);
        const double gain = std::abs (at.f - next->f) / std::max (std::abs (at.f), std::numeric_limits<double>::min());
        at = std::move (*next);

        if (gain < leastGain)
            break;
    }

    x = std::move (at.x);
}
} // namespace

void penaltySearch (const FoldJudge& judge, FFTKernel<double>& fft, const std::vector<double>& start, int M,
                    const SearchBounds& bounds, const std::function<bool (const std::vector<double>&)>& take,
                    const HeldInside& inside)
{
    // Only samples that the judge's transform takes can be searched, and the fold is laid out on that transform.
    if (M < 1 || M >= judge.judged || start.size() < static_cast<std::size_t> (judge.judged))
        return;

    Penalised f (judge, fft, start, M, bounds);

    if (inside.magnitudes)
        f.holdAlso (*inside.magnitudes);

    if (!inside.changes.empty())
        f.holdChanges (inside.changes);

    if (!f.canSearch())
        return;

    for (const double inside : insideDb)
    {
        f.inside = inside;
        std::vector<double> x (static_cast<std::size_t> (M), 0.0);
        bool done = false;

        for (const double weight : penaltyWeights)
        {
            f.weight = weight;
            descend (f, x);
            done = take (f.foldOf (x)) || done;
        }

        if (done)
            return;
    }
}

/** Two measures of one fold held at once, the objective and each figure of both: the judge's bins and finer ones. */
struct BothMeasures
{
    Penalised &a, &b;
    std::vector<double> other;
    double inside = 0, weight = 1;

    void set()
    {
        a.inside = b.inside = inside;
        a.weight = b.weight = weight;
    }

    double value (const std::vector<double>& x)
    {
        set();
        return a.value (x) + b.value (x);
    }

    void gradient (std::vector<double>& g)
    {
        a.gradient (g);
        b.gradient (other);

        for (std::size_t v = 0; v < g.size(); ++v)
            g[v] += other[v];
    }

    double operator() (const std::vector<double>& x, std::vector<double>& g)
    {
        const double f = value (x);
        gradient (g);
        return f;
    }

    std::vector<double> foldOf (const std::vector<double>& x) const { return a.foldOf (x); }

    double updateMultipliers() { return std::max (a.updateMultipliers(), b.updateMultipliers()); }
};

/** Rounds of descent and multiplier update from `x`, each fold handed to `take` where it is given. */
template <typename Take, typename F>
bool multiplied (F& f, std::vector<double>& x, int updates, const Take* take)
{
    bool done = false;
    double lastOver = std::numeric_limits<double>::infinity();

    for (int update = 0; update < updates; ++update)
    {
        descend (f, x);
        done = (take != nullptr && (*take) (f.foldOf (x))) || done;
        f.value (x);
        const double most = f.updateMultipliers();

        // Where the figures come no nearer their bounds, the penalty grows as well.
        if (most > overShrinks * lastOver)
            f.weight = std::min (f.weight * weightGrowth, penaltyWeights.back());

        lastOver = std::max (most, 0.0);
    }

    return done;
}

namespace
{
/** Whether `finerJudge`'s bins read the level or a shape of `fold` further past `start`'s than the deepest pressing
    of the search with multipliers. */
bool pastTheStartOnFiner (const FoldJudge& finerJudge, FFTKernel<double>& finer, const std::vector<double>& start,
                          const std::vector<double>& fold)
{
    const auto finely = [&] (const std::vector<double>& y)
    { return finerJudge (y, Bins (finer, y.data(), finerJudge.judged)); };
    const auto ofStart = finely (start).miss, ofFold = finely (fold).miss;
    return std::max ({ std::abs (ofFold.levelDb) - std::abs (ofStart.levelDb), ofFold.shapeDb - ofStart.shapeDb,
                       ofFold.wideShapeDb - ofStart.wideShapeDb })
           > multipliedInsideDb.back();
}

/** The search with multipliers on both bins at once, from the point `x1` and the multipliers that `f`, on the judge's
    bins, came to: every figure held on `finerJudge`'s bins as well, and the bands of each of `alsoOnFiner` there;
    `take` is handed the fold after each descent. */
void multipliedOnBoth (const Penalised& f, const std::vector<double>& x1, const FoldJudge& finerJudge,
                       FFTKernel<double>& finer, FFTKernel<double>& fft, const std::vector<double>& start, int M,
                       const SearchBounds& bounds, const std::vector<CountedBands>& alsoOnFiner,
                       const std::function<bool (const std::vector<double>&)>& take)
{
    // Energies sum over bins, and a transform n times finer holds n times as many.
    auto finerBounds = bounds;
    finerBounds.beyond *= static_cast<double> (finer.size()) / static_cast<double> (fft.size());
    Penalised g (finerJudge, finer, start, M, finerBounds);

    for (const auto& counted : alsoOnFiner)
        g.holdAlso (counted);

    if (!g.canSearch())
        return;

    g.withMultipliers = true;
    std::vector<double> x;

    // Each pressing starts again from the judge's fold and the multipliers it came to.
    for (const double inside : multipliedInsideDb)
    {
        g.takeMultipliers (f);
        auto f1 = f;
        BothMeasures both { f1, g, {}, inside, f.weight };
        x = x1;

        if (multiplied (both, x, finerUpdates, &take))
            return;
    }
}
} // namespace

void multiplierSearch (const FoldJudge& judge, FFTKernel<double>& fft, const FoldJudge& finerJudge,
                       FFTKernel<double>& finer, const std::vector<double>& start, int M, const SearchBounds& bounds,
                       const std::vector<CountedBands>& alsoOnFiner,
                       const std::function<bool (const std::vector<double>&)>& take)
{
    if (M < 1 || M >= judge.judged || M >= finerJudge.judged || start.size() < static_cast<std::size_t> (judge.judged)
        || start.size() < static_cast<std::size_t> (finerJudge.judged))
        return;

    Penalised f (judge, fft, start, M, bounds);

    if (!f.canSearch())
        return;

    f.withMultipliers = true;
    f.weight = firstMultipliedWeight;
    std::vector<double> x (static_cast<std::size_t> (M), 0.0);
    using Take = std::function<bool (const std::vector<double>&)>;
    multiplied<Take> (f, x, multiplierUpdates, nullptr);

    // Where the judge's bins find no fold a hundredth lighter, the finer ones are not searched.
    f.value (x);

    if (f.aboveShare() > leastShareOff)
        return;

    // Nor where the finer bins read that fold's level or a shape further past the start's than the deepest pressing:
    // the search on both bins at once must then bring it back further than it presses, and of the folds it came to
    // from there, for smooth cabinets cut to 300 samples from 38.5-38.7 kHz at 44.1 and 48 kHz and long tilted ones
    // from 38.7 kHz, those from 38.6 and 38.7 kHz at 48 kHz kept their delay better than the fold taken on these bins
    // but 3e-5-4e-5 samples worse on a transform finer still.
    if (pastTheStartOnFiner (finerJudge, finer, start, f.foldOf (x)))
        return;

    multipliedOnBoth (f, x, finerJudge, finer, fft, start, M, bounds, alsoOnFiner, take);
}
} // namespace dsp1d::ResponseFold
