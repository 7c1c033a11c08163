#include "dsp/resampling/FineStructure.h"

#include "dsp/resampling/FoldBands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace dsp1d::ResponseFold
{
namespace
{
constexpr double lowestHz = 80, levelTopHz = 8001, topHz = 16000, fitShare = 0.8;

// A twenty-fourth of an octave, and half of it.
const double twentyFourth = std::exp2 (1.0 / 24), halfTwentyFourth = std::exp2 (1.0 / 48);

// The phase counts in the bins whose energy lies no further than this under the response's level: below that a fold's
// error that no one hears can turn a bin's phase round.
constexpr double contentDb = 20;

// What no one hears: a ripple of a tenth of a dB across a twenty-fourth of an octave, and a bin's phase moved by a
// twentieth of a sample, which a slot blended with the same cabinet at another file rate turns into a comb of
// 0.014 dB at 16 kHz from a 44.1 kHz session (cos (pi f d / rate)). The band fold itself comes to more than either
// on some rows.
constexpr double inaudibleDb = 0.1, inaudibleDelay = 0.05;

// The share of what no one hears by which a fold on the way may move the fine structure (movedByAHair()).
constexpr double hairShare = 0.01;

// The multiple of what no one hears past which a fold's fine structure lies far from another's (farPast()).
constexpr double farShare = 10;

// A bin whose phase lies inside the turn it may come to by less than this share of that turn lies on it, as the
// rounding reads it, and has no room left (mostChangeAround()). Where the turn is the bin's own phase, read back from
// the delay it gives, what is left is that rounding: a long tilted cabinet from 30.6 kHz at 44.1 kHz, its input 1e-9
// louder, left 1.3e-16 of the turn in its worst bin and 2.3e-19 of change, which the head's programme read its start
// 15,000-38,000 times past, and no head was found; with its input as it comes, nothing was left there.
constexpr double onTheTurnShare = 1.0e-9;

double decibels (double energy)
{
    return 10 * std::log10 (std::max (energy, std::numeric_limits<double>::min()));
}

/** The bin of `judge` that holds `hz`, within its bins. */
std::size_t binOf (const FoldJudge& judge, double hz)
{
    return std::min (static_cast<std::size_t> (std::max (hz / judge.binHz, 0.0)), judge.bins() - 1);
}

/** A twenty-fourth of an octave at `hz`, and the reference's and the fold's mean energy over its bins, in dB. */
struct Band
{
    double hz, reference, fold;
};

/** The twenty-fourths of an octave from lowestHz up to `top` of the reference of `judge` and of the fold whose bins
    are `ofFold`. */
std::vector<Band> twentyFourthBands (const FoldJudge& judge, const Bins& ofFold, double top)
{
    const auto last = judge.bins() - 1;
    const auto energyOf = [&] (std::size_t k) { return ofFold.re[k] * ofFold.re[k] + ofFold.im[k] * ofFold.im[k]; };
    std::vector<Band> bands;

    for (double hz = lowestHz; hz <= top; hz *= twentyFourth)
    {
        const auto lo = binOf (judge, hz / halfTwentyFourth);
        const auto hi = std::max (lo + 1, binOf (judge, hz * halfTwentyFourth));
        double reference = 0, fold = 0;

        for (auto k = lo; k < hi && k <= last; ++k)
        {
            reference += judge.power[k];
            fold += energyOf (k);
        }

        const auto n = static_cast<double> (hi - lo);
        bands.push_back ({ hz, decibels (reference / n), decibels (fold / n) });
    }

    return bands;
}

/** The phase of each bin of the fold whose bins are `ofFold` against the reference's, over the bins from lowestHz to
    `top` whose energy lies no further than contentDb under the response's level `referenceLevel`. */
std::vector<PhasedBin> phasesOf (const FoldJudge& judge, const Bins& ofFold, double top, double referenceLevel)
{
    std::vector<PhasedBin> phases;

    for (auto k = std::max<std::size_t> (1, binOf (judge, lowestHz)); k <= binOf (judge, top); ++k)
    {
        if (decibels (judge.power[k]) < referenceLevel - contentDb)
            continue;

        // The fold's bin against the reference's: Y conj (R).
        const double re = ofFold.re[k] * judge.reference.re[k] + ofFold.im[k] * judge.reference.im[k];
        const double im = ofFold.im[k] * judge.reference.re[k] - ofFold.re[k] * judge.reference.im[k];
        const double w = 2 * std::numbers::pi * static_cast<double> (k) / judge.size;
        phases.push_back ({ k, std::atan2 (im, re), w });
    }

    return phases;
}

/** The largest phase delay, in samples, of a bin of phasesOf(). */
double phaseDelay (const FoldJudge& judge, const Bins& ofFold, double top, double referenceLevel)
{
    double delay = 0;

    for (const auto& bin : phasesOf (judge, ofFold, top, referenceLevel))
        delay = std::max (delay, bin.delay());

    return delay;
}

/** The mean level of the reference or of the fold, as `of` picks, over the twenty-fourths of an octave `bands` below
    levelTopHz, in dB; none where no band lies there. */
std::optional<double> levelOf (const std::vector<Band>& bands, double Band::*of)
{
    double level = 0;
    int levelBands = 0;

    for (const auto& b : bands)
        if (b.hz < levelTopHz)
        {
            level += b.*of;
            ++levelBands;
        }

    if (levelBands == 0)
        return std::nullopt;

    return level / levelBands;
}
} // namespace

std::vector<PhasedBin> phasesOf (const FoldJudge& judge, const Bins& ofFold)
{
    const double top = fineStructureTop (judge.bands.fileNyquist);

    if (const auto level = levelOf (twentyFourthBands (judge, ofFold, top), &Band::reference))
        return phasesOf (judge, ofFold, top, *level);

    return {};
}

double fineStructureTop (double fileNyquist)
{
    return std::min (topHz, fitShare * fileNyquist);
}

FineStructure fineStructure (const FoldJudge& judge, const Bins& ofFold)
{
    return fineStructure (judge, ofFold, fineStructureTop (judge.bands.fileNyquist));
}

FineStructure fineStructure (const FoldJudge& judge, const Bins& ofFold, double top)
{
    const auto bands = twentyFourthBands (judge, ofFold, top);
    const auto referenceLevel = levelOf (bands, &Band::reference), foldLevel = levelOf (bands, &Band::fold);

    if (!referenceLevel)
        return {};

    FineStructure fine;

    for (const auto& b : bands)
        fine.magnitudeDb =
            std::max (fine.magnitudeDb, std::abs ((b.fold - *foldLevel) - (b.reference - *referenceLevel)));

    fine.delay = phaseDelay (judge, ofFold, top, *referenceLevel);
    return fine;
}

bool keepsTheFineStructure (const FineStructure& candidate, const FineStructure& start)
{
    return candidate.magnitudeDb <= std::max (start.magnitudeDb, inaudibleDb)
           && candidate.delay <= std::max (start.delay, inaudibleDelay);
}

bool movedByAHair (const FineStructure& of, const FineStructure& from)
{
    const auto noOneHears = withinWhatNoOneHears ({});
    return of.magnitudeDb <= from.magnitudeDb + hairShare * noOneHears.magnitudeDb
           && of.delay <= from.delay + hairShare * noOneHears.delay;
}

bool nearerByWhatOneHears (const FineStructure& candidate, const FineStructure& than)
{
    return keepsTheFineStructure (candidate, than) && candidate.magnitudeDb + inaudibleDb < than.magnitudeDb;
}

bool farPast (const FineStructure& of, const FineStructure& from)
{
    return of.magnitudeDb > from.magnitudeDb + farShare * inaudibleDb
           || of.delay > from.delay + farShare * inaudibleDelay;
}

bool keepsThePhase (const FineStructure& candidate, const FineStructure& start)
{
    return candidate.delay <= start.delay;
}

FineStructure withinWhatNoOneHears (const FineStructure& start)
{
    return { start.magnitudeDb + inaudibleDb, start.delay + inaudibleDelay };
}

FineStructure mostThatKeeps (const FineStructure& start)
{
    return { std::max (start.magnitudeDb, inaudibleDb), std::max (start.delay, inaudibleDelay) };
}

FineBands fineBands (const FoldJudge& judge)
{
    return fineBands (judge, fineStructureTop (judge.bands.fileNyquist));
}

FineBands fineBands (const FoldJudge& judge, double top)
{
    const auto last = judge.bins() - 1;
    const auto bin = [&] (double hz)
    { return std::min (static_cast<std::size_t> (std::max (hz / judge.binHz, 0.0)), last); };

    FineBands fine;
    double referenceLevel = 0;
    int levelBands = 0;

    for (double hz = lowestHz; hz <= top; hz *= twentyFourth)
    {
        const auto lo = bin (hz / halfTwentyFourth);
        const auto hi = std::max (lo + 1, bin (hz * halfTwentyFourth));
        fine.bands.push_back ({ hz, lo, std::min (hi, last + 1) });

        if (hz < levelTopHz)
        {
            double reference = 0;

            for (auto k = lo; k < hi && k <= last; ++k)
                reference += judge.power[k];

            referenceLevel += decibels (reference / static_cast<double> (hi - lo));
            ++levelBands;
        }
    }

    if (levelBands > 0)
        fine.contentEnergy = std::pow (10.0, (referenceLevel / levelBands - contentDb) / 10);

    return fine;
}

std::vector<std::size_t> finePhaseBins (const FoldJudge& judge, const FineBands& fine)
{
    const auto last = judge.bins() - 1;
    const auto bin = [&] (double hz)
    { return std::min (static_cast<std::size_t> (std::max (hz / judge.binHz, 0.0)), last); };
    std::vector<std::size_t> bins;

    if (fine.bands.empty())
        return bins;

    for (auto k = std::max<std::size_t> (1, bin (lowestHz)); k <= bin (fineStructureTop (judge.bands.fileNyquist)); ++k)
        if (judge.power[k] >= fine.contentEnergy)
            bins.push_back (k);

    return bins;
}

double mostChangeAround (const FoldJudge& judge, const Bins& ofFold, const FineBands& fine, double most,
                         std::size_t from, std::size_t to)
{
    double change = std::numeric_limits<double>::infinity();

    for (auto k = from; k < std::min (to, judge.bins()); ++k)
    {
        if (!(judge.power[k] >= fine.contentEnergy))
            continue;

        // A change of c in a bin of magnitude |Y| turns its phase by no more than asin (c / |Y|).
        const double re = ofFold.re[k] * judge.reference.re[k] + ofFold.im[k] * judge.reference.im[k];
        const double im = ofFold.im[k] * judge.reference.re[k] - ofFold.re[k] * judge.reference.im[k];
        const double turn = 2 * std::numbers::pi * static_cast<double> (k) / judge.size * most;
        const double left = turn - std::abs (std::atan2 (im, re));
        const double room = left < onTheTurnShare * turn ? 0.0 : std::clamp (left, 0.0, std::numbers::pi / 2);
        change = std::min (change, std::hypot (ofFold.re[k], ofFold.im[k]) * std::sin (room));
    }

    return change;
}

double mostChangeFromItsOwn (const FoldJudge& judge, const Bins& ofFold, const FineBands& fine, double by,
                             std::size_t from, std::size_t to)
{
    double change = std::numeric_limits<double>::infinity();

    for (auto k = from; k < std::min (to, judge.bins()); ++k)
        if (judge.power[k] >= fine.contentEnergy)
        {
            const double turn = 2 * std::numbers::pi * static_cast<double> (k) / judge.size * by;
            change = std::min (change, std::hypot (ofFold.re[k], ofFold.im[k])
                                           * std::sin (std::clamp (turn, 0.0, std::numbers::pi / 2)));
        }

    return change;
}
} // namespace dsp1d::ResponseFold
