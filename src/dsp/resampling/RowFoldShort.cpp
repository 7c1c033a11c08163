#include "dsp/resampling/RowFoldSteps.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/ShortFold.h"
#include "dsp/resampling/StoredTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// The short-response search: a response no longer than its correction whose every fold still misses, or comes later
// than the band fold, is searched over all its samples, on the bounds of its peak, of the energy above the highest
// heard band and of the margin in turn; and where its fold still comes later than the band fold, once more for a fold
// with the band fold's timing that keeps every other figure.

namespace dsp1d::ResponseFold
{
namespace
{
// Where the short-response search finds no fold within the margin of a response whose fold taken misses a heard band
// by more than a decibel, it searches again aimed at these, in turn, nearer the line.
constexpr double nearerTheLineDb[] { 0.99, finerLineDb };

// A fold of a response longer than this many samples is held on a finer transform too, as these bins read its finer
// spectrum less well; where that reads it past, the search runs again, at most finerAims times, each time with those
// figures aimed inside their bounds by finerAimTimes as much as it reads them past.
constexpr int heldOnTheseBinsSamples = 64, finerAims = 3;
constexpr double finerAimTimes = 2;

// The shares of the way from a short fold that comes late to a timed fold that moves its fine structure further that
// RowFold::shortTimed() tries, least first.
constexpr double towardsTheTimed[] { 1.0 / 1024, 1.0 / 256, 1.0 / 64, 1.0 / 16, 1.0 / 4, 1 };

// These bins read a short fold's fine structure a little nearer the reference than finer ones: the very dark cabinet
// cut to 300 samples from 192 kHz at 48 kHz, held to a tenth of a dB past the band fold here, comes 2e-3 dB further out
// on bins 64 times as fine, and from 152 kHz 8e-3 dB. The fine structure is held that much inside on these bins.
constexpr double fineReadingDb = 0.02, fineReadingDelay = 0.005;
} // namespace

/** One short-response search from the fold `taken` (shortSearch()): the bounds it holds each fold to, the fine
    structure it is held to where it is, and the searches in turn. */
class RowFold::ShortSearchRun
{
public:
    ShortSearchRun (RowFold& fold, const Judged& taken, bool missed)
        : fold (fold),
          taken (taken),
          missed (missed),
          bounded (heavierBeyondShare * fold.byBand.beyond),
          at { fold.bands.targetRate, fold.bands.fileNyquist, fold.bands.heardTop,
               fold.bands.timingTop,  fold.bands.fitTop,      fold.size }
    {}

    /** The fold the searches in turn find, held to the fine structure in tiers where it moves that too far. */
    std::optional<std::vector<double>> searched()
    {
        auto y = inTurn();

        if (!y)
            return y;

        return heldToTheFine (std::move (*y));
    }

private:
    static constexpr double timedAboveShare = 1.0e-3, heardLimitDb = 1;

    // The energy above the highest heard band that the search is held to, and that its fold is taken within.
    struct Beyond
    {
        double searched, taken;
    };

    bool aboveHeld (const Judged& found) const
    {
        return !(found.above > 0) || fold.aboveFinerNoHigher (found.y, taken);
    }

    bool keepsFine (const std::vector<double>& y, const FineStructure& bound) const
    {
        const auto fine = fineStructure (fold.judge, Bins (fold.fft, y.data(), fold.judged));
        return fine.magnitudeDb <= bound.magnitudeDb && fine.delay <= bound.delay;
    }

    /** The figures a search holds its fold to: each kept as well as both the band fold and the fold taken. */
    ShortFigures figuresHeld (double peak, double aboveShare, Beyond beyond) const
    {
        const auto& byBand = fold.byBand;
        ShortFigures kept { std::min (std::abs (byBand.miss.levelDb), std::abs (taken.miss.levelDb)),
                            std::min (byBand.miss.shapeDb, taken.miss.shapeDb),
                            std::min (byBand.miss.wideShapeDb, taken.miss.wideShapeDb),
                            std::min (byBand.delay, taken.delay),
                            std::min (byBand.above, taken.above) * aboveShare,
                            std::min (std::abs (fold.band[0]), std::abs (taken.y[0])),
                            peak,
                            beyond.searched };

        if (fineHeld)
        {
            kept.fineDb = fineHeld->magnitudeDb;
            kept.fineDelay = fineHeld->delay;
        }

        return kept;
    }

    /** Whether the fold `found` keeps every figure of both folds, within `beyond` above the highest heard band. */
    bool keeps (const Judged& found, Beyond beyond, double heardDb) const
    {
        const auto& byBand = fold.byBand;
        return keepsAsWellAsEither (found, byBand, byBand, heardDb)
               && keepsAsWellAsEither (found, taken, taken, heardDb)
               && found.above <= std::min (byBand.above, taken.above) && found.beyond <= beyond.taken
               && std::abs (found.y[0]) <= std::min (std::abs (fold.band[0]), std::abs (taken.y[0]))
               && (missed || fold.keptAsStored (found.y, taken.y, keptTolerance, keptTolerance))
               && (!fineHeld || keepsFine (found.y, *fineHeld));
    }

    /** The fold over every sample held to `kept`, where it keeps every figure (keeps()). */
    std::optional<Judged> folded (const ShortFigures& kept, Beyond beyond, double heardDb) const
    {
        auto y = shortFold (fold.band, fold.power, fold.reference.re, fold.reference.im, at, kept, heardDb, missed);

        if (!y)
            return std::nullopt;

        const Bins ofShort (fold.fft, y->data(), fold.judged);
        auto found = fold.judge (std::move (*y), ofShort);
        return keeps (found, beyond, heardDb) ? std::optional (std::move (found)) : std::nullopt;
    }

    /** One search, bounded by `peak`, and again aimed inside where a finer transform reads its fold past. */
    std::optional<Judged> searchedOnce (double peak, double aboveShare, Beyond beyond, double heardDb) const
    {
        if (fineHeld)
            beyond = { std::min (beyond.searched, firstBeyond), std::min (beyond.taken, firstBeyond) };

        auto kept = figuresHeld (peak, aboveShare, beyond);
        auto first = folded (kept, beyond, heardDb);

        if (!first || fold.judged <= heldOnTheseBinsSamples || !fold.aimedInsideFiner (kept, first->y, taken))
            return first;

        for (int aimed = 1; aimed <= finerAims; ++aimed)
        {
            auto found = folded (kept, beyond, heardDb);

            if (!found)
                break;

            if (!fold.aimedInsideFiner (kept, found->y, taken))
            {
                if (aboveHeld (*found))
                    return found;

                break;
            }
        }

        return first;
    }

    /** The search's fold, with the energy above the Nyquist aimed a little lower once more where a finer transform
        finds more there (aboveHeld()). */
    std::optional<std::vector<double>> within (double peak, Beyond beyond) const
    {
        return within (peak, beyond, fold.heardMarginDb);
    }

    std::optional<std::vector<double>> within (double peak, Beyond beyond, double heardDb) const
    {
        const double aboveShare = missed ? 1 : 1 - timedAboveShare;

        for (const double share : { aboveShare, aboveShare * (1 - timedAboveShare) })
            if (auto found = searchedOnce (peak, share, beyond, heardDb); !found)
                return std::nullopt;
            else if (aboveHeld (*found))
                return std::move (found->y);

        return std::nullopt;
    }

    /** The searches in turn, each on looser terms than the one before; `stage` is the last that is tried, and then
        the one that found the fold. */
    std::optional<std::vector<double>> inTurn()
    {
        const int last = stage;
        const auto foundAt = [&] (int tried, std::optional<std::vector<double>> y)
        {
            stage = tried;
            return y;
        };
        const auto& byBand = fold.byBand;

        if (auto y = within (byBand.peak, { bounded, bounded }))
            return foundAt (0, std::move (y));

        if (last >= 1 && taken.peak < byBand.peak && stepsBands (at))
            if (auto y = within (taken.peak, { bounded, bounded }))
                return foundAt (1, std::move (y));

        if (last < 2 || !(taken.miss.heardDb > heardLimitDb && stepsBands (at)))
            return std::nullopt;

        if (auto y =
                within (byBand.peak, { std::numeric_limits<double>::infinity(), fold.judge.energyBeyond (fold.power) });
            y && fold.heardFinerWithinTheLine (*y))
            return foundAt (2, std::move (y));

        for (const double heardDb : nearerTheLineDb)
            if (last < 3)
                break;
            else if (auto y = within (byBand.peak, { bounded, bounded }, heardDb);
                     y && fold.keptFinerAndStored (*y, taken, heavierBeyondShare))
                return foundAt (3, std::move (y));

        return std::nullopt;
    }

    /** Every figure above is held on sixth-octave bands, and a fold that keeps them all may yet move the response
        inside each band, and its phase where it has content, by errors that cancel across the band. Where the fold
        `y` does so by more than no one hears past the band fold, the search runs again with the fine structure held
        too: within what no one hears past the band fold; then with the phase held only halfway from there to the
        first fold's, and no further than the first fold's; then with the bands held halfway too. The first fold is
        kept only where none of these finds one, and a bound the first fold already keeps is not searched. Each holds
        the search to terms no looser than those that found the first fold, and no more above the highest heard band
        than it puts there (an impulse of 8 samples from 384 kHz at 352.8 kHz, held otherwise, put a thousandth more
        there than twice the band fold's, read from a little higher up): a very dark cabinet cut to 300 samples from
        192 kHz at 48 kHz keeps every heard band within the margin with its twenty-fourth-octave bands within 0.2 dB
        of the reference's, where the first fold's are 2 dB off at 15.3 kHz, but only with its phase 0.06 samples off
        where the band fold's is 0.012. */
    std::optional<std::vector<double>> heldToTheFine (std::vector<double> y)
    {
        auto strict = withinWhatNoOneHears (fineStructure (fold.judge, fold.ofBand));
        strict.magnitudeDb -= fineReadingDb;
        strict.delay -= fineReadingDelay;
        const auto first = fineStructure (fold.judge, Bins (fold.fft, y.data(), fold.judged));

        if (keepsFine (y, strict))
            return y;

        firstBeyond = fold.judge.energyBeyond (energies (Bins (fold.fft, y.data(), fold.judged)));

        const auto halfway = [] (double from, double to) { return to > from ? from + (to - from) / 2 : from; };
        const double magnitudeDb = std::min (strict.magnitudeDb, first.magnitudeDb);
        const FineStructure held[] { { magnitudeDb, strict.delay },
                                     { magnitudeDb, halfway (strict.delay, first.delay) },
                                     { magnitudeDb, std::max (strict.delay, first.delay) },
                                     { halfway (strict.magnitudeDb, first.magnitudeDb),
                                       std::max (strict.delay, first.delay) } };

        for (const auto& bound : held)
        {
            if (keepsFine (y, bound))
                continue;

            fineHeld = bound;

            if (auto fine = inTurn())
                return fine;
        }

        return y;
    }

    RowFold& fold;
    const Judged& taken;
    const bool missed;
    const double bounded;
    const ShortBands at;

    // The fine structure the search is held to, where it is: none at first; and the energy above the highest heard
    // band of the first fold found, which a search so held puts no more than.
    std::optional<FineStructure> fineHeld;
    double firstBeyond = std::numeric_limits<double>::infinity();
    int stage = std::numeric_limits<int>::max();
};

/** A response no longer than its correction whose every fold still misses, or comes later than the band fold, may yet
    have one among all its samples (shortFold()); it is taken where it keeps every figure of both the band fold and the
    fold taken, their first sample and their energy above the Nyquist, and bounds its energy above the highest heard
    band as the heavier weights do. Where only the timing is sought, it aims the energy above the Nyquist a little
    below the fold taken's, as these bins may find it a few hundredths of a percent lighter than finer ones do, and
    its stored samples must keep the level, both shapes and the delay no worse than both folds so, as what a figure
    counts as kept to (keptAsStored()): these bins hold the lowest bands of a response of a hundred samples in a bin
    or two, and a few taps cut to 300 samples from 108 kHz at 44.1 kHz took a fold shaped 1.4e-3 dB worse so. A fold
    that puts anything above the Nyquist is taken only where a finer transform finds no more there than in both folds
    either (aboveFinerNoHigher()), and where it finds more, the search aims that energy as much lower again: a very dark
    cabinet cut to 18 samples from 176.4 kHz at 192 kHz otherwise finds a fold that these bins find a millionth
    lighter there and finer ones 4e-5 heavier. It bounds every sample by the band fold's peak; where the fold taken
    peaks lower and that search finds none that keeps it, it searches again with every sample bounded by the fold
    taken's peak, only where the top of what is heard lies at or below the new rate's Nyquist (stepsBands()). Where
    both find none and the fold taken misses a heard band by more than a decibel, as tilted cabinets cut to 21 and 22
    samples from 192 kHz at 44.1 kHz do by 7.9 and 2.7 dB, the bound above the highest heard band alone may stand in
    the way: no fold of theirs keeps every other figure and every heard band within 1 dB with at most twice the band
    fold's energy there. The search then runs once more with that energy left free, and its fold is taken only where it
    puts no more there than the response itself has, so that nothing between what is heard and the new rate's Nyquist
    grows past the response's own, and where a finer transform finds every heard band within the line too
    (heardFinerWithinTheLine()). Where that finds none either, a few taps cut to 37 and 38 samples from 88.2 kHz at
    44.1 kHz among them, missed by 7.4 dB, the margin itself may stand in the way: it searches again aimed nearer the
    line (nearerTheLineDb), with that energy bounded as at first, and takes its fold only where a finer transform finds
    every heard band within the line and every other figure kept as these bins keep it, as it comes out and as it is
    stored (keptFinerAndStored()).
    These bins read the finer spectrum of a response of more than heldOnTheseBinsSamples samples less well, so where a
    finer transform, as it comes out and stored, on bands that count their edges' bins whole and by share as well,
    reads its fold's level, a shape or its delay past the band fold's, or past the fold taken's where that is further
    out, the search runs again with that figure aimed further inside (aimedInsideFiner()) and takes the first fold it
    finds that reads nothing past: the first fold of a few taps cut to 372 samples from 132 kHz at 44.1 kHz is read
    1e-3 dB past the band fold's shape on bins eight times as fine, and the next within it. Where none does, or the
    one that does puts more above the Nyquist on a finer transform than either fold (aboveFinerNoHigher()), the first
    fold is taken as these bins judge it, and held above the Nyquist as it would be without the search again, rather
    than left to the steps after this one, which hold no fold on finer bins. The fold taken's reading is the bound
    where it is further out, as that is the fold this one replaces: few taps cut to 415 and 450 samples from 139 and
    140.5 kHz at 44.1 kHz have first folds that finer bins read past the band fold but within the fold taken, and are
    taken at once: left to those steps, they come to folds that peak at 1.1 against the band fold's 0.66.
    Where the fold found moves the response inside its bands (fineStructure(): its twenty-fourth-octave bands and its
    phase over the bins with content) past the band fold's by more than no one hears, read fineReadingDb and
    fineReadingDelay inside on these bins, the searches run again in the same order, none on looser terms than the one
    that found it, with the fine structure held in tiers and no more above the highest heard band than that fold puts
    there. The first fold a tier finds is taken; where none finds one, the fold found first is. */
std::optional<std::vector<double>> RowFold::shortSearch (const Judged& taken)
{
    const bool missed = taken.miss.heardDb > heardMarginDb;

    if (!(missed || taken.delay > byBand.delay + keptTolerance) || judged != whole.length || judged - 1 > numCorrected)
        return std::nullopt;

    return ShortSearchRun (*this, taken, missed).searched();
}

/** Whether a transform finerTimes finer than these bins finds every heard band of the short fold `y` within
    finerLineDb, and its level, shapes, timing, peak, first sample and energy above the Nyquist kept as well as both
    the band fold's and the fold `taken`'s, with no more above the highest heard band than `beyondShare` times the
    band fold's, as it comes out and as it is stored. The share is given, not worked out from the bound on these bins:
    where the highest heard band reaches past the new rate's Nyquist, as from 192 kHz at 40 kHz, nothing lies above
    it and the band fold's energy there is nothing. */
bool RowFold::keptFinerAndStored (const std::vector<double>& y, const Judged& taken, double beyondShare) const
{
    for (const bool asStored : { false, true })
    {
        const auto figures = [&] (const std::vector<double>& fold)
        { return asStored ? storedOnFiner (fold) : onFiner (fold); };
        const auto found = figures (y), ofBand = figures (band), ofTaken = figures (taken.y);

        if (!(keepsAsWellAsEither (found, ofBand, ofBand, finerLineDb)
              && keepsAsWellAsEither (found, ofTaken, ofTaken, finerLineDb)
              && found.above <= std::min (ofBand.above, ofTaken.above) && found.beyond <= beyondShare * ofBand.beyond
              && std::abs (found.y[0]) <= std::min (std::abs (ofBand.y[0]), std::abs (ofTaken.y[0]))))
            return false;
    }

    return true;
}

/** Whether a transform finerTimes finer than these bins reads the fold `y` past the level, a shape or the delay of
    both the band fold and the fold `taken` there (past the band fold's, or the fold taken's where that is further
    out), as it comes out, as it is stored, and stored on bands that count their edges' bins whole and by share; and
    where it does, `kept`, what the short-response search holds those to, brought inside by finerAimTimes as much as
    the furthest reading past each. */
bool RowFold::aimedInsideFiner (ShortFigures& kept, const std::vector<double>& y, const Judged& taken,
                                bool timedAsTheBandFold) const
{
    double levelDb = 0, shapeDb = 0, wideShapeDb = 0, delay = 0;
    const auto past = [&] (const EdgeFigures& of, const EdgeFigures& ofBand, const EdgeFigures& ofTaken)
    {
        const auto by = [] (double figure, double bound, double& most) { most = std::max (most, figure - bound); };

        by (std::abs (of.miss.levelDb), std::max (std::abs (ofBand.miss.levelDb), std::abs (ofTaken.miss.levelDb)),
            levelDb);
        by (of.miss.shapeDb, std::max (ofBand.miss.shapeDb, ofTaken.miss.shapeDb), shapeDb);
        by (of.miss.wideShapeDb, std::max (ofBand.miss.wideShapeDb, ofTaken.miss.wideShapeDb), wideShapeDb);
        by (of.delay, timedAsTheBandFold ? ofBand.delay : std::max (ofBand.delay, ofTaken.delay), delay);
    };
    const auto asEdges = [] (const Judged& judged) { return EdgeFigures { judged.miss, judged.delay }; };

    past (asEdges (onFiner (y)), asEdges (bandOnFiner()), asEdges (onFiner (taken.y)));
    past (asEdges (storedOnFiner (y)), asEdges (storedOnFiner (band)), asEdges (storedOnFiner (taken.y)));

    for (const auto edges : { EdgeBins::whole, EdgeBins::byShare })
        past (edgesAsStored (y, edges), edgesAsStored (band, edges), edgesAsStored (taken.y, edges));

    kept.levelDb -= finerAimTimes * levelDb;
    kept.shapeDb -= finerAimTimes * shapeDb;
    kept.wideShapeDb -= finerAimTimes * wideShapeDb;
    kept.delay -= finerAimTimes * delay;
    return levelDb > 0 || shapeDb > 0 || wideShapeDb > 0 || delay > 0;
}

/** Whether a transform finerTimes finer than these bins finds the fold `y` putting no more above the file's Nyquist
    than both the band fold and the fold `taken`. */
bool RowFold::aboveFinerNoHigher (const std::vector<double>& y, const Judged& taken) const
{
    return onFiner (y).above <= std::min (bandOnFiner().above, onFiner (taken.y).above);
}

/** One search for a short fold with the band fold's timing from the fold `taken` (shortTimed()), `lateHere` where
    it comes later than the band fold on these bins: what a fold found is held to, and the searches within the band
    fold's peak and the fold taken's. */
class RowFold::ShortTimedRun
{
public:
    ShortTimedRun (RowFold& fold, const Judged& taken, bool lateHere)
        : fold (fold),
          taken (taken),
          lateHere (lateHere),
          at { fold.bands.targetRate, fold.bands.fileNyquist, fold.bands.heardTop,
               fold.bands.timingTop,  fold.bands.fitTop,      fold.size },
          first (std::min (std::abs (fold.band[0]), std::abs (taken.y[0]))),
          heardDb (std::min (fold.heardMarginDb, taken.miss.heardDb))
    {}

    /** The fold searched within the band fold's peak, else within the fold taken's where that is higher, else part
        of the way to one of the folds aimed again. */
    std::optional<std::vector<double>> timed()
    {
        if (auto y = within (fold.byBand.peak))
            return y;

        if (taken.peak > fold.byBand.peak)
            if (auto y = within (taken.peak))
                return y;

        // Where the fold taken is late here, the least share of the way to a fold aimed again that keeps every other
        // figure and moves the fine structure further, the first in the order found, only where no search within
        // either peak finds one that keeps it.
        for (const auto& found : partFrom)
            if (auto part = partWayOnTime (found))
                return part;

        return std::nullopt;
    }

private:
    /** A fold aimed further inside must keep the fine structure on the finer transform too, no worse than the fold
        taken, or than within what no one hears past the band fold where that is further out; where it does not, what
        the search holds it to on these bins, in `kept`, is brought inside by finerAimTimes as much as the finer one
        reads it past. */
    bool keptFiner (const std::vector<double>& y, ShortFigures& kept) const
    {
        auto& on = fold.finerTransform();
        const auto fineOn = [&] (const std::vector<double>& of)
        { return fineStructure (on.judge, Bins (on.fft, of.data(), on.judge.judged)); };
        const auto fine = fineOn (y), ofTaken = fineOn (taken.y), ofBand = withinWhatNoOneHears (fineOn (fold.band));
        const double pastDb = fine.magnitudeDb - std::max (ofTaken.magnitudeDb, ofBand.magnitudeDb),
                     pastDelay = fine.delay - std::max (ofTaken.delay, ofBand.delay);
        kept.fineDb -= finerAimTimes * std::max (pastDb, 0.0);
        kept.fineDelay -= finerAimTimes * std::max (pastDelay, 0.0);
        return pastDb <= 0 && pastDelay <= 0;
    }

    bool keeps (const Judged& found) const
    {
        return fold.timedAsWellAs (found, taken, std::min (fold.heardMarginDb, heardDb + keptTolerance), taken.beyond)
               && std::abs (found.y[0]) <= first && fold.keptAsStored (found.y, taken.y, keptTolerance, keptTolerance);
    }

    std::optional<std::vector<double>> partWayOnTime (const Judged& found) const
    {
        return fold.partWayToTheTimed (taken, found, [this] (const Judged& of) { return keeps (of); });
    }

    /** The search within the peak `peak`: where the fold taken is late here, aimed again on the finer bins up to
        finerAims times, each fold that keeps every figure but the fine structure on them kept in partFrom; else the
        least share of the way to its fold that comes on time stored. */
    std::optional<std::vector<double>> within (double peak)
    {
        ShortFigures kept { std::abs (taken.miss.levelDb),
                            taken.miss.shapeDb,
                            taken.miss.wideShapeDb,
                            fold.byBand.delay,
                            taken.above,
                            first,
                            peak,
                            taken.beyond };

        for (int aimed = 0; aimed <= finerAims; ++aimed)
        {
            auto y = shortFold (fold.band, fold.power, fold.reference.re, fold.reference.im, at, kept, heardDb, false);

            if (!y)
                return std::nullopt;

            const Bins ofShort (fold.fft, y->data(), fold.judged);
            const auto found = fold.judge (std::move (*y), ofShort);

            if (!lateHere)
                return keeps (found) && !fold.laterAsStored (found.y) ? partWayOnTime (found) : std::nullopt;

            if (keeps (found) && (aimed == 0 || keptFiner (found.y, kept)))
                return found.y;

            if (aimed > 0 && keeps (found) && !fold.laterAsStored (found.y))
                partFrom.push_back (found);

            // The first fold's stored samples, read on the finer bins, decide whether to aim again: the level and
            // shapes inside the worse of both folds' there, the delay inside the band fold's, which is the aim.
            const bool past =
                fold.judged > heldOnTheseBinsSamples && fold.aimedInsideFiner (kept, found.y, taken, true);

            if (aimed == 0)
            {
                if (!past)
                    return std::nullopt;

                heldToTheFine (kept);
            }
        }

        return std::nullopt;
    }

    /** After the first fold, the fine structure held within fineReadingDb and fineReadingDelay of what no one hears
        past the band fold's, or to the fold taken's where that is further out, on these bins. */
    void heldToTheFine (ShortFigures& kept) const
    {
        const auto fine = withinWhatNoOneHears (fineStructure (fold.judge, fold.ofBand)),
                   ofTaken = fineStructure (fold.judge, Bins (fold.fft, taken.y.data(), fold.judged));
        kept.fineDb = std::max (fine.magnitudeDb - fineReadingDb, ofTaken.magnitudeDb);
        kept.fineDelay = std::max (fine.delay - fineReadingDelay, ofTaken.delay);
    }

    RowFold& fold;
    const Judged& taken;
    const bool lateHere;
    const ShortBands at;
    const double first, heardDb;
    std::vector<Judged> partFrom; // the folds aimed again that keep every figure but the fine structure
};

/** A short response whose fold `taken` still comes later than the band fold once the short-response search has found
    none may yet have one with the band fold's timing that keeps every other figure of the fold taken
    (timedAsWellAs()): searched over all its samples (shortFold()) from the band fold, aimed at the fold taken's level,
    shapes and worst heard band. Aimed at the band fold's too where they are better, as the short-response search
    aims, that search stalls short of folds that keep them better than either: a very dark cabinet of 22 samples from
    192 kHz at 176.4 kHz has one that comes a thousandth of a sample earlier than the band fold and keeps its level and
    shapes three times as well. Every sample is bounded by the band fold's peak, and then, where the fold taken peaks
    higher, by its peak; the first sample by both folds'; its stored samples must keep the level, both shapes and the
    delay no worse than both folds so, as the short-response search's timing fold must. These bins hold the lowest
    bands of a response of a hundred samples in a bin or two, and of one longer than heldOnTheseBinsSamples the fold
    they time on the band fold a finer transform may read later than the fold taken as stored, or worse shaped: few
    taps cut to 300 samples from 118.115 kHz at 44.1 kHz and from 134.85 kHz at 48 kHz, 113 and 107 samples, kept the
    fold taken, 4.0e-5 and 1.8e-5 samples later than the fold before the top bands were corrected. There the search
    runs again, up to finerAims times, its level and shapes aimed inside by finerAimTimes what the finer bins read
    past both folds (aimedInsideFiner()), its delay inside what they read past the band fold's, and its fine structure
    held no worse than the fold taken's, or than within what no one hears past the band fold's where that is further,
    on these bins and on the finer ones; those two come 2.4e-3 and 8.0e-4 samples earlier than that fold, their level
    and shapes better.
    A fold on time on these bins may still come later than the band fold stored, on the finer ones: a tilted cabinet
    cut to 300 samples from 113.01 kHz at 44.1 kHz, whose ladder fold came 7.6e-6 samples later than the band fold
    here, and 1.2e-5 later stored. Its timed fold comes 8.4e-3 samples earlier, every other figure better, but moves
    its fine structure a tenth of a sample further in phase. The least share of the way to it that comes on time
    stored is taken, where it keeps every figure the timed fold must and its fine structure within what these bins
    read it to (fineReadingDb, fineReadingDelay) of the fold taken's, or of what no one hears past the band fold's
    where that is further out, on these bins and on the finer ones: there a 1,024th of the way, 5.5e-5 samples earlier
    than the band fold stored, and 1.3e-3 dB further off in a twenty-fourth of an octave. So is it where the fold taken
    is late here too and each timed fold aimed again that keeps every other figure moves the fine structure further
    than the fold taken: few taps cut so from 113.01 and 108.13 kHz at 44.1 kHz, 8e-5 and 2e-5 samples late. */
std::optional<std::vector<double>> RowFold::shortTimed (const Judged& taken)
{
    const bool lateHere = taken.delay > byBand.delay + keptTolerance;

    if (judged != whole.length || judged - 1 > numCorrected || !(lateHere || laterAsStored (taken.y)))
        return std::nullopt;

    return ShortTimedRun (*this, taken, lateHere).timed();
}

/** The least share of the way (towardsTheTimed) from the short fold `taken` to the timed fold `timed` that `keeps`
    holds to every figure a timed fold must keep, comes no later than the band fold stored (laterAsStored()), and keeps
    its fine structure within what these bins read it to of the fold taken's (fineWithinTheReadingOf()). */
std::optional<std::vector<double>> RowFold::partWayToTheTimed (const Judged& taken, const Judged& timed,
                                                               const std::function<bool (const Judged&)>& keeps) const
{
    for (const double share : towardsTheTimed)
    {
        auto y = taken.y;

        for (std::size_t n = 0; n < y.size(); ++n)
            y[n] += share * (timed.y[n] - taken.y[n]);

        const Bins ofPart (fft, y.data(), judged);
        const auto part = judge (std::move (y), ofPart);

        if (keeps (part) && !laterAsStored (part.y) && fineWithinTheReadingOf (part.y, taken))
            return part.y;
    }

    return std::nullopt;
}

/** Whether the fold `y` keeps its fine structure within what these bins read it to (fineReadingDb, fineReadingDelay)
    of the fold `taken`'s, or of what no one hears past the band fold's where that is further out, on these bins and on
    the finer ones. */
bool RowFold::fineWithinTheReadingOf (const std::vector<double>& y, const Judged& taken) const
{
    const auto within = [&] (const auto& fineOf)
    {
        const auto fine = fineOf (y), ofTheTaken = fineOf (taken.y), ofTheBand = withinWhatNoOneHears (fineOf (band));
        return fine.magnitudeDb <= std::max (ofTheTaken.magnitudeDb, ofTheBand.magnitudeDb) + fineReadingDb
               && fine.delay <= std::max (ofTheTaken.delay, ofTheBand.delay) + fineReadingDelay;
    };
    const auto here = [this] (const std::vector<double>& of)
    { return fineStructure (judge, Bins (fft, of.data(), judge.judged)); };
    const auto finer = [this] (const std::vector<double>& of) { return fineOnFiner (of); };
    return within (here) && within (finer);
}
} // namespace dsp1d::ResponseFold
