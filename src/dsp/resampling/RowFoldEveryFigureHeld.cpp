#include "dsp/resampling/RowFoldSteps.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/EdgeFigures.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/PenaltySearch.h"
#include "dsp/resampling/StoredTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// The search with every figure held: where the fold taken still misses a heard band, keeps the level, a shape or the
// timing worse than the band fold, on these bins or, as stored, on finer ones, or puts more above the Nyquist than it
// where the band fold's first sample puts little there, a search over the corrected samples with every figure held as
// a penalty may find one that keeps them all. The gates that say which folds it runs for are here with it.

namespace dsp1d::ResponseFold
{
namespace
{
// The search with every figure held aims the heard bands this far inside the margin, and is run only for a fold that
// misses one by more than the line, or keeps the level, a shape or the timing worse than the band fold as reported:
// one that the pass near the line has pressed to it, or that comes as near, and keeps those, is heard within the line
// already, and keeps every other figure too tightly for the search to find one that keeps them all, as impulses and a
// dark cabinet from 38.7-39 kHz at 44.1 and 48 kHz at 0.99 dB, which it searched for 2-9 s each in vain. A fold so
// pressed that peaks higher than the band fold is searched all the same: a bare impulse or a few taps that start with a
// zero sample, from 38.6 kHz at 44.1 kHz, the ladder brings only to 0.99 dB, on weights that raise the sample after the
// zero, their peak, by 3e-4 of it; from the band fold the search with multipliers comes within the margin with the
// peak lower than the band fold's.
constexpr double searchedInsideDb = 0.01, searchedBeyondDb = 1;

// A figure as reported: ten times finer than it counts as kept to.
constexpr double reportedTolerance = 10 * keptTolerance;

// It runs too for a fold that puts more above the Nyquist than the band fold, where the band fold puts there more than
// this many times what its first sample alone would, a flat spectrum of it. The search never moves that sample: where
// the response starts at once, the band fold puts there 0.55 to 1.4 times what that sample alone would, as cabinets,
// impulses and taps from 22.05-192 kHz do, and the search finds no lighter fold that keeps every figure; where it
// starts with a zero sample, the band fold's first sample is small and puts a 17th of it there or less, and the rest,
// on the samples the search moves, is what a fold that keeps every figure can take off.
constexpr double aboveTheFirstTimes = 4;

// The search with multipliers runs only for a fold that puts a tenth more above the Nyquist than the band fold, or
// more: it costs 2-6 s a row where it takes a fold, more than the load of the rows nearer the band fold can bear.
constexpr double farOverShare = 1.1;

// The search with a penalty holds the fine structure inside the heard bands (fineStructure()) of the fold it starts
// from, or of the fold taken, which its fold replaces, where that is worse, as it reads it: the magnitude of each
// twenty-fourth-octave band, against the level of those under 8 kHz, as the sixth-octave bands are held; and the change
// in each of these bins where it or a bin of the finer transform round it has content, no more than would turn the
// phase of any of them to the most its delay may come to, by a share of that which leaves room for the change across
// the finer bins. Its fold, as every search's, is taken only where these bins and the finer ones read that fine
// structure kept.
constexpr double changeShare = 0.8;

// Where every fold the search on the stored samples of a row longer than these bins finds moves the fine structure
// further than the fold it starts from, the shares of the way from that fold towards the first found that it tries.
constexpr double towardsTheFineMoved[] { 1.0 / 2, 1.0 / 4, 1.0 / 8, 1.0 / 16, 1.0 / 32 };

// Where none of those does, the shares it tries again, down to this least one, each held to the fine structure of the
// fold it starts from within a hair (movedByAHair()).
constexpr double towardsTheFineByAHair[] {
    1.0 / 2, 1.0 / 4, 1.0 / 8, 1.0 / 16, 1.0 / 32, 1.0 / 64, 1.0 / 128, 1.0 / 256
};

// A fold found with the fine structure held may put as much above the Nyquist as this share of the band fold's, on
// these bins, on the finer ones and as stored: under it by more than any other reading of that energy moves.
constexpr double heldAboveShare = 0.995;

/** Whether no figure of `candidate` is worse than both `one`'s and `other`'s, every heard band within `marginDb`;
    its energy above the Nyquist held to that of `one` alone where `aboveOfOneAlone`, or to `aboveMost` where given. */
bool noWorseThanEither (const Judged& candidate, const Judged& one, const Judged& other, double marginDb,
                        bool aboveOfOneAlone, std::optional<double> aboveMost = std::nullopt)
{
    return keepsAsWellAsEither (candidate, one, one, marginDb, 0)
           && keepsAsWellAsEither (candidate, other, other, marginDb, 0)
           && candidate.above <= aboveMost.value_or (aboveOfOneAlone ? one.above : std::min (one.above, other.above));
}

/** The fine structure as far from the response as the further of `one` and `other`, in each figure. */
FineStructure eitherOf (const FineStructure& one, const FineStructure& other)
{
    return { std::max (one.magnitudeDb, other.magnitudeDb), std::max (one.delay, other.delay) };
}

/** The largest magnitude of the row's own samples, those ahead of time zero too: what the response itself comes to at
    the new rate, with nothing folded. */
double ownPeak (const Row& row)
{
    double peak = 0;

    for (int i = 0; i < row.numAhead + row.length; ++i)
        peak = std::max (peak, std::abs (double { row.samples[i] }));

    return peak;
}
} // namespace

/** One run of the search with every figure held from the fold `taken`: which searches the gates let run, the bounds
    and the figures each fold they find is held to, the searches in turn, and the runs once more with the shapes held
    on whole edges as stored or with the fine structure held. */
class RowFold::EveryFigureHeldRun
{
public:
    /** Which searches run for the fold taken. */
    struct Gates
    {
        bool missesOrPeaksHigher, searched, laterAsStored, heavierAboveAlone, nearTheBandFold, farOverTheBandFold;
    };

    /** The gates that say which searches run for the fold `taken`, or none where none runs. */
    static std::optional<Gates> gatesFor (const RowFold& fold, const Judged& taken);

    EveryFigureHeldRun (RowFold& fold, const Judged& taken, const Gates& gates);

    /** The fold the searches find and take in place of the fold taken, or none. */
    std::optional<Judged> foldFound();

private:
    // How a search goes from its start: with a penalty (penaltySearch()), with multipliers (withMultipliers()), or
    // with a penalty and each band free within the bounds (withEachBandFree()).
    enum class Way
    {
        penalty,
        multipliers,
        eachBandFree
    };

    // What one search holds each fold it finds to: the figures of the fold its energy above the Nyquist may be held
    // to alone and of the other, on these bins and the finer ones, and the fine structure of its start or of the fold
    // taken where that is worse.
    struct Against
    {
        Judged one, other, finerOne, finerOther;
        bool aboveOfOneAlone;
        FineStructure startsFine, startsFinerFine;
    };

    // Searched from the fold taken with each band held to the bounds alone, a fold must keep every figure of the fold
    // taken as stored, on the finer bins as the judge's bands count them and on bands that count the bins their edges
    // cross whole and by share, and put less above the Nyquist than it: the bands move within themselves, and a bin at
    // an edge may move a band that the judge's bands do not count it in by more than the search takes off.
    struct AsStored
    {
        Judged judged;
        EdgeFigures whole, byShare;
    };

    /** The bounds every search here is held to: level, shapes, delay and peak no worse than the better of the band
        fold's and the fold taken's, aimed inside them where the search is for less above the Nyquist alone, and every
        heard band inside the margin. */
    static SearchBounds boundsFor (const RowFold& fold, const Judged& taken, const Gates& gates);

    void searches();
    void searchedFromTheBandFold();
    void searchedFromALongRowsFoldTaken();
    void searchedNoHeavierThanTheBandFold();
    void searchedWithMultipliersWhereItMisses();
    void searchedHeldToTheOwnPeak();
    void searchedWithEachBandFreeWhereLater();
    void searchedFromTheFoldTaken();
    void search (const Judged& start, const Judged* held, Way way, double aim = 0);
    /** One search of the way `way` from `from` held to `b`, each fold it finds offered to `take`. */
    void searchFrom (Way way, double aim, const std::vector<double>& from, const SearchBounds& b,
                     const std::function<bool (const std::vector<double>&)>& take, const HeldInside& inside);
    void heldOnItsSideWhereTurnedOver (const Judged& start, const std::optional<Judged>& before,
                                       const std::function<bool (const std::vector<double>&)>& take,
                                       const HeldInside& inside);
    bool takes (const Against& against, const std::vector<double>& y);
    Judged peakingTo (const Judged& of) const;
    bool noneYet() const;
    void withMultipliers (const std::vector<double>& from, const SearchBounds& b,
                          const std::function<bool (const std::vector<double>&)>& take);
    void withEachBandFree (double aim, const std::vector<double>& from, const SearchBounds& b,
                           const std::function<bool (const std::vector<double>&)>& take, const HeldInside& inside);
    void searchedAgainWithTheWholeShapesHeld (const SearchBounds& boundsAsFirst);
    Judged searchedAgainWithTheFineHeld();

    bool keptWhole (const std::vector<double>& y) const;
    bool shapedAsStored (const std::vector<double>& y) const;
    bool keptWholeShapes (const std::vector<double>& y) const;
    AsStored figuresAsStored (const std::vector<double>& y) const;
    bool keptAsStored (const std::vector<double>& y) const;
    bool wholeEdgesPastTheBandFold (const Judged& of) const;
    std::pair<FineStructure, FineStructure> fineOf (const std::vector<double>& y) const;
    HeldInside heldInside (const std::vector<double>& y) const;
    bool turnedOverPastItsLatest (const std::vector<double>& start, const std::vector<double>& y) const;
    bool keptOnBoth (const Judged& of) const;

    RowFold& fold;
    const Judged& taken;
    const Gates gates;
    SearchBounds bounds;
    std::optional<Judged> found;
    FinerTransform& on;
    const Judged& finerBand;
    const Judged finerTaken;

    // Searched for its timing alone, a fold must keep every figure as stored too, on bands that count the bins their
    // edges cross whole in both bands they touch: the lowest bands, a few finer bins wide, may be turned so far within
    // themselves that the bin at an edge moves their delay by as much as the search takes off.
    const EdgeFigures wholeTaken;

    // Of a row longer than these bins, whose start alone they read, the finer transform reads every figure of the
    // whole row, but the bins at the bands' edges may move a shape there by more than it counts as kept to: a long very
    // dark cabinet that starts with a zero sample, from 38.5 kHz at 44.1 kHz, took a fold whose shape to 8 kHz these
    // bins read 7e-7 dB better than the band fold's, and its stored samples 1.9e-5 dB worse on bands that count the
    // bins their edges cross whole. Where the fold the searches find so reads the level or a shape worse than both the
    // band fold and the fold taken, they run again with each fold held to them, and that fold is taken where it keeps
    // every figure of the first on these bins and the finer ones (keepsEveryFigureOf()): from 38.508 kHz the held
    // search came 2.1e-5 samples later.
    const bool longerThanThese;
    const EdgeFigures wholeAsTaken;
    bool holdingTheWholeShapes = false;

    // What a fold must keep as stored: the fold taken's figures where it is searched for less above the Nyquist alone,
    // the band fold's once the search with multipliers runs from it; else nothing is so held.
    std::optional<AsStored> heldAsStored;

    // The most a sample of a fold may come to as stored, where the searches hold it to more than the peak of the fold
    // held so (searches()).
    double storedPeakMost = 0;

    const std::optional<AsStored> firstHeldAsStored;
    bool holdingTheFineStructure = false;

    // The most a fold found with the fine structure held may put above the Nyquist, on these bins, on the finer ones
    // and as stored: the band fold's by heldAboveShare, or the fold found with it free where that is more.
    struct AboveMost
    {
        double onThese, onFiner, asStored;
    } heldAbove {};

    // The fine structure of the fold taken on these bins and the finer ones.
    const std::pair<FineStructure, FineStructure> ofTaken;
    const FineStructure &takenFine, &takenFinerFine;

    int searchesRun = 0;
    bool tookOne = false;
};

/** Where the fold `taken` still misses a heard band, as a smooth cabinet from 24.35 kHz at 48 kHz that starts with a
    zero sample does by 4.3 dB, no correction aimed at the top bands' magnitude with the phase the fold has there keeps
    them within the margin with no more above the Nyquist than the band fold, which puts far less there than where the
    cabinet starts at once: the fold that a search over the corrected samples finds with every figure held as a
    penalty (penaltySearch()), taken where neither these bins nor a transform finerTimes finer find any figure of it
    worse than both the band fold's and the fold taken's: every heard band within the margin, or the line on the finer
    one; the level, both shapes, the delay, the peak and the energy above the Nyquist; and at most twice the band
    fold's energy above the highest heard band. The first sample is never moved. Only where it is longer than the
    correction, and where these bins judge the whole response, as for the pressed passes, or the finer transform does
    (finerHoldsTheWholeRow()). It runs too where the
    fold taken is within the margin but keeps the level, a shape or the timing worse than the band fold
    (pastTheBandFold()), as the ladder's may where the only weights that bring the top bands within it cost one of
    them: a steep cabinet from 27.3 kHz at 44.1 kHz that starts with a zero sample kept its shape 2.2e-3 dB worse, and
    a very dark one from 27.2 kHz at 48 kHz came 1.4e-3 samples later; where it finds no fold for these as light above
    the Nyquist as the fold taken, it searches again for one no heavier there than the band fold. Where the fold taken
    puts more above the Nyquist alone, it runs only where the band fold's first sample puts little of the band fold's
    energy there (heavierAboveOnTheSearchedSamples()): the brightest responses put up to a fifth more there than the
    band fold, as from 38.5 kHz at 44.1 kHz, where no correction of the usual span puts as little, and for the folds
    of cabinets, impulses and taps from 24.2-30.6 kHz that put up to a twentieth more, the search finds none that
    keeps every figure, at seconds each.
    Where the fold taken is within the margin and none of these holds, but it keeps the level or a shape worse than
    the band fold by as much as a figure counts as kept to, on these bins or the finer ones, and by half as much on
    the other (keptPastTheBandFold()), the search starts from the fold taken instead, and its fold is held to no more
    above the Nyquist than the fold taken: each step may leave a figure that much worse, as a long tilted cabinet cut
    to 1,000 samples from 34.3 kHz at 48 kHz kept its wide shape 1.2e-5 dB worse than the band fold, and smooth
    cabinets that start with a zero sample from 27.2-27.3 kHz at 44.1 kHz their shape 7.5e-6-1.0e-5 dB worse, which
    the finer bins read as 1.3e-5-1.9e-5. From the band fold the search finds no fold as light above the Nyquist as
    the fold taken; from the fold taken it finds one with every figure no worse than either, and the level, the shapes
    and the timing of these well better than the band fold's.
    Where neither holds, but the fold taken, stored, comes later than the band fold on the finer transform
    (storedLaterThanTheBandFold()), the search runs from the band fold as for a fold that misses, and its fold must
    also keep every figure as stored on bands that count the bins their edges cross whole.
    Where none of these holds, but the fold taken within the margin of a row these bins hold whole puts more above
    the Nyquist than the band fold, as the folds of impulses and a few taps from 24.2-39 kHz do by up to a twentieth,
    and no more than a hundredth more (nearLineShare), the search starts from the fold taken with each band free
    within the bounds, not held to its own level and delay in the start: held so, the delays of the bands below 8 kHz
    leave it nothing to trade. Free, it takes off 0.04-2.5 % there at 1-4 s a row, more than the sets could bear for
    the folds further over, which it would not bring to the band fold's. Its fold must put less there than the fold
    taken and keep every figure better as stored, by a margin that readings of the bands against another reference
    cannot cross (keptAsStored): a few taps from 24.35 kHz at 88.2 kHz and from 27.25 kHz at 96 kHz put less there
    than the band fold, where they put 0.27-0.45 % more. Where such a fold puts a tenth more there than the band fold
    or more (farOverShare), and its stored samples keep the level and shapes of the band fold as well on bands that
    count their edges' bins whole, it is searched from itself with each figure held by a multiplier as well
    (multiplierSearch()), on these bins and the finer ones at once, where the bands that count their edges' bins
    whole and by share are held too, to the same acceptance: an impulse from 38.6 kHz at 44.1 kHz, an eighth heavier
    there than the band fold, puts less there than the band fold. Where the fold taken misses a heard band by more
    than a decibel, or past the margin and peaks higher than the band fold, and the search with a penalty finds none
    from the band fold, the search with multipliers runs from
    the band fold, held so as stored to the band fold's figures: a bare impulse or a few taps that start with a zero
    sample, from 38.62-39.05 kHz at 48 kHz and from 38.62-38.69 kHz at 44.1 kHz, peak at the sample after the zero,
    which the correction moves; the ladder brings their top bands within the margin only on weights that raise that
    peak, the penalty leaves the peak, the level and the shapes a little over their bounds, and both kept the band
    fold, 1.2-2.0 dB off at 18.2 kHz, where the search with multipliers comes within the margin with every other
    figure better and 0.35-0.61 of its energy above the Nyquist. Where the fold taken still misses a heard band by more
    than a decibel after these, and the response itself, at the new rate with nothing folded, peaks higher than the band
    fold, both run once more from the band fold with every sample held to that peak instead: a few taps that start with
    a zero sample, from 30.7-31.1 kHz at 44.1 kHz, peak at the sample after the zero, which the band fold takes down,
    and every fold within the margin raised it past the band fold's. Where a row longer than these bins comes within the
    margin later than the band fold and none of these finds a fold, the search with a penalty runs once more from the
    band fold, each band free within the bounds and each timed band held on its side of its time there, its delay aimed
    inside the band fold's by as much as a figure is reported to, and where that finds none by half as much: long very
    dark cabinets that start with a zero sample, from 38.7 and 38.71 kHz at 44.1 kHz, come earlier than the band fold
    with less above the Nyquist. Where the fold these searches take does not keep the fine structure inside the
    bands of the band fold or of the fold taken (keepsTheFineStructure()), the first of them runs again with it held,
    and the fold it finds is taken in its place where it keeps every figure they hold but the energy above the
    Nyquist, which need only be no more than the band fold's, or than the first fold's where that is more: very dark
    cabinets that start with a zero sample, from 22.05 kHz at 44.1 and 48 kHz, read 0.74-0.79 dB off in a
    twenty-fourth-octave band with 0.84-0.86 of the band fold's energy there, and come within 0.15 dB with 0.94. */
Judged RowFold::searchedWithEveryFigureHeld (Judged taken)
{
    const auto gates = EveryFigureHeldRun::gatesFor (*this, taken);

    if (!gates)
        return taken;

    if (auto found = EveryFigureHeldRun (*this, taken, *gates).foldFound())
        return std::move (*found);

    return taken;
}

std::optional<RowFold::EveryFigureHeldRun::Gates> RowFold::EveryFigureHeldRun::gatesFor (const RowFold& fold,
                                                                                         const Judged& taken)
{
    const auto& byBand = fold.byBand;

    if ((fold.judged != fold.whole.length && !fold.finerHoldsTheWholeRow()) || fold.judge.cut
        || fold.judged - 1 <= fold.numCorrected || !(byBand.above > 0))
        return std::nullopt;

    const bool missesOrPeaksHigher =
        taken.miss.heardDb > searchedBeyondDb || (taken.miss.heardDb > fold.heardMarginDb && taken.peak > byBand.peak);
    const bool searched =
        missesOrPeaksHigher || fold.pastTheBandFold (taken) || fold.heavierAboveOnTheSearchedSamples (taken);

    // A fold within the margin that none of these finds, and that these bins read past the band fold by half as much
    // as a figure counts as kept to, is searched from itself here only where searchedFromItselfAsKeptPast() says; the
    // search from itself after this one (searchedWithWholeEdgesAsStored()) takes up the others, but for a fold
    // pressedAndHeavier().
    const auto by = pastTheBandFoldBy (taken.miss, byBand.miss);
    const bool mayBeKeptPast = !searched && taken.miss.heardDb <= fold.heardMarginDb
                               && std::ranges::any_of (by, [] (double past) { return past >= keptTolerance / 2; });

    if (mayBeKeptPast && !fold.searchedFromItselfAsKeptPast (taken, by))
        return std::nullopt;

    const bool laterAsStored = !searched && !mayBeKeptPast && fold.storedLaterThanTheBandFold (taken);

    const bool heavierAboveAlone = fold.judged == fold.whole.length && !searched && !mayBeKeptPast && !laterAsStored
                                   && taken.miss.heardDb <= fold.heardMarginDb
                                   && taken.above > byBand.above * (1 + heldToleranceShare);
    const bool nearTheBandFold = heavierAboveAlone && taken.above <= byBand.above * nearLineShare,
               farOverTheBandFold = heavierAboveAlone && taken.above > byBand.above * farOverShare;

    if (!searched && !mayBeKeptPast && !laterAsStored && !nearTheBandFold && !farOverTheBandFold)
        return std::nullopt;

    return Gates { .missesOrPeaksHigher = missesOrPeaksHigher,
                   .searched = searched,
                   .laterAsStored = laterAsStored,
                   .heavierAboveAlone = heavierAboveAlone,
                   .nearTheBandFold = nearTheBandFold,
                   .farOverTheBandFold = farOverTheBandFold };
}

SearchBounds RowFold::EveryFigureHeldRun::boundsFor (const RowFold& fold, const Judged& taken, const Gates& gates)
{
    const auto& byBand = fold.byBand;

    // A fold searched for less above the Nyquist alone is aimed inside the figures of the fold taken by as much as it
    // must keep them better (keptAsStored).
    const double insideDb = gates.heavierAboveAlone ? keptTolerance : 0,
                 insideDelay = gates.heavierAboveAlone ? reportedTolerance : 0;
    return SearchBounds { .levelDb = std::max (
                              std::min (std::abs (byBand.miss.levelDb), std::abs (taken.miss.levelDb)) - insideDb, 0.0),
                          .shapeDb = std::min (byBand.miss.shapeDb, taken.miss.shapeDb) - insideDb,
                          .wideShapeDb = std::min (byBand.miss.wideShapeDb, taken.miss.wideShapeDb) - insideDb,
                          .heardDb = fold.heardMarginDb - searchedInsideDb,
                          .delay = std::max (std::min (byBand.delay, taken.delay) - insideDelay, 0.0),
                          .peak = std::min (byBand.peak, taken.peak),
                          .beyond = heavierBeyondShare * byBand.beyond,
                          .eachBandAsTheStart = !gates.heavierAboveAlone };
}

RowFold::EveryFigureHeldRun::EveryFigureHeldRun (RowFold& fold, const Judged& taken, const Gates& gates)
    : fold (fold),
      taken (taken),
      gates (gates),
      bounds (boundsFor (fold, taken, gates)),
      on (fold.finerTransform()),
      finerBand (fold.bandOnFiner()),
      finerTaken (fold.onFiner (taken.y)),
      wholeTaken (gates.laterAsStored ? fold.wholeEdgesAsStored (taken.y) : EdgeFigures {}),
      longerThanThese (fold.judged != fold.whole.length),
      wholeAsTaken (longerThanThese ? fold.wholeEdgesAsStored (taken.y) : EdgeFigures {}),
      heldAsStored (gates.heavierAboveAlone ? std::optional { figuresAsStored (taken.y) } : std::nullopt),
      firstHeldAsStored (heldAsStored),
      ofTaken (fineOf (taken.y)),
      takenFine (ofTaken.first),
      takenFinerFine (ofTaken.second)
{}

std::optional<Judged> RowFold::EveryFigureHeldRun::foldFound()
{
    // The searches as they run with the fine structure free: where they find no fold, the step takes none; where
    // the fold they find keeps the fine structure of the band fold or of the fold taken, it is taken.
    const auto boundsAsFirst = bounds;
    searches();

    if (found && longerThanThese && !shapedAsStored (found->y))
        searchedAgainWithTheWholeShapesHeld (boundsAsFirst);

    if (!found || (gates.heavierAboveAlone && !(found->above < taken.above)))
        return std::nullopt;

    if (keptOnBoth (*found))
        return std::move (found);

    return searchedAgainWithTheFineHeld();
}

/** The searches, in turn, each where the one before finds no fold; with the fine structure held where
    holdingTheFineStructure says. */
void RowFold::EveryFigureHeldRun::searches()
{
    if (gates.searched || gates.laterAsStored)
        searchedFromTheBandFold();
    else
        searchedFromTheFoldTaken();
}

/** The searches for a fold that misses, keeps a figure worse than the band fold or puts more above the Nyquist on the
    samples they move, or comes later as stored: from the band fold first, then each of the others in turn where none
    before it has found a fold. */
void RowFold::EveryFigureHeldRun::searchedFromTheBandFold()
{
    search (fold.byBand, nullptr, Way::penalty);
    searchedFromALongRowsFoldTaken();
    searchedNoHeavierThanTheBandFold();
    searchedWithMultipliersWhereItMisses();
    searchedHeldToTheOwnPeak();
    searchedWithEachBandFreeWhereLater();
}

/** A row longer than these bins has its fold taken as the ladder found it, the passes between held to these bins
    alone: from that fold, held to no more above the Nyquist than it, the search may find one earlier than the band
    fold that keeps every other figure too, where from the band fold it finds none as light there. A whole long tilted
    cabinet from 30.7-30.9 kHz at 48 kHz that starts with a zero sample comes so with a fifth less above the Nyquist,
    where the search held to the band fold's energy there put up to a third more. */
void RowFold::EveryFigureHeldRun::searchedFromALongRowsFoldTaken()
{
    if (noneYet() && fold.judged != fold.whole.length)
        search (taken, &taken, Way::penalty);
}

/** Where the fold taken keeps the level, a shape or the timing worse than the band fold and no fold as light above
    the Nyquist as it keeps every other figure, one that puts no more there than the band fold does: a long tilted
    cabinet from 27.2 kHz at 48 kHz that starts with a zero sample, cut to 300 samples, came 5.6e-3 samples later than
    the band fold with two fifths of its energy above the Nyquist, and comes earlier with seven tenths of it. */
void RowFold::EveryFigureHeldRun::searchedNoHeavierThanTheBandFold()
{
    const auto& byBand = fold.byBand;

    if (noneYet() && fold.pastTheBandFold (taken))
        search (byBand, &byBand, Way::penalty);
}

/** Where the fold taken still misses a heard band by more than a decibel, or past the margin and peaks higher than
    the band fold, the search with multipliers from the band fold, which comes to the bounds where the penalty stops
    short of them: a bare impulse that starts with a zero sample, from 38.7 kHz at 48 kHz, peaks at the sample after
    the zero, and every fold the penalty came to peaked up to 0.5 % higher than the band fold, some with the level
    1.3e-4 dB worse as well. */
void RowFold::EveryFigureHeldRun::searchedWithMultipliersWhereItMisses()
{
    if (noneYet() && gates.missesOrPeaksHigher)
    {
        heldAsStored = figuresAsStored (fold.band);
        search (fold.byBand, nullptr, Way::multipliers);
    }
}

/** Where the fold taken misses a heard band by more than a decibel and none of the searches before finds a fold, as
    where the response peaks at a sample the correction moves, the search with a penalty from the band fold runs once
    more, and then the one with multipliers, with every sample held to the response's own peak instead, the largest of
    its samples at the new rate with nothing folded: the band fold takes that peak down, and no fold within the margin
    keeps it as low. A few taps that start with a zero sample, from 30.7-31.1 kHz at 44.1 kHz, peak at the sample after
    the zero, 0.87 in the band fold and 0.96 unfolded, against 1 in the file; every fold these searches came to within
    the margin peaked 0.3-1.5 % over the band fold, and the band fold, 2.5-2.7 dB off at 14.5 kHz, stayed. Held so, the
    search with a penalty finds one within 0.82-0.94 dB, earlier, with the level and the shapes better and less above
    the Nyquist, peaking at 0.88. The first sample, which no search moves, keeps its peak; every fold so found holds the
    response's peak once the fine structure is held too. */
void RowFold::EveryFigureHeldRun::searchedHeldToTheOwnPeak()
{
    const auto& byBand = fold.byBand;

    if (noneYet() && taken.miss.heardDb > searchedBeyondDb && ownPeak (fold.row) > bounds.peak)
    {
        bounds.peak = storedPeakMost = ownPeak (fold.row);
        search (byBand, nullptr, Way::penalty);

        if (noneYet())
            search (byBand, nullptr, Way::multipliers);
    }
}

/** A row longer than these bins that the ladder brings within the margin, but later than the band fold, has no pass
    between them that holds its timing (timedOverTwiceTheSpan() and the pressed passes hold their figures on these bins
    alone), and the searches before this one hold each band to 16 kHz no further from the response than where they
    start: the band fold's bands, which leave the top bands no way within the margin as light above the Nyquist, or the
    late fold's, whose low bands are turned as its are. A long very dark cabinet that starts with a zero sample, from
    38.7 kHz at 44.1 kHz, came 1.9e-3 samples later than the band fold with 8 % more above the Nyquist, and every fold
    these searches came to within the margin put 3 % more there or more. With each band free within the bounds, so that
    the low bands move within the level and the shapes, each timed band on its side of its time in the band fold and
    aimed inside its delay by as much as a figure is reported to, as readings against another reference may lie apart,
    the search from the band fold finds one 1.6e-4 samples earlier than it, its heard bands within 0.942 dB, with 0.97
    of its energy above the Nyquist. Aimed so far inside, with each timed band held no later than in the band fold, the
    delay may hold the search short of the band fold's energy there: from 38.71 kHz every fold it came to within the
    margin put 3-12 % more above the Nyquist than the band fold, those of its first round at the aim itself, 5.4e-4
    samples. Where it finds none, it runs once more with the delay aimed half as far inside, still past the 4e-5 samples
    that readings against another reference lie apart: that cabinet comes 1.0e-4 samples earlier than the band fold,
    its heard bands within 0.940 dB, with 0.93 of its energy above the Nyquist. */
void RowFold::EveryFigureHeldRun::searchedWithEachBandFreeWhereLater()
{
    const auto& byBand = fold.byBand;

    if (noneYet() && fold.judged != fold.whole.length && taken.miss.heardDb <= fold.heardMarginDb
        && taken.delay > byBand.delay + keptTolerance)
    {
        search (byBand, nullptr, Way::eachBandFree, reportedTolerance);

        if (!found)
            search (byBand, nullptr, Way::eachBandFree, reportedTolerance / 2);
    }
}

/** The searches for a fold within the margin that keeps a figure past the band fold on these bins or comes near the
    band fold's energy above the Nyquist, or a tenth over it or more: from the fold taken itself. */
void RowFold::EveryFigureHeldRun::searchedFromTheFoldTaken()
{
    if (!gates.heavierAboveAlone || gates.nearTheBandFold)
        search (taken, &taken, Way::penalty);

    // Where the penalty finds none and the fold is a tenth over the band fold or more, the search with
    // multipliers comes to the bounds themselves, on these bins and the finer ones at once.
    if (gates.farOverTheBandFold && noneYet() && !wholeEdgesPastTheBandFold (taken))
        search (taken, &taken, Way::multipliers);
}

/** The search starts from `start`; its fold's energy above the Nyquist is held to that of `held` alone, or of both
    folds where there is none. Its fold keeps the fine structure of `start`, or of the fold taken where that is
    worse, on these bins and the finer ones. */
void RowFold::EveryFigureHeldRun::search (const Judged& start, const Judged* held, Way way, double aim)
{
    ++searchesRun;
    const auto [ofStart, ofStartFiner] = fineOf (start.y);
    const auto startsFine = eitherOf (ofStart, takenFine), startsFinerFine = eitherOf (ofStartFiner, takenFinerFine);
    const bool fromTaken = held == &taken;
    const auto& byBand = fold.byBand;
    const Against against { .one = peakingTo (fromTaken ? taken : byBand),
                            .other = peakingTo (fromTaken ? byBand : taken),
                            .finerOne = peakingTo (fromTaken ? finerTaken : finerBand),
                            .finerOther = peakingTo (fromTaken ? finerBand : finerTaken),
                            .aboveOfOneAlone = held != nullptr,
                            .startsFine = startsFine,
                            .startsFinerFine = startsFinerFine };
    tookOne = false;
    const std::function<bool (const std::vector<double>&)> take = [&] (const std::vector<double>& y)
    { return takes (against, y); };
    const auto inside = holdingTheFineStructure ? heldInside (start.y) : HeldInside {};
    const auto before = found;
    searchFrom (way, aim, start.y, bounds, take, inside);

    // Of the searches here only the plain one with a penalty holds a band on its side of its time
    // (heldOnItsSideWhereTurnedOver()).
    if (way == Way::penalty)
        heldOnItsSideWhereTurnedOver (start, before, take, inside);
}

void RowFold::EveryFigureHeldRun::searchFrom (Way way, double aim, const std::vector<double>& from,
                                              const SearchBounds& b,
                                              const std::function<bool (const std::vector<double>&)>& take,
                                              const HeldInside& inside)
{
    switch (way)
    {
        case Way::penalty: penaltySearch (fold.judge, fold.fft, from, fold.numCorrected, b, take, inside); return;
        case Way::multipliers: withMultipliers (from, b, take); return;
        case Way::eachBandFree: withEachBandFree (aim, from, b, take, inside); return;
    }
}

/** Held by its magnitude alone, the start's worst band, early, may be turned over to the other side of its time by
    about as much and come later than the start's latest band: against the response resampled on its own, which may
    read every band some way apart from these, such a fold reads later than its start. There the search runs once more
    with the bands near the bound held on their side of their time, and its fold is taken where it finds one, to be
    judged by the steps after this one against the fold turned over (heldOnItsSideOrTurnedOver()). A long very dark
    cabinet that starts with a zero sample, from 27.245 kHz at 44.1 kHz: the band fold's band at 6.45 kHz, 1.50e-3
    samples early, came 1.49e-3 late, and 5.9e-4 samples later than the band fold against that reference, 2.9e-4
    samples apart from these in every band. */
void RowFold::EveryFigureHeldRun::heldOnItsSideWhereTurnedOver (
    const Judged& start, const std::optional<Judged>& before,
    const std::function<bool (const std::vector<double>&)>& take, const HeldInside& inside)
{
    if (!tookOne || !bounds.eachBandAsTheStart || !turnedOverPastItsLatest (start.y, found->y))
        return;

    auto onItsSide = bounds;
    onItsSide.eachLateBandOnItsSide = true;
    auto turnedOver = std::exchange (found, before);
    tookOne = false;
    penaltySearch (fold.judge, fold.fft, start.y, fold.numCorrected, onItsSide, take, inside);

    if (!tookOne)
        found = std::move (turnedOver);
    else
        fold.turnedOverReplaced.push_back ({ found->y, std::move (*turnedOver) });
}

/** Whether the search takes the fold `y`, lighter above the Nyquist than the fold found so far: no figure of it may
    be worse than either fold's, on these bins or the finer ones; its energy above the Nyquist may be held to the first
    fold's alone. With the fine structure held, that energy need be no more than heldAbove says. */
bool RowFold::EveryFigureHeldRun::takes (const Against& against, const std::vector<double>& y)
{
    auto candidate = fold.judge (y, Bins (fold.fft, y.data(), fold.judged));
    const auto most = [&] (double bound) { return holdingTheFineStructure ? std::optional { bound } : std::nullopt; };

    if (!noWorseThanEither (candidate, against.one, against.other, fold.heardMarginDb, against.aboveOfOneAlone,
                            most (heldAbove.onThese))
        || !(candidate.beyond <= bounds.beyond) || (found && !(candidate.above < found->above))
        || !noWorseThanEither (fold.onFiner (y), against.finerOne, against.finerOther, finerLineDb,
                               against.aboveOfOneAlone, most (heldAbove.onFiner))
        || !keptWhole (y) || !keptAsStored (y) || !keptWholeShapes (y))
        return found.has_value();

    if (holdingTheFineStructure)
        if (const auto [ofFine, ofFinerFine] = fineOf (y);
            !keepsTheFineStructure (ofFine, against.startsFine)
            || !keepsTheFineStructure (ofFinerFine, against.startsFinerFine))
            return found.has_value();

    found = std::move (candidate);
    tookOne = true;
    return true;
}

/** The figures of the fold `of`, its peak no lower than the bound the search holds every sample to. */
Judged RowFold::EveryFigureHeldRun::peakingTo (const Judged& of) const
{
    return Judged { .y = {},
                    .miss = of.miss,
                    .delay = of.delay,
                    .above = of.above,
                    .beyond = of.beyond,
                    .peak = std::max (of.peak, bounds.peak) };
}

/** Whether no search has found a fold yet. With the fine structure held, only the first search that runs: on every
    cabinet and rate pair tried, where it finds no fold none of those after it finds one either, and they cost up to
    6 s a row. */
bool RowFold::EveryFigureHeldRun::noneYet() const
{
    return !found && !(holdingTheFineStructure && searchesRun > 0);
}

/** The search with multipliers from a start, its fold held as stored to heldAsStored: its bounds lie inside by as
    much as the readings of the stored fold, edges whole and by share, move from these bins' once a fold is pressed to
    them, 2e-5 dB in a shape and 5e-5 dB in a heard band for an impulse from 38.5 kHz at 44.1 kHz. */
void RowFold::EveryFigureHeldRun::withMultipliers (const std::vector<double>& from, const SearchBounds& b,
                                                   const std::function<bool (const std::vector<double>&)>& take)
{
    constexpr double pressedDb = 4 * keptTolerance, pressedHeardDb = 10 * keptTolerance;
    auto pressed = b;
    pressed.heardDb = fold.heardMarginDb - pressedHeardDb;
    pressed.levelDb = std::max (b.levelDb - pressedDb, 0.0);
    pressed.shapeDb = b.shapeDb - pressedDb;
    pressed.wideShapeDb = b.wideShapeDb - pressedDb;
    pressed.delay = std::max (b.delay - reportedTolerance, 0.0);

    // Each timed band is held on its side of its time in the start, so that none comes later than the
    // start's latest band on readings against another reference either: pressed to one bound, many bands
    // came later there.
    pressed.eachTimedBandAsTheStart = true;

    // On the finer bins the bands that count their edges' bins whole and by share are held too, each to
    // what the fold held as stored keeps on them less what keptAsStored asks of a fold and the same
    // pressing: rounded to be stored, the samples move those readings by some 1e-7-1e-6 dB, well inside it.
    const auto heldOnEdges = [&] (EdgeBins edges, const EdgeFigures& as)
    {
        constexpr double free = std::numeric_limits<double>::infinity();
        auto [heard, timed] = edgeBands (on.judge, edges);
        const SearchBounds to { .levelDb = std::max (std::abs (as.miss.levelDb) - keptTolerance - pressedDb, 0.0),
                                .shapeDb = as.miss.shapeDb - keptTolerance - pressedDb,
                                .wideShapeDb = as.miss.wideShapeDb - keptTolerance - pressedDb,
                                .heardDb = pressed.heardDb,
                                .delay = std::max (as.delay - 3 * reportedTolerance, 0.0),
                                .peak = free,
                                .beyond = free,
                                .eachBandAsTheStart = false,
                                .eachTimedBandAsTheStart = true };
        return CountedBands { std::move (heard), std::move (timed), to };
    };
    multiplierSearch (
        fold.judge, fold.fft, on.judge, on.fft, from, fold.numCorrected, pressed,
        { heldOnEdges (EdgeBins::whole, heldAsStored->whole), heldOnEdges (EdgeBins::byShare, heldAsStored->byShare) },
        take);
}

/** The search with a penalty from a start, each band free within the bounds but each timed band held on its side of
    its time there, its delay aimed inside by `aim`. */
void RowFold::EveryFigureHeldRun::withEachBandFree (double aim, const std::vector<double>& from, const SearchBounds& b,
                                                    const std::function<bool (const std::vector<double>&)>& take,
                                                    const HeldInside& inside)
{
    auto free = b;
    free.eachBandAsTheStart = false;
    free.eachTimedBandAsTheStart = true;
    free.delay = std::max (b.delay - aim, 0.0);
    penaltySearch (fold.judge, fold.fft, from, fold.numCorrected, free, take, inside);
}

/** The searches run again from the bounds and the stored figures they held as they started, with each fold held to
    the shapes the band fold and the fold taken keep on whole edges as stored; their fold is taken where it keeps every
    figure of the first they found and its fine structure, else the first stays. */
void RowFold::EveryFigureHeldRun::searchedAgainWithTheWholeShapesHeld (const SearchBounds& boundsAsFirst)
{
    // The searches change the bounds and the stored figures they hold as they run; where the fold held so is not
    // taken, they are left as the first run left them.
    const auto firstFound = std::move (*found);
    const auto bound = bounds;
    const auto peakMost = storedPeakMost;
    const auto asStored = heldAsStored;
    found.reset();
    bounds = boundsAsFirst;
    storedPeakMost = 0;
    heldAsStored = firstHeldAsStored;
    holdingTheWholeShapes = true;
    searches();

    // Each sample is held to the peak the searches hold it to, not to the first fold's.
    const auto peakingToTheBound = [&] (Judged of)
    {
        of.peak = std::max (of.peak, boundsAsFirst.peak);
        return of;
    };

    // The fine structure is held to the first fold's, on these bins and the finer ones, or within a hair of it
    // (movedByAHair()): the search held so need not keep it, and the steps after it hold it only against the fold
    // they start from. A long very dark cabinet that starts with a zero sample, from 22.1 kHz at 48 kHz, whose
    // first fold held its late bands on their side of their time, was searched again to a fold with the phase of
    // the bins with content turned 0.072 samples where the first fold turned it 0.038.
    const auto keepsTheFineOfTheFirst = [&] (const std::vector<double>& y)
    {
        const auto [of, ofFiner] = fineOf (y);
        const auto [first, firstFiner] = fineOf (firstFound.y);
        return (keepsTheFineStructure (of, first) || movedByAHair (of, first))
               && (keepsTheFineStructure (ofFiner, firstFiner) || movedByAHair (ofFiner, firstFiner));
    };

    if (!found || !keepsEveryFigureOf (*found, peakingToTheBound (firstFound), fold.heardMarginDb)
        || !keepsEveryFigureOf (fold.onFiner (found->y), peakingToTheBound (fold.onFiner (firstFound.y)),
                                fold.heardMarginDb)
        || !keepsTheFineOfTheFirst (found->y))
    {
        found = firstFound;
        bounds = bound;
        storedPeakMost = peakMost;
        heldAsStored = asStored;
        holdingTheWholeShapes = false;
    }
}

/** The searches run once more with the fine structure held, and the fold they find is taken where it keeps every
    other figure as they hold it, with no more above the Nyquist than the band fold, or the first fold where that puts
    more; where they find none, the first fold. */
Judged RowFold::EveryFigureHeldRun::searchedAgainWithTheFineHeld()
{
    auto asFree = std::move (*found);
    heldAbove = { std::max (heldAboveShare * fold.byBand.above, asFree.above),
                  std::max (heldAboveShare * finerBand.above, fold.onFiner (asFree.y).above),
                  std::max (heldAboveShare * figuresAsStored (fold.band).judged.above,
                            figuresAsStored (asFree.y).judged.above) };
    found.reset();
    heldAsStored = firstHeldAsStored;
    holdingTheFineStructure = true;
    searchesRun = 0;
    searches();

    return found ? std::move (*found) : std::move (asFree);
}

/** Whether the fold `y` keeps every figure as stored on bands that count the bins their edges cross whole as well as
    the band fold and the fold taken, where it is searched for its timing alone. */
bool RowFold::EveryFigureHeldRun::keptWhole (const std::vector<double>& y) const
{
    if (!gates.laterAsStored)
        return true;

    const auto of = fold.wholeEdgesAsStored (y);
    return keepsEdgesAsWell (of, fold.wholeBandAsStored()) && keepsEdgesAsWell (of, wholeTaken);
}

/** Whether the fold `y` keeps the level and the shapes, on bands that count the bins their edges cross whole as
    stored, as well as the band fold or the fold taken. */
bool RowFold::EveryFigureHeldRun::shapedAsStored (const std::vector<double>& y) const
{
    return shapedAsWellAsEither (fold.wholeEdgesAsStored (y), fold.wholeBandAsStored(), wholeAsTaken);
}

/** Whether the fold `y` is shaped as stored as well as either, where the searches run again holding it so. */
bool RowFold::EveryFigureHeldRun::keptWholeShapes (const std::vector<double>& y) const
{
    return !holdingTheWholeShapes || shapedAsStored (y);
}

/** The figures of the fold `y` stored at the new rate's level, on the finer bins as the judge's bands count them and
    on bands that count the bins their edges cross whole and by share. */
RowFold::EveryFigureHeldRun::AsStored RowFold::EveryFigureHeldRun::figuresAsStored (const std::vector<double>& y) const
{
    auto s = stored (y, fold.storedRatio());
    const Bins ofStored (on.fft, s.data(), on.judge.judged);
    AsStored of { .judged = {},
                  .whole = withEdges (on.judge, ofStored, EdgeBins::whole),
                  .byShare = withEdges (on.judge, ofStored, EdgeBins::byShare) };
    of.judged = on.judge (std::move (s), ofStored);
    return of;
}

/** Whether the fold `y` keeps as stored what heldAsStored holds. Bands measured against a reference resampled on its
    own may read each band's delay some 4e-5 samples and its level some 3e-6 dB apart from these, so on bands that
    count their edges whole or by share a fold must keep the level, both shapes and every heard band better than the
    fold taken by as much as a figure counts as kept to, and come earlier by as much as the figures are reported to,
    twice as much where its latest band is another than the fold taken's: no such reading can then find it worse. An
    impulse from 38.65 kHz at 96 kHz whose fold's latest band was another, 1.0e-4 samples earlier on these bands, came
    1.4e-5 samples later on the others. A heard band is held within the margin, or below the fold taken's where that
    reads it past the margin. */
bool RowFold::EveryFigureHeldRun::keptAsStored (const std::vector<double>& y) const
{
    if (!heldAsStored)
        return true;

    const auto of = figuresAsStored (y);
    const auto& [judgedOf, wholeOf, shareOf] = of;
    const auto& [judgedAs, wholeAs, shareAs] = *heldAsStored;
    const double marginDb = fold.heardMarginDb;
    return keepsEdgesAndHeardAsWell ({ judgedOf.miss, judgedOf.delay }, { judgedAs.miss, judgedAs.delay }, marginDb)
           && keepsEdgesAndHeardAsWell (wholeOf, wholeAs, marginDb, keptTolerance, reportedTolerance)
           && keepsEdgesAndHeardAsWell (shareOf, shareAs, marginDb, keptTolerance, reportedTolerance)
           && (holdingTheFineStructure ? judgedOf.above <= heldAbove.asStored : judgedOf.above < judgedAs.above)
           && judgedOf.beyond <= judgedAs.beyond && judgedOf.peak <= std::max (judgedAs.peak, storedPeakMost);
}

/** A fold whose stored samples keep the level or a shape worse than the band fold's, on bands that count their
    edges' bins whole, by half as much as a figure counts as kept to or more is not searched with multipliers: where
    it is as much as that, the search from itself after this one (searchedWithWholeEdgesAsStored()) holds it to
    those readings. */
bool RowFold::EveryFigureHeldRun::wholeEdgesPastTheBandFold (const Judged& of) const
{
    const auto by = pastTheBandFoldBy (fold.wholeEdgesAsStored (of.y).miss, fold.wholeBandAsStored().miss);
    return std::ranges::any_of (by, [] (double past) { return past >= keptTolerance / 2; });
}

/** The fine structure of a start on these bins and the finer ones. */
std::pair<FineStructure, FineStructure> RowFold::EveryFigureHeldRun::fineOf (const std::vector<double>& y) const
{
    return std::pair { fineStructure (fold.judge, Bins (fold.fft, y.data(), fold.judged)),
                       fineStructure (on.judge, Bins (on.fft, y.data(), on.judge.judged)) };
}

/** What the search with a penalty holds of the fine structure of a start (fineHeldInside()). */
HeldInside RowFold::EveryFigureHeldRun::heldInside (const std::vector<double>& y) const
{
    return fold.fineHeldInside (y, takenFine, takenFinerFine);
}

/** Whether the worst timed band of `start`, on these bins, is early and comes late in `y` as its latest band, later
    than the latest band of `start`. */
bool RowFold::EveryFigureHeldRun::turnedOverPastItsLatest (const std::vector<double>& start,
                                                           const std::vector<double>& y) const
{
    const auto& judge = fold.judge;
    const auto ofStart = signedBandDelays (Bins (fold.fft, start.data(), fold.judged), judge.reference, judge.bands),
               ofY = signedBandDelays (Bins (fold.fft, y.data(), fold.judged), judge.reference, judge.bands);

    if (ofStart.empty() || ofStart.size() != ofY.size())
        return false;

    const auto worst = static_cast<std::size_t> (
        std::ranges::max_element (ofStart, {}, [] (double d) { return std::abs (d); }) - ofStart.begin());
    return ofStart[worst] < 0 && ofY[worst] > std::max (std::ranges::max (ofStart), 0.0)
           && ofY[worst] == std::ranges::max (ofY);
}

/** Whether the fold `of` keeps the fine structure inside the bands of the band fold or of the fold taken, on these
    bins and the finer ones. */
bool RowFold::EveryFigureHeldRun::keptOnBoth (const Judged& of) const
{
    const auto [ofFine, ofFinerFine] = fineOf (of.y);
    const auto [ofBand, ofBandFiner] = fineOf (fold.band);
    return keepsTheFineStructure (ofFine, eitherOf (ofBand, takenFine))
           && keepsTheFineStructure (ofFinerFine, eitherOf (ofBandFiner, takenFinerFine));
}

/** Whether a row longer than these bins, whose bands are all measured on its transform, fits whole on one finerTimes
    finer, where the search with every figure held judges every candidate too: the passes between the ladder and that
    search hold their figures on these bins alone and run only where these hold the whole row, so the ladder's fold of
    a whole long tilted cabinet from 30.7 kHz that starts with a zero sample, 21,849 samples at 44.1 kHz and 23,782 at
    48 kHz, which these bins find within the margin 4.3e-3 and 6.5e-3 samples later than the band fold, with the level
    1.5e-5 and 2.1e-5 dB worse and the shape 2.2e-5 and 5.3e-5 dB, was taken as it came, where the search finds a fold
    earlier than the band fold that keeps every figure it holds no worse than both folds on both transforms. */
bool RowFold::finerHoldsTheWholeRow() const noexcept
{
    return measure == CutMeasure::overTheWholeRow && row.length == whole.length
           && row.numAhead + row.length <= finerTimes * size;
}

/** The fine structure of the fold `y` (fineStructure()) on the finer transform. */
FineStructure RowFold::fineOnFiner (const std::vector<double>& y) const
{
    auto& on = finerTransform();
    return fineStructure (on.judge, Bins (on.fft, y.data(), on.judge.judged));
}

double RowFold::storedPhaseOnFiner (const std::vector<double>& y) const
{
    return fineOnFiner (stored (y, storedRatio())).delay;
}

double RowFold::phaseAtTheirPlaces (const std::vector<double>& y) const
{
    const auto fine = fineAtTheirPlaces (y);
    return fine ? fine->delay : std::numeric_limits<double>::infinity();
}

/** One search from the fold `taken` for a fold that keeps every figure as stored on bands that count the bins their
    edges cross whole: what the gates read of the fold taken, what each fold found is held to, and the ways from the
    fold taken towards the first fold found that moves the fine structure. */
class RowFold::WholeEdgesAsStoredRun
{
public:
    /** What the gates read of the fold taken, where the search runs from it. */
    struct Gates
    {
        bool pastOnTheseBins;
        EdgeFigures wholeTaken;
        bool farPast;
    };

    /** The gates that say whether the search runs from the fold `taken`, or none where it does not. */
    static std::optional<Gates> gatesFor (const RowFold& fold, const Judged& taken);

    WholeEdgesAsStoredRun (RowFold& fold, const Judged& taken, Gates gates);

    /** The fold the search and the ways after it find in place of the fold taken, or none. */
    std::optional<Judged> foldFound();

private:
    /** The bounds the search here is held to: level, shapes, delay and peak no worse than the better of the band
        fold's and the fold taken's, and every heard band inside the margin or no worse than the fold taken's. */
    static SearchBounds boundsFor (const RowFold& fold, const Judged& taken);

    bool takes (const std::vector<double>& y);
    bool keeps (const std::vector<double>& y, const Judged& candidate);
    bool clearOf (const EdgeFigures& of, const EdgeFigures& as) const;
    bool keptByShare (const std::vector<double>& y);
    bool keepsTheFineOfTheFoldTaken (const std::vector<double>& y);
    std::pair<FineStructure, FineStructure> fineOf (const std::vector<double>& y) const;
    std::optional<Judged> partWayTowardsTheMoved();
    std::optional<Judged> partWayByAHair();

    RowFold& fold;
    const Judged& taken;
    const bool longerThanThese, pastOnTheseBins;
    const EdgeFigures& wholeBand;
    const EdgeFigures wholeTaken;
    const bool farPast;
    std::optional<EdgeFigures> takenByShare;
    const Judged& finerBand;
    const Judged finerTaken;
    std::optional<std::pair<FineStructure, FineStructure>> fineOfTaken;
    const SearchBounds bounds;
    std::optional<Judged> found;
    std::optional<std::vector<double>> movedTheFine;
};

/** Where the fold `taken` is within the margin and these bins read its level and shapes within half of what a figure
    counts as kept to of the band fold's, or the search with every figure held does not run from it for their reading
    it further past (searchedFromItselfAsKeptPast()), its stored samples, on bands of the finer transform that count the
    bins their edges cross whole in both bands they touch, may still keep the level or a shape worse than the band fold
    so stored by as much as that, or more: a long tilted cabinet cut to 300 samples from 34.4 kHz at 48 kHz kept its
    shape to 16 kHz 1.4e-5 dB worse, and smooth cabinets cut to 1,000 samples from 38.5 and 38.6 kHz at 48 kHz their
    shape to 8 kHz 1.1e-5 to 1.3e-5 dB worse, where these bins read them within 2.5e-6 dB of it. There, where it is less
    than twice as much, as the steps before may leave it, the search with every figure held starts from the fold taken,
    its heard bands aimed at the fold taken's worst where that lies nearer the line than the search's usual aim: pressed
    there, the fold taken puts less above the Nyquist than any fold the usual aim finds. So too where it is two or three
    times as much: very dark cabinets from 30.5-37.4 kHz and steep ones at 88.2 kHz kept their shape to 8 kHz 2.0e-5 to
    3.0e-5 dB worse, and a few taps at 44.1-192 kHz a shape as much; and where it is more: a few taps from 38.1 kHz at
    88.2 kHz kept the wide shape 3.2e-5 dB worse, steep and very dark cabinets from 36.1-36.5 kHz at 88.2 kHz and a
    smooth one from 31.6 kHz at 96 kHz their shape to 8 kHz 3.1e-5-3.2e-5 dB. So far past, a fold is not one that a bin
    at a band's edge alone moves: the folds the search finds for these keep the level, both shapes and the delay better
    on bands that count their edges' bins by share too. What the search's fold must keep is read alike however far the
    fold taken lies past the band fold, so none is left as it came for lying further past it; a very dark cabinet from
    29.9 kHz at 48 kHz, its wide shape 2.9e-4 dB worse so stored and better on these bins, keeps its fold, the search
    finding none. The search's fold is taken where, on these bins and on the finer ones, it keeps every figure no
    worse than both the band fold and the fold taken, with no more above the Nyquist or above the highest heard band
    than the fold taken; and where, stored, on bands that count their edges' bins whole, it keeps the level, both shapes
    and the delay no worse than both, and every heard band within the margin or no further out than the fold taken's.
    Where the fold taken is past the band fold by twice what a figure counts as kept to, the search's fold moves further
    from it, and readings that differ only in how they count a band's edges or in the reference they hold part further:
    there, every heard band must be within the margin, or no further out than the fold taken's, on bands that count
    their edges' bins by share too, and where the latest band to 8 kHz is another, or lies on the other side of its
    time, than either fold's, the delay must clear theirs by twice as much as a figure is reported to. A few taps from
    38 kHz at 96 kHz took a fold 2.2e-5 samples earlier on these bands whose latest band turned to the other side, and
    that came 4.2e-5 samples later against the response resampled on its own; a steep cabinet from 38.9 kHz at 88.2 kHz
    one whose worst heard band read 0.9498 dB on these bands and 0.9507 dB by share.
    A fold that these bins read past the band fold by half what a figure counts as kept to, or more, where the search
    before does not run from it, as the finer bins read it past by less than a whole one, was searched by neither: a
    few taps from 37.05 kHz at 96 kHz, these bins 5.1e-6 dB past, kept the shape 2.3e-5 dB worse than the fold before
    the top bands were corrected, and dark, steep and long tilted cabinets from 29.5-33.1 kHz at 44.1-88.2 kHz
    1.6e-5-3.0e-5 dB; found here, each keeps the level, both shapes and the delay better than that fold. One pressed
    near the line and already heavier above the Nyquist is left as it came, here too (pressedAndHeavier()). The search
    moves such a fold further from these bins' reading, and each band to 8 kHz, not the latest alone, must keep its
    time on bands that count their edges' bins whole (keepsEachBandsTime()): readings against another reference may
    find another band the latest. An impulse from 27.4 kHz at 192 kHz took a fold whose 80 Hz band came 1.5e-5
    samples later on these bands, to 1.6e-4 under the fold taken's latest, the 160 Hz band, where against the
    response resampled on its own it lies 4.5e-6 under the latest, and that fold came 2.5e-6 samples later there; it
    keeps its fold, the search finding none that holds each band. Such a fold must keep the level, both shapes and the
    delay no worse than the fold taken on bands that count their edges' bins by share too: a dark cabinet cut to 300
    samples from 29.53 kHz at 44.1 kHz, at a thousand times its level, took one whose level read 2.0e-7 dB further
    out by share against the response resampled on its own (1.41e-5 dB, where the fold taken's read 1.39e-5).
    A row longer than these bins, whose start alone they read, is searched so too where the finer transform holds the
    whole of it (finerHoldsTheWholeRow()): long tilted cabinets that start with a zero sample, from 24.25 kHz at 44.1
    kHz and 30.51 kHz at 48 kHz, kept the wide shape within 1e-6 dB of the band fold on these bins and 2.8e-5 and
    1.4e-5 dB worse so stored, and long very dark ones from 38.45 and 38.5 kHz at 192 kHz the shape to 8 kHz 5.3e-5
    and 8.4e-5 dB worse, their latest band 2.3e-5 samples later. There the search's fold must also keep the fine
    structure no further from the response than the fold taken, on these bins and on the finer ones: the search holds
    it nowhere, and of a long tilted cabinet from 27.5 kHz at 48 kHz it came 0.27 dB further off in a twenty-fourth of
    an octave. Where every fold it finds does, the first of a few folds on the way from the fold taken to the first of
    them that keeps every figure and the fine structure so is taken: long very dark cabinets that start with a zero
    sample, from 30.6 kHz at 96 kHz and 38.5 kHz at 48 kHz, a quarter of the way there. Where none of those does, the
    first of them or of shorter ways, down to a 256th, that keeps every figure and moves the fine structure by no
    more than a hair (movedByAHair()): long tilted cabinets from 27.5 and 24.57 kHz at 48 kHz kept the wide shape
    8.5e-6 and 2.4e-5 dB worse than the fold before the top bands were corrected, every fold of a 32nd of the way or
    more moving the fine structure 2e-3 dB or more. Of such a row it runs too where the finer transform's own bins
    read the fold taken past the band fold by what a figure counts as kept to, where the stored bands read it past by
    less: a long tilted cabinet from 31 kHz at 48 kHz, and a long very dark one from 34.3 kHz at 44.1 kHz that starts
    with a zero sample, kept the wide shape 9.1e-6 and 9.6e-6 dB worse so stored and 1.03e-5 and 1.14e-5 dB on the
    finer bins. Where no fold on the way keeps every figure and the fine structure, the search runs once more with the
    fine structure held, as the search with every figure held holds it. */
Judged RowFold::searchedWithWholeEdgesAsStored (Judged taken)
{
    auto gates = WholeEdgesAsStoredRun::gatesFor (*this, taken);

    if (!gates)
        return taken;

    if (auto found = WholeEdgesAsStoredRun (*this, taken, std::move (*gates)).foldFound())
        return std::move (*found);

    return taken;
}

std::optional<RowFold::WholeEdgesAsStoredRun::Gates> RowFold::WholeEdgesAsStoredRun::gatesFor (const RowFold& fold,
                                                                                               const Judged& taken)
{
    const bool longerThanThese = fold.judged != fold.whole.length;
    const auto& byBand = fold.byBand;

    if ((longerThanThese && !fold.finerHoldsTheWholeRow()) || fold.judge.cut || fold.judged - 1 <= fold.numCorrected
        || !(byBand.above > 0) || taken.miss.heardDb > fold.heardMarginDb)
        return std::nullopt;

    const auto by = pastTheBandFoldBy (taken.miss, byBand.miss);
    const bool pastOnTheseBins = std::ranges::any_of (by, [] (double past) { return past >= keptTolerance / 2; });

    if (pastOnTheseBins
        && (fold.pastTheBandFold (taken) || fold.heavierAboveOnTheSearchedSamples (taken)
            || fold.pressedAndHeavier (taken) || fold.searchedFromItselfAsKeptPast (taken, by)))
        return std::nullopt;

    const auto& wholeBand = fold.wholeBandAsStored();
    auto wholeTaken = fold.wholeEdgesAsStored (taken.y);

    const auto wholeBy = pastTheBandFoldBy (wholeTaken.miss, wholeBand.miss);

    const auto pastBy = [&] (double times)
    { return std::ranges::any_of (wholeBy, [times] (double past) { return past >= times * keptTolerance; }); };

    // Of a row longer than these bins, the finer transform reads the whole row on its own bins as well.
    const auto pastOnTheFiner = [&]
    {
        const auto finerBy = pastTheBandFoldBy (fold.onFiner (taken.y).miss, fold.bandOnFiner().miss);
        return std::ranges::any_of (finerBy, [] (double past) { return past >= keptTolerance; });
    };

    if (!pastBy (1) && !(longerThanThese && pastOnTheFiner()))
        return std::nullopt;

    return Gates { .pastOnTheseBins = pastOnTheseBins, .wholeTaken = std::move (wholeTaken), .farPast = pastBy (2) };
}

SearchBounds RowFold::WholeEdgesAsStoredRun::boundsFor (const RowFold& fold, const Judged& taken)
{
    const auto& byBand = fold.byBand;
    return SearchBounds { .levelDb = std::min (std::abs (byBand.miss.levelDb), std::abs (taken.miss.levelDb)),
                          .shapeDb = std::min (byBand.miss.shapeDb, taken.miss.shapeDb),
                          .wideShapeDb = std::min (byBand.miss.wideShapeDb, taken.miss.wideShapeDb),
                          .heardDb = std::max (fold.heardMarginDb - searchedInsideDb, taken.miss.heardDb),
                          .delay = std::min (byBand.delay, taken.delay),
                          .peak = std::min (byBand.peak, taken.peak),
                          .beyond = heavierBeyondShare * byBand.beyond };
}

RowFold::WholeEdgesAsStoredRun::WholeEdgesAsStoredRun (RowFold& fold, const Judged& taken, Gates gates)
    : fold (fold),
      taken (taken),
      longerThanThese (fold.judged != fold.whole.length),
      pastOnTheseBins (gates.pastOnTheseBins),
      wholeBand (fold.wholeBandAsStored()),
      wholeTaken (std::move (gates.wholeTaken)),
      farPast (gates.farPast),
      finerBand (fold.bandOnFiner()),
      finerTaken (fold.onFiner (taken.y)),
      bounds (boundsFor (fold, taken))
{}

std::optional<Judged> RowFold::WholeEdgesAsStoredRun::foldFound()
{
    penaltySearch (fold.judge, fold.fft, taken.y, fold.numCorrected, bounds,
                   [this] (const std::vector<double>& y) { return takes (y); });

    if (found || !movedTheFine)
        return std::move (found);

    if (auto blend = partWayTowardsTheMoved())
        return blend;

    if (auto blend = partWayByAHair())
        return blend;

    // Where no fold on the way does either, the search runs once more with the fine structure held.
    return fold.searchedOnceMoreWithTheFineHeld (
        taken.y, bounds,
        [this] (const std::vector<double>& y, const Judged& candidate) { return keeps (y, candidate); },
        fineOfTaken->first, fineOfTaken->second);
}

/** Whether the search takes the fold `y`: where it keeps every figure but moves the fine structure further than the
    fold taken, the first such fold is kept to find the way towards. */
bool RowFold::WholeEdgesAsStoredRun::takes (const std::vector<double>& y)
{
    auto candidate = fold.judge (y, Bins (fold.fft, y.data(), fold.judged));

    if (!keeps (y, candidate))
        return found.has_value();

    if (!keepsTheFineOfTheFoldTaken (y))
    {
        if (!movedTheFine)
            movedTheFine = y;

        return found.has_value();
    }

    found = std::move (candidate);
    return true;
}

/** Whether the fold `y`, judged `candidate`, keeps every figure the search holds: lighter above the Nyquist than the
    fold found so far, and no figure worse than both folds on these bins and the finer ones, nor as stored. */
bool RowFold::WholeEdgesAsStoredRun::keeps (const std::vector<double>& y, const Judged& candidate)
{
    if (!noWorseThanEither (candidate, taken, fold.byBand, fold.heardMarginDb, true)
        || !(candidate.beyond <= taken.beyond) || (found && !(candidate.above < found->above))
        || !noWorseThanEither (fold.onFiner (y), finerTaken, finerBand, finerLineDb, true))
        return false;

    const auto of = fold.wholeEdgesAsStored (y);

    if (!keepsEdgesAsWell (of, wholeBand) || !keepsEdgesAndHeardAsWell (of, wholeTaken, fold.heardMarginDb)
        || !clearOf (of, wholeBand) || !clearOf (of, wholeTaken)
        || (pastOnTheseBins && !keepsEachBandsTime (of, wholeTaken)))
        return false;

    return !(farPast || pastOnTheseBins) || keptByShare (y);
}

/** Whether the stored figures `of` keep clear of those `as`. These bands read the stored samples against the response
    as the judge holds it, which lies a few millionths of a dB and of a sample from the response itself: a fold whose
    level turns to the other side of a fold's, or whose latest band turns to the other side of its time, may read so
    much worse against the response itself. Its level must then be nearer, and its delay always earlier, by as much as
    a figure counts as kept to; where the fold taken is far past the band fold, by twice as much as a figure is
    reported to where its latest band is another than the fold's, as the search moves such folds further. */
bool RowFold::WholeEdgesAsStoredRun::clearOf (const EdgeFigures& of, const EdgeFigures& as) const
{
    const bool turned = (of.miss.levelDb < 0) != (as.miss.levelDb < 0);
    const double byDelay = farPast && !sameLatestBand (of, as) ? 2 * reportedTolerance : keptTolerance;
    return std::abs (of.miss.levelDb) <= std::abs (as.miss.levelDb) - (turned ? keptTolerance : 0.0)
           && of.delay <= as.delay - byDelay;
}

/** Whether the fold `y`, on bands that count their edges' bins by share, keeps every heard band within the margin or
    no further out than the fold taken's where that is far past the band fold, and the level, both shapes and the
    delay as well as the fold taken where these bins read it past. */
bool RowFold::WholeEdgesAsStoredRun::keptByShare (const std::vector<double>& y)
{
    if (!takenByShare)
        takenByShare = fold.edgesAsStored (taken.y, EdgeBins::byShare);

    const auto share = fold.edgesAsStored (y, EdgeBins::byShare);

    return !((farPast && !(share.miss.heardDb <= std::max (fold.heardMarginDb, takenByShare->miss.heardDb)))
             || (pastOnTheseBins && !keepsEdgesAsWell (share, *takenByShare)));
}

/** Whether the fold `y` keeps the fine structure no further from the response than the fold taken, on these bins and
    the finer ones, of a row longer than these bins. The search holds the fine structure of none of the bands it reads,
    and of a row longer than these bins it reads the start alone: its folds there may keep every figure as stored and
    move the fine structure further. */
bool RowFold::WholeEdgesAsStoredRun::keepsTheFineOfTheFoldTaken (const std::vector<double>& y)
{
    const auto noFurther = [] (const FineStructure& of, const FineStructure& as)
    { return of.magnitudeDb <= as.magnitudeDb && of.delay <= as.delay; };

    if (!longerThanThese)
        return true;

    if (!fineOfTaken)
        fineOfTaken = fineOf (taken.y);

    const auto [onThese, finer] = fineOf (y);
    return noFurther (onThese, fineOfTaken->first) && noFurther (finer, fineOfTaken->second);
}

/** The fine structure of the fold `y` on these bins and the finer ones. */
std::pair<FineStructure, FineStructure> RowFold::WholeEdgesAsStoredRun::fineOf (const std::vector<double>& y) const
{
    return std::pair { fineStructure (fold.judge, Bins (fold.fft, y.data(), fold.judged)), fold.fineOnFiner (y) };
}

/** The first fold on the way from the fold taken towards the first that moved the fine structure, by the shares
    towardsTheFineMoved says, that keeps every figure and the fine structure of the fold taken; or none. */
std::optional<Judged> RowFold::WholeEdgesAsStoredRun::partWayTowardsTheMoved()
{
    for (const double share : towardsTheFineMoved)
    {
        auto y = partWay (taken.y, *movedTheFine, share);

        if (auto blend = fold.judge (y, Bins (fold.fft, y.data(), fold.judged));
            keeps (y, blend) && keepsTheFineOfTheFoldTaken (y))
            return blend;
    }

    return std::nullopt;
}

/** A fold a little of the way there may keep the stored figures well better than the fold taken and move the fine
    structure by far less than anyone hears, where none keeps it strictly: long tilted cabinets from 27.5 and
    24.57 kHz at 48 kHz, a 128th and a 256th of the way, keep the wide shape 2.2e-4 and 1.1e-4 dB better on the
    whole row and move the fine structure by 6e-4 and 8e-4 dB. */
std::optional<Judged> RowFold::WholeEdgesAsStoredRun::partWayByAHair()
{
    const auto& [fineOnThese, fineFiner] = *fineOfTaken;

    for (const double share : towardsTheFineByAHair)
    {
        auto y = partWay (taken.y, *movedTheFine, share);

        if (auto blend = fold.judge (y, Bins (fold.fft, y.data(), fold.judged)); keeps (y, blend))
            if (const auto [onThese, finer] = fineOf (y);
                movedByAHair (onThese, fineOnThese) && movedByAHair (finer, fineFiner))
                return blend;
    }

    return std::nullopt;
}

/** The search on a long row's stored figures run once more from the fold `from`, its fine structure held as the search
    with every figure held holds it (fineHeldInside()): of the first round that finds one, the fold lightest above the
    Nyquist that `keeps` every figure and the fine structure `from` has, `fineOnThese` on these bins and `fineFiner` on
    the finer ones (keepsTheFineStructure()), and its phase no further off at all on either (keepsThePhase()); or none.
    A long very dark cabinet that starts with a zero sample, from 27.25 kHz at 48 kHz, whose every fold found before
    moved the fine structure by 0.06-0.16 dB, kept the wide shape 1.0e-4 dB worse than the band fold so stored; held,
    the search finds a fold that keeps it better than the band fold with the fine structure nearer. Within what no one
    hears of the phase alone, it took folds for cabinets from 31.08 kHz at 96 kHz and 34.3 kHz at 88.2 kHz that turned
    it 0.003 and 0.024 samples past the fold it searched from. */
std::optional<Judged>
RowFold::searchedOnceMoreWithTheFineHeld (const std::vector<double>& from, const SearchBounds& bounds,
                                          const std::function<bool (const std::vector<double>&, const Judged&)>& keeps,
                                          const FineStructure& fineOnThese, const FineStructure& fineFiner)
{
    const auto keepsTheFine = [&] (const std::vector<double>& y)
    {
        const auto onThese = fineStructure (judge, Bins (fft, y.data(), judged)), finer = fineOnFiner (y);
        return keepsTheFineStructure (onThese, fineOnThese) && keepsTheFineStructure (finer, fineFiner)
               && keepsThePhase (onThese, fineOnThese) && keepsThePhase (finer, fineFiner);
    };
    std::optional<Judged> found;

    penaltySearch (
        judge, fft, from, numCorrected, bounds,
        [&] (const std::vector<double>& y)
        {
            auto candidate = judge (y, Bins (fft, y.data(), judged));

            if ((found && !(candidate.above < found->above)) || !keeps (y, candidate) || !keepsTheFine (y))
                return found.has_value();

            found = std::move (candidate);
            return true;
        },
        fineHeldInside (from, fineOnThese, fineFiner));

    return found;
}

/** What the search with a penalty holds of the fine structure inside the heard bands of the fold `y`, or of a fold
    whose fine structure is `atLeast` on these bins and `atLeastFiner` on the finer ones where that is worse
    (mostThatKeeps()): the magnitude of each twenty-fourth-octave band, against the level of those under 8 kHz, as the
    sixth-octave bands are held; and the change in each of these bins where it or a bin of the finer transform round it
    has content, by changeShare of the most that turns no band's phase past the delay it may come to. */
HeldInside RowFold::fineHeldInside (const std::vector<double>& y, const FineStructure& atLeast,
                                    const FineStructure& atLeastFiner) const
{
    constexpr double free = std::numeric_limits<double>::infinity();
    auto& on = finerTransform();
    const auto fine = fineBands (judge), fineFiner = fineBands (on.judge);
    const Bins ofFold (fft, y.data(), judged), ofFiner (on.fft, y.data(), on.judge.judged);
    const auto most = mostThatKeeps (eitherOf (fineStructure (judge, ofFold), atLeast)),
               mostFiner = mostThatKeeps (eitherOf (fineStructure (on.judge, ofFiner), atLeastFiner));
    HeldInside inside;

    if (fine.bands.empty())
        return inside;

    std::vector<HeardBins> heard;

    for (const auto& band : fine.bands)
        if (HeardBins b { band.hz, band.lo, band.hi - 1 }; b.in (judge.power) > 0)
            heard.push_back (b);

    inside.magnitudes = CountedBands { std::move (heard),
                                       {},
                                       { .levelDb = free,
                                         .shapeDb = most.magnitudeDb,
                                         .wideShapeDb = most.magnitudeDb,
                                         .heardDb = most.magnitudeDb,
                                         .delay = free,
                                         .peak = free,
                                         .beyond = free,
                                         .eachBandAsTheStart = false } };

    const auto times = static_cast<std::size_t> (finerTimes);

    for (auto k = std::max<std::size_t> (1, fine.bands.front().lo); k < fine.bands.back().hi; ++k)
    {
        const double change = std::min (mostChangeAround (judge, ofFold, fine, most.delay, k, k + 1),
                                        mostChangeAround (on.judge, ofFiner, fineFiner, mostFiner.delay,
                                                          times * k - times / 2, times * k + times / 2 + 1));

        if (std::isfinite (change))
            inside.changes.push_back ({ k, changeShare * change });
    }

    return inside;
}

/** Whether the search with every figure held runs from the fold `taken` itself, within the margin, whose level or a
    shape these bins read past the band fold's by `by`, half as much as a figure counts as kept to or more: not where
    it is pressed near the line and already heavier above the Nyquist (pressedAndHeavier()), and only where the finer
    bins read it past too (keptPastTheBandFold()). */
bool RowFold::searchedFromItselfAsKeptPast (const Judged& taken, const std::array<double, 3>& by) const
{
    return !pressedAndHeavier (taken)
           && keptPastTheBandFold (by, pastTheBandFoldBy (onFiner (taken.y).miss, bandOnFiner().miss));
}

/** Whether the fold `taken` is pressed nearer the line than half the search's inner margin and already puts more above
    the Nyquist than the band fold. Such a fold, read past the band fold by half what a figure counts as kept to,
    leaves a search from itself nothing to trade, with every figure held or on its stored samples: few taps and
    impulses from 27.2-27.3 and 30.7-30.8 kHz at 44.1 kHz, 1-9 % heavier there at 0.949 dB, found no fold at 1.1-1.7 s
    each with every figure held, and impulses from 27.2-27.3 kHz none at 2-4 s more each on their stored samples,
    where the folds the searches mend lie within 0.943 dB or put less there. */
bool RowFold::pressedAndHeavier (const Judged& taken) const
{
    return taken.miss.heardDb > heardMarginDb - searchedInsideDb / 2 && taken.above > byBand.above;
}

/** Whether the fold `taken`, stored, comes later than the band fold stored by as much as the figures are reported to,
    or more, as a transform finerTimes finer than these bins times it: these bins hold the lowest bands in a few bins
    each, and a long tilted cabinet from 30.5 kHz at 48 kHz that starts with a zero sample, cut to 1,000 samples, whose
    fold they time a little earlier than the band fold, comes 1.0e-4 samples later on the finer ones. */
bool RowFold::storedLaterThanTheBandFold (const Judged& taken) const
{
    auto& on = finerTransform();
    return storedDelay (on.judge, on.fft, taken.y, storedRatio()) >= storedBandDelay() + reportedTolerance;
}

/** How much worse than the band fold's figures `ofBand` the figures `taken` keep the level, the shape and the wide
    shape, in dB. */
std::array<double, 3> RowFold::pastTheBandFoldBy (const BandMiss& taken, const BandMiss& ofBand)
{
    return { std::abs (taken.levelDb) - std::abs (ofBand.levelDb), taken.shapeDb - ofBand.shapeDb,
             taken.wideShapeDb - ofBand.wideShapeDb };
}

/** Whether a fold keeps the level or a shape worse than the band fold, by `by` on these bins and `finerBy` on the finer
    ones, by as much as a figure counts as kept to on one and by half as much on the other: where only one of them
    reads it so, the other reads it within a few millionths of a dB of the band fold, and the search from the fold
    taken seldom finds a fold that keeps every figure better on both. */
bool RowFold::keptPastTheBandFold (const std::array<double, 3>& by, const std::array<double, 3>& finerBy)
{
    for (std::size_t f = 0; f < by.size(); ++f)
        if (std::max (by[f], finerBy[f]) >= keptTolerance && std::min (by[f], finerBy[f]) >= keptTolerance / 2)
            return true;

    return false;
}

/** Whether the fold `taken` keeps the level, a shape or the timing worse than the band fold by as much as the figures
    are reported to, or more: the steps before it may each leave a figure as much worse as it counts as kept to, and a
    few of them together a shape up to 2.2e-5 dB worse, as for long tilted cabinets cut to 300 and 1,000 samples,
    where the search finds no fold that mends it, at seconds each. */
bool RowFold::pastTheBandFold (const Judged& taken) const
{
    const auto past = [] (double figure, double of) { return figure >= of + reportedTolerance; };
    return past (std::abs (taken.miss.levelDb), std::abs (byBand.miss.levelDb))
           || past (taken.miss.shapeDb, byBand.miss.shapeDb) || past (taken.miss.wideShapeDb, byBand.miss.wideShapeDb)
           || past (taken.delay, byBand.delay);
}

/** Whether the fold `taken` puts more above the Nyquist than the band fold, where the band fold's first sample alone
    would put there less than a fraction of what the band fold does (aboveTheFirstTimes): a smooth cabinet from
    27.2 kHz at 48 kHz that starts with a zero sample is brought within the margin by the ladder with every other
    figure kept, but puts a fifth more there than the band fold. */
bool RowFold::heavierAboveOnTheSearchedSamples (const Judged& taken) const
{
    if (!(taken.above > byBand.above * (1 + heldToleranceShare)))
        return false;

    double firstAlone = 0;

    for (std::size_t k = 0; k < judge.bins(); ++k)
        firstAlone += judge.hzOf (k) >= bands.fileNyquist ? band[0] * band[0] : 0.0;

    return byBand.above > aboveTheFirstTimes * firstAlone;
}
} // namespace dsp1d::ResponseFold
