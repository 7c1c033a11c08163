#pragma once

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/BandFold.h"
#include "dsp/resampling/EdgeFigures.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldJudge.h"
#include "dsp/resampling/HeadSearch.h"
#include "dsp/resampling/HeldCorrection.h"
#include "dsp/resampling/PressedFold.h"

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dsp1d
{
struct ShortFigures;
}

/** The fold of one row as the files of its passes share it, a file to a pass: the class whose members are the steps,
    and the figures they share. The steps run in the order RowFold.cpp lists them; elsewhere a row is folded through
    foldRow() (RowFold.h). Called by the thread that folds a response. */
namespace dsp1d::ResponseFold
{
struct FoldBands;
struct HeldInside;
struct SearchBounds;

// A held figure comes back to within the rounding of the solve; a fold may come this much later than the band fold
// where its timing is not held, in samples; and one of the heavier weights may put this many times the band fold's
// energy above the highest heard band.
constexpr double heldToleranceDb = 1.0e-6, heldToleranceShare = 1.0e-6, delayTolerance = 1.0e-3;
constexpr double heavierBeyondShare = 2;

// A fold comes later than the band fold where its delay lies past the band fold's by more than this, in samples: the
// rounding of the solve (timedByAHair()).
constexpr double laterThanTheBandFold = 1.0e-6;

// Where the fold taken still puts more above the Nyquist than the band fold, but no more than this share of it, the
// last pass may press the top bands to this margin instead, nearer the line than the usual one, but only where that
// brings the energy there down to the band fold's. Pressing to it takes off less than a percent of that energy, so
// a fold that puts more than a percent over the band fold's is not pressed again.
constexpr double nearLineDb = 0.99, nearLineShare = 1.01;

// So near the line, these bins may find a heard band a hundredth of a dB or more under what finer ones do: a fold
// pressed to it is taken only where a transform this many times finer finds every heard band within this margin, which
// still finer ones move by a few ten-thousandths of a dB at most.
constexpr int finerTimes = 8;
constexpr double finerLineDb = 0.997;

// Where the fold the steps come to puts more above the file's Nyquist than the band fold, but no more than this share
// of its energy there, the row is folded again with every heard band held to this margin, in dB, and that fold is
// taken only where each of them lies under the line the bands must keep, on these bins and on the finer ones
// (RowFold::lighterWithinTheLine()).
constexpr double widenedHeardDb = 1.3, heardLineDb = 1.0, widenedReachShare = 1.05;

/** Where the ladder holds the energy above the file's Nyquist: on these bins, the bin across it counted whole or by its
    share, or on the finer transform. */
enum class AboveHeld
{
    whole,
    byShare,
    onFiner
};

/** The reading of the fine structure's magnitude (fineStructure()) on the bins of `judge`, for a search on the head
    (headSearch()): each twenty-fourth-octave band of `fine` held no further from the level of those under 8 kHz than
    `most` (RowFoldHeadSearch.cpp). */
HeadReading fineMagnitudes (const FoldJudge& judge, FFTKernel<double>& fft, const FineBands& fine, double most);

/** The bins of the fine structure's phase on `judge` that the change of a head of `M` samples holds, of the fold whose
    bins there are `ofFold`, each so that its phase delay comes to no more than `most` samples and, where `aroundItsOwn`
    is not negative, turns from its own by no more than that many samples: one to a run of a quarter as many bins as a
    transform of the head alone has, by a share of the least any bin of its run has left (RowFoldHeadSearch.cpp). */
std::vector<HeldBin> finePhases (const FoldJudge& judge, const Bins& ofFold, int M, const FineBands& fine, double most,
                                 double aroundItsOwn = -1);

/** The fold `share` of the way from `from` to `to`, sample by sample: short of it under 1, past it over (RowFold.cpp).
    The steps that try folds on the way from one fold to another blend them so. */
std::vector<double> partWay (const std::vector<double>& from, const std::vector<double>& to, double share);

/** The folds that one step, whose fold depends on nothing but the fold it is handed, came to, each with the fold it
    was handed. The run of the steps that holds the bins the band fold fits most often hands the searches after the
    passes the very fold that the first run handed them, and each of those searches may take seconds. A fold handed
    counts as the same only bit for bit, every sample and every figure, so what comes back is what the step itself
    would come to again; a step that comes to the fold it was handed keeps that one alone. */
class StepFolds
{
public:
    template <typename Step>
    Judged operator() (Judged taken, Step&& step)
    {
        for (const auto& [from, to] : folds)
            if (sameBits (from, taken))
                return to ? *to : std::move (taken);

        auto to = step (Judged (taken));
        const bool asHanded = sameBits (to, taken);
        folds.emplace_back (std::move (taken), asHanded ? std::nullopt : std::optional<Judged> (to));
        return to;
    }

private:
    static bool sameBits (const Judged& a, const Judged& b);

    std::vector<std::pair<Judged, std::optional<Judged>>> folds;
};

/** The fold of one row, step by step: what every step shares, the band fold and its figures and the weights of the
    bins, is worked out once. */
class RowFold
{
public:
    RowFold (const Row& row, const Row& whole, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft,
             double heardMarginDb, CutMeasure measure = CutMeasure::overTheWholeRow);

    const std::vector<double>& bandFold() const noexcept { return band; }

    /** The row `placed`, its samples each read at its own place, that the steps read a fold's fine structure against
        where the row they judge it on, stepped to its places in floats, reads it apart (ladderKeptAsStored()). */
    void readTheFineAgainst (const Row& placed) noexcept { rowAtTheirPlaces = placed; }

    /** The fine structure of the fold `y`, stored, read against the row at each sample's own place on bins four times
        finer than the finer ones; none where that row is not had. */
    std::optional<FineStructure> fineAtTheirPlaces (const std::vector<double>& y) const;

    /** Whether the band fold is the fold: where every heard band is within the margin, or where no correction can
        move it. */
    bool bandFoldWillDo() const noexcept
    {
        return byBand.miss.heardDb <= heardMarginDb || numCorrected < 1 || !(level > 0);
    }

    /** Whether this is the held run and a step of it has refused a pressed fold (RowFold::pressed()): that run ends
        after the pressed passes, and the steps it would take after the refusal for a fold taken() judges against the
        first run's all the same are left out. */
    bool refusedInTheHeldRun() const noexcept { return holdingTheFitted && refusedTheUnheld; }

    // The row's setup, the order of the steps and the last of them (RowFold.cpp).
    Judged taken();
    Judged heldOrFirst (const Judged& asBefore, const Judged& held);

    // The rule heldOrFirst() takes a fold on, its folds on the way to the first run's and its search (RowFold.cpp).
    class HeldOrFirst;

    Judged heldAgainstTheReplaced (const Judged& asBefore, const Judged& held, Judged taken);

    // The held fold that heldAgainstTheReplaced() takes, searched over its head with the first sample and the fine
    // structure held, where it still puts more above the Nyquist than the band fold (RowFold.cpp).
    Judged headSearchedWithTheFineHeld (Judged held);

    // The held run's fold judged against the first run's as it came without the search on its stored figures.
    Judged heldAgainstTheUnsearched (const Judged& asBefore, const Judged& held, Judged taken);
    FineStructure fineStructureOf (const std::vector<double>& y) const;
    Judged stepped();
    Judged afterTheTiming (const Judged& timed);

    // The steps after the pressed passes, and those after the search with every figure held (RowFold.cpp).
    Judged afterThePressedPasses (Judged pressed);
    Judged searchedOnWholeEdgesThenAtTheHead (Judged fold);

    Judged searchedPastTheFine (Judged found, const Judged& handed, const std::function<Judged (Judged)>& rest);
    bool keepsAsWellAsTheFoldFound (const Judged& other, const Judged& found, const Judged& finerOther,
                                    const Judged& finerFound) const;

    // The fold the steps after the timing come to from one the search with every figure held took with the late bands
    // held on their side, judged against theirs from the fold turned over it replaced (RowFold.cpp).
    Judged heldOnItsSideOrTurnedOver (const std::vector<double>& held, Judged found, const Judged& handed,
                                      const std::function<Judged (Judged)>& rest);

    // The fold the steps after the search with every figure held come to from the fold handed to it, where they leave
    // the one it took over the band fold above the Nyquist; and where their fold moves the fine structure too far, the
    // head searched from the fold handed to it, held to the fold they came to from its own (RowFold.cpp).
    Judged lighterFromTheFoldHanded (Judged found, const Judged& handed, const std::function<Judged (Judged)>& rest);
    template <typename NoFurther>
    Judged headHeldToTheFoldFound (Judged found, const Judged& handed, const NoFurther& noFurther);
    std::vector<double> nearerThanTheStartsFold (Judged taken) const;

    // The steps after taken(), from the fold it takes; and where the first run's fold, kept there, leaves the fine
    // structure far past the band fold's, the same steps from the held fold that mends it (RowFold.cpp).
    std::vector<double> stepsAfterTaken (Judged taken);
    std::vector<double> mendedInItsFineStructure (std::vector<double> y);

    // The fold the steps come to, timed against the row read at each sample's own place (RowFoldTiming.cpp).
    std::vector<double> timedAtTheirPlaces (std::vector<double> y, const Row& atTheirPlaces) const;
    std::vector<double> turnedBackAtTheirPlaces (std::vector<double> y, const Row& atTheirPlaces,
                                                 FFTKernel<double>& on) const;
    std::function<bool (const std::vector<double>&)>
    keepingTheFineOf (const std::vector<double>& y, std::function<bool (const std::vector<double>&)> keeps) const;
    // The fold they come to, timed so, taken part of the way along a step against the energy above the Nyquist where
    // the bins that hold all of a long row read it heavier there than the band fold (RowFoldLadder.cpp).
    std::vector<double> lighterAboveOverTheWholeRow (std::vector<double> y);
    // Where the fold they come to still puts more above the Nyquist than the band fold, the row's fold with every heard
    // band held to a wider margin, taken where it keeps them under the line (RowFold.cpp).
    std::vector<double> lighterWithinTheLine (std::vector<double> y,
                                              const std::function<std::vector<double>()>& refolded) const;
    // A fold of that step taken back towards the band fold by what brings its fine magnitude at the places to `most`.
    std::optional<std::vector<double>> heldToTheFineMagnitude (const std::vector<double>& y, double most) const;
    // The band fold's latest, stored, as the judge's bands read it and on bands that count their edges' bins whole.
    struct Timing
    {
        double asJudged, onWholeEdges;
    };
    std::optional<std::vector<double>>
    turnedBackWithItsEnergies (const std::vector<double>& y, const FoldJudge& placed, FFTKernel<double>& on,
                               const Timing& timing,
                               const std::function<double (const std::vector<double>&)>& onWholeEdges,
                               const std::function<bool (const std::vector<double>&)>& keeps) const;
    std::optional<Judged> mendingTheFine (const Judged& asBefore, const Judged& held);
    std::vector<double> taperedStartsFold() const;

    // The ladder (RowFoldLadder.cpp) and the timing search (RowFoldTiming.cpp).
    Judged ladderFold (const Judged* untimed, double timingSlack,
                       const std::vector<std::pair<int, double>>& heldSamples = {});
    Judged heldStepBound (const Judged& replaced) const;
    std::optional<Judged> ladderHeldByShare (const Judged& taken);
    std::optional<Judged> leastOnTheWayHeldByShare (const Judged& taken, const Judged& byShare,
                                                    const std::function<bool (const Judged&)>& keeps);
    std::optional<Judged> ladderHeldOnFiner (const Judged& taken, const Judged& bound);
    std::optional<Judged> heldOnFinerAndTurned (const Judged& ladder, const Judged& turned);

    // The ladder held by the share of the bin across the Nyquist run again with the samples it peaks at held
    // (RowFoldLadder.cpp).
    std::optional<Judged> heldByShareAtItsPeak (const Judged& taken, const Judged& byShare, double most);

    // The first fold of the ladder that keeps every figure of a long row as stored on the finer transform, where the
    // ladder's fold keeps one worse, its fine structure read against the row stepped to its places in floats, or
    // against the row at each sample's own place where no step keeps it so or `atTheirPlacesOnly`, and so of the
    // ladder held above the Nyquist on the finer transform where no step of the first does; and whether a fold keeps
    // the level or a shape so stored worse than the band fold by what a figure counts as kept to (RowFoldLadder.cpp).
    std::optional<Judged> ladderKeptAsStored (const Judged& taken, bool atTheirPlacesOnly = false);
    bool keptPastAsStored (const std::vector<double>& y) const;

    Judged timingSearch (Judged taken);

    // The timing search run from a fold whether or not it comes late on these bins, and the steps after it, for a
    // long row that comes late over the whole of it (RowFoldTiming.cpp, RowFold.cpp).
    Judged timedFrom (Judged taken);
    std::optional<Judged> timedOverTheWholeRow (const Judged& ladder, const Judged& kept);
    std::optional<Judged> timedEarlierOverTheWholeRow (const Judged& ladder, const Judged& kept);
    Judged afterTheWholeRowTiming (const Judged& timed);
    std::optional<Judged> onTheWayBackToTheReplaced (const Judged& found, const Judged& kept,
                                                     const std::function<bool (const Judged&)>& holds) const;
    std::optional<Judged> setBackWhereRefused (const std::function<std::optional<Judged>()>& step);

    std::optional<Judged> turnedBackAsStored (const Judged& fold) const;
    std::optional<Judged> timedByAHair (const Judged& taken);
    std::optional<Judged> timedThroughTheSteps (const Judged& taken);
    std::optional<Judged> timedOverTwiceTheSpan (const Judged& taken);
    std::optional<Judged> timedUnderThePeak (const Judged& taken,
                                             const std::vector<std::pair<double, Judged>>& refused);
    std::optional<Judged> turnedBackToTheBandFold (const Judged& taken) const;

    /** The first timed fold the timing search refused as stored (takenAsStored()), and the first fold it found after
        that one that kept the stored figures only by moving the fine structure further. */
    struct RefusedAsStored
    {
        std::optional<Judged> first;
        std::optional<Judged> keptOnlyFurther;
    };
    bool takenAsStored (const Judged& timed, const Judged& taken, RefusedAsStored& refused) const;
    bool movesTheFineNoFurther (const Judged& fold, const Judged& than) const;

    // Whether a timed fold of a long row misses every heard band over the whole row by less than a decibel, or its
    // worst by no more than the fold it replaces (RowFoldTiming.cpp).
    bool heardOverTheWholeRow (const Judged& timed, const Judged& taken) const;
    // The same, and so stored on bands that count the bins across their edges whole.
    bool heardOverTheWholeRowAsStored (const Judged& fold, const Judged& taken) const;

    // The timing search's steps: the ladder run again with the delay held, and the fold the search comes to turned
    // back to the band fold where it still comes later (RowFoldTiming.cpp).
    std::optional<Judged> timedOnTheLadder (const Judged& taken, std::vector<std::pair<double, Judged>>& refused,
                                            RefusedAsStored& worseAsStored);
    Judged turnedBackWhereStillLate (Judged fold) const;

    /** A fold on the way between the first timed fold refused as stored and the later one that kept the stored figures
        only by moving the fine structure further (timedBetween()). */
    std::optional<Judged> timedBetween (const Judged& first, const Judged& later, const Judged& taken) const;

    /** What a turn of the late fold `taken` back to the band fold is held to (turnedBackToTheBandFold()): that fold's
        figures and the band fold's, both stored on the finer transform, and the latest delay a turn may come to on
        these bins. */
    struct TurnBounds
    {
        const Judged& taken;
        Judged takenStored, bandStored;
        double latestJudged;
    };

    /** How a turn keeps its stored level and shapes: not at all, or it fails a figure on these bins; only within what
        a figure counts as kept to of the band fold's; within the worse of the fold taken's and the band fold's; or
        within them only by the slack it is given. */
    enum class TurnKept
    {
        refused,
        withinTheBandFold,
        kept,
        keptBySlack
    };

    struct JudgedTurn
    {
        Judged fold;
        TurnKept kept;
    };

    JudgedTurn judgedTurn (const std::vector<double>& y, const TurnBounds& bounds, double slackDb) const;

    // One turn of a late fold back to the band fold: what it is held to and the turns tried in turn
    // (RowFoldTiming.cpp).
    class TurnBackRun;

    // A fold turned late to within a reading of the band fold's worst band where that one comes early
    // (RowFoldTiming.cpp).
    bool lateAgainstAnEarlyBandFold (const std::vector<double>& y) const;
    std::optional<Judged> turnedInsideAnEarlyBandFold (const Judged& taken) const;

    // The pressed passes, the pass near the line and the turn of late stored folds (RowFoldPressed.cpp).
    Judged pressedPasses (Judged taken, bool heldAsStored = false);
    Judged noLaterWhenStored (Judged found, const Judged& taken,
                              const std::function<bool (const Judged&)>& keeps) const;
    Judged nearTheLine (Judged taken);

    // The steps against the energy above the Nyquist (RowFoldLighterAbove.cpp).
    Judged lighterAboveNyquist (Judged taken);
    Judged lighterAboveNyquist (Judged taken, bool holdingTheFine);
    Judged shorterStepsFromTheFirst (Judged taken, bool holdingTheFine);

    // The same steps, each brought back onto the held figures before it is judged where `projecting`, and those
    // judged where the row ends, after the searches that follow them (RowFoldLighterAbove.cpp).
    Judged lighterAboveNyquist (Judged taken, bool holdingTheFine, bool projecting);
    Judged shorterStepsFromTheFirst (Judged taken, bool holdingTheFine, bool projecting);
    Judged lighterAfterTheSearches (const Judged& nearer, Judged found);
    bool keepsEveryFigureOnBoth (const Judged& candidate, const Judged& than) const;
    Judged searchedAfterTheLighterAbove (const Judged& handed);

    // The search with every figure held (RowFoldEveryFigureHeld.cpp).
    Judged searchedWithEveryFigureHeld (Judged taken);
    Judged searchedWithWholeEdgesAsStored (Judged taken);

    // One search with every figure held: the gates that say which searches run, what each fold they find is held to,
    // the searches in turn and the runs once more (RowFoldEveryFigureHeld.cpp).
    class EveryFigureHeldRun;

    // One search from the fold taken with every figure held as stored on whole edges: its gates, what each fold it
    // finds is held to and the ways towards the first that moves the fine structure (RowFoldEveryFigureHeld.cpp).
    class WholeEdgesAsStoredRun;

    // The search over the head on the exact forms (RowFoldHeadSearch.cpp): after the first sample, with each timed
    // band held on its side of its time or free to cross it, or with the first sample, or with it and each timed band
    // free to cross its time, on the longer head or the longest, every figure and the fine structure then kept no
    // worse than `heldTo`'s too; searched from the head of `from` where given.
    enum class Head
    {
        afterTheFirst,
        afterTheFirstEitherSide,
        withTheFirst,
        withTheFirstEitherSide,
        withTheFirstEitherSideLongest
    };
    // What a search over the head came to, taken or not: the energy above the Nyquist on the finer bins of the
    // lightest head it found, whether it refused every head it found on the fine structure these bins read alone, and
    // whether on the phase these bins read alone, each head's magnitude there kept; and whether on the phase the finer
    // bins read alone, past these bins' checks.
    struct HeadRun
    {
        double lightestAbove = std::numeric_limits<double>::infinity();
        bool refusedOnTheseBinsAlone = false;
        bool turnedOnTheseBinsAlone = false;
        bool turnedOnTheFinerBinsAlone = false;
    };
    Judged headSearched (Judged taken);
    Judged headSearched (Judged taken, Head kind, const Judged* heldTo = nullptr, bool closer = false,
                         HeadRun* came = nullptr, const Judged* from = nullptr);
    std::optional<Judged> eitherSideSearched (const Judged& taken, const Judged& found, bool noHead = false);

    // The head search from a fold whose heard band lies past the searches' aim (RowFoldHeadSearch.cpp).
    Judged headSearchedPastTheAim (Judged taken);

    // The head search, then once more with each bin's phase held where it comes to nothing (RowFoldHeadSearch.cpp).
    Judged headSearchedThenWithEachBinsPhase (Judged taken);

    // The head search once more, heads allowed further out on the finest bins within the margin, where it came to
    // nothing under the band fold's energy above the Nyquist (RowFoldHeadSearch.cpp).
    Judged headSearchedWithinTheMargin (const Judged& taken, Judged found);
    std::optional<Judged> heldToTheFreeHead (const Judged& taken);

    // On a long row, the heads with the first sample held to the longer head after it, the phase held to the band
    // fold's, where the head search left the fold over the band fold's energy above the Nyquist
    // (RowFoldHeadSearch.cpp).
    Judged onTheLongerHeadWithTheBandsPhase (const Judged& taken, Judged found);

    // On a long row, the same heads where the head search left the fold under the band fold's energy above the
    // Nyquist but turned its phase at each sample's own place past the band fold's from a fold that had it no further,
    // or a hair further where that search came to the edge of that energy (RowFoldHeadSearch.cpp).
    Judged underTheBandFoldPastItsPhase (const Judged& taken, Judged found);
    bool nearlyInsideTheBandsPhase (const Judged& taken, const Judged& found, const FineStructure& ofTaken,
                                    const FineStructure& ofBand) const;

    // The heads that may take the place of the head after the first sample, each where it comes to the band fold's
    // energy above the Nyquist (RowFoldHeadSearch.cpp).
    std::optional<Judged> withTheFirstFromTheHead (const Judged& found);
    std::optional<Judged> withTheFirstFromTheFoldTaken (const Judged& taken, const Judged& found);
    std::optional<Judged> eitherSideInPlaceOf (const Judged& taken, const Judged& found, bool noHead = false);
    static bool cameToNoHead (const Judged& taken, const Judged& found, const HeadRun& came);
    Judged searchedWhereNoHeadCame (Judged found);
    Judged lighterEitherSide (const Judged& taken, const Judged& found, Judged head);
    std::optional<Judged> crossingTheirTimes (const Judged& taken, const Judged& found);
    std::optional<Judged> eitherSideInPlaceOfTheTurned (const Judged& taken, const Judged& found,
                                                        const std::optional<Judged>& turned);

    // The head with the first sample and each timed band free, searched from the crossing head where every head
    // search left the fold over the band fold's energy above the Nyquist (RowFoldHeadSearch.cpp).
    Judged searchedFromTheCrossingHead (const Judged& taken, Judged found);

    // Where the fold taken put far more there, so that the head after the first sample ran on the longer head already,
    // the head with the first sample searched on the longest head once more from the head that search came to, its
    // fine structure held no further out than the heads it replaces (RowFoldHeadSearch.cpp).
    Judged onTheLongestFromTheNearestHead (const Judged& taken, Judged found);
    Judged onTheLongestWithTheStoredDelaysRoom (const Judged& taken, Judged found);
    Judged onTheLongestWithTheMarginsOnTheFoldTaken (const Judged& taken, Judged found);

    // What a head searched from the nearest head on the longest head is held to, that search and its checks, as those
    // two steps share them (RowFoldHeadSearch.cpp).
    struct MostOfEither
    {
        FineStructure fine, finer;
        double stored = 0, placed = 0;
    };

    MostOfEither mostOfEither (const Judged& found, const Judged& nearest);
    Judged fromTheNearestHeldTo (const Judged& taken, const Judged& found, const Judged& nearest,
                                 const MostOfEither& most);
    bool keepsTheMostOfEither (const Judged& held, const Judged& taken, const MostOfEither& most);
    std::vector<std::size_t> turnedPastAtTheirPlaces (const std::vector<double>& y, double most, int headLength);

    // One search over the head: the fold taken's figures on each reading, the programme's readings and the checks a
    // head is taken on (RowFoldHeadSearch.cpp).
    class HeadSearchRun;

    // The short-response search and its timing (RowFoldShort.cpp).
    std::optional<std::vector<double>> shortSearch (const Judged& taken);
    std::optional<std::vector<double>> shortTimed (const Judged& taken);

    // One short-response search: its bounds, the fine structure it is held to and the searches in turn
    // (RowFoldShort.cpp).
    class ShortSearchRun;

    // One search for a short fold with the band fold's timing: what its folds are held to and the searches within
    // either peak (RowFoldShort.cpp).
    class ShortTimedRun;

private:
    // Whether the head search runs from a fold whose heard band lies past the searches' aim (headSearched()).
    bool searchingPastTheAim = false;

    // Whether the head search allows heads further out on the finest bins than the fold taken, within the margin
    // (headSearchedWithinTheMargin()), and whether a head was refused there for reading further out than the fold
    // taken since headSearchedThenWithEachBinsPhase() began.
    bool searchingWithinTheMargin = false, headRefusedFurtherOnTheFinest = false;

    // The first head after the first sample that search found free of the fine structure and did not take for moving
    // it, for the heads held to it (headSearchedWithinTheMargin()).
    std::optional<Judged> freeWithinTheMargin;

    // The lightest head after the first sample that the search with the finest bins held refused for turning a band
    // further than the fold taken alone, while the head after the first sample is searched (headSearched()); else none.
    std::optional<Judged> turnedFurtherOnTheFinest;

    // Whether the head after the first sample is searched on the longer head whatever the fold taken puts above the
    // Nyquist, and the most the fine structure of the heads held to another fold may come to on the finer bins, in
    // each figure, where that is less than that fold's (onTheLongerHeadWithTheBandsPhase()).
    bool searchingOnTheLongerHead = false;
    FineStructure heldFineMost { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity() };

    // Whether the longest head is searched from a fold taken that the longer head runs from, where no head came before
    // it (eitherSideSearched()), and the folds from which the head after the first sample came to no head at all, for
    // searchedWhereNoHeadCame().
    bool searchingTheLongestInPlace = false;
    std::vector<Judged> noHeadFrom;

    // The most the phase of those heads may turn any bin with content as read against the row at each sample's own
    // place (placed()), held in their programme where it is finite (onTheLongerHeadWithTheBandsPhase()).
    double heldPhaseAtTheirPlaces = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> placedBinsHeldToo; // and the bins held there as well as the least roomy of each run

    // Whether headSearched() runs inside headSearchedThenWithEachBinsPhase(), whether the head search holds the
    // phase of every bin the fine structure is read on in its programme, and whether a head was refused there for
    // turning such a bin past the phase the acceptance holds it to.
    bool searchingBeforeEachBinsPhase = false, holdingEachBinsPhase = false, headTurnedOnTheseBins = false;

    // Whether the head search also holds the phase of every bin the finer bins read the fine structure on, as their
    // acceptance reads it (onTheLongestFromTheNearestHead()).
    bool holdingEachFinerBinsPhase = false;

    // Whether the head search holds each timed band's delay as stored no further inside the fold taken's than the
    // acceptance asks where the latest band stays the same (onTheLongestWithTheStoredDelaysRoom()).
    bool holdingTheStoredDelayAsChecked = false;

    // Whether a head search held to another fold holds each figure as stored better than the fold taken's by the
    // acceptance's margins and no worse than the other fold's, rather than better than the lesser of the two by those
    // margins (onTheLongestWithTheMarginsOnTheFoldTaken()).
    bool holdingTheMarginsOnTheFoldTaken = false;

    // The first crossing head the head search came to and left over the band fold's energy above the Nyquist
    // (crossingTheirTimes()), for searchedFromTheCrossingHead().
    std::optional<Judged> crossingHeadLeft;

    // The head eitherSideSearched() came to on the longest head from the fold taken, with what that search came to,
    // the folds it ran from and was held to and the searches' modes then, for onTheLongestFromTheNearestHead() to start
    // from without searching it again.
    struct LongestRun
    {
        std::vector<double> from, heldTo;
        bool pastTheAim, withinTheMargin, eachBinsPhase;
        Judged came;
        HeadRun reached;
    };
    std::optional<LongestRun> longestFromTakenLeft;

    // What every step shares (RowFold.cpp).
    bool heardFinerWithinTheLine (const std::vector<double>& y) const;

    // The row's setup: the weights of the bins, and its top bands (RowFold.cpp).
    void weighTheBins();

    /** The transform finerTimes finer than these bins and the judge on it, with the band fold's readings there: the
        same for every step of the row that reads a fold on finer bins, so each is worked out once, the first time a
        step asks for it. */
    struct FinerTransform
    {
        explicit FinerTransform (const RowFold& fold)
            : fft (finerTimes * fold.size), judge (fold.row, fold.whole, fold.bands, fft)
        {}

        FFTKernel<double> fft;
        const FoldJudge judge;
        std::optional<Judged> band;           // the band fold as it comes out
        std::optional<EdgeFigures> wholeBand; // stored, on bands that count the bins their edges cross whole
        std::optional<double> bandDelay;      // its worst delay as stored (storedDelay())
        std::optional<Bins> bandBins;         // its transform there
    };

    FinerTransform& finerTransform() const;

    /** The figures of the fold `y` on the finer transform, as it comes out and stored at the new rate's level; and the
        band fold's as it comes out, worked out once. */
    Judged onFiner (const std::vector<double>& y) const;
    Judged storedOnFiner (const std::vector<double>& y) const;
    const Judged& bandOnFiner() const;

    /** The figures of the fold `y` stored at the new rate's level, on bands of the finer transform that count the bins
        their edges cross as `edges` says; on bands that count them whole in both bands they touch; and the band
        fold's so, worked out once. */
    EdgeFigures edgesAsStored (const std::vector<double>& y, EdgeBins edges) const;
    EdgeFigures wholeEdgesAsStored (const std::vector<double>& y) const { return edgesAsStored (y, EdgeBins::whole); }
    const EdgeFigures& wholeBandAsStored() const;

    /** Whether the fold `y`, stored, on bands of the finer transform that count the bins their edges cross whole and
        by share, keeps the level and both shapes no worse than the worse of the fold `than` and the band fold so by
        `toleranceDb`, and the delay by `delayTolerance` samples. */
    bool keptAsStored (const std::vector<double>& y, const std::vector<double>& than, double toleranceDb,
                       double delayTolerance) const;

    /** The band fold's worst delay as stored, on the finer transform (storedDelay()). */
    double storedBandDelay() const;

    /** The new rate's level against the file's, which resampleResponse() stores each sample at. */
    double storedRatio() const noexcept { return 2 * bands.fileNyquist / bands.targetRate; }

    bool keepsAsWellAs (const Judged& candidate, const Judged& taken) const
    {
        return keepsAsWellAsEither (candidate, taken, byBand, heardMarginDb);
    }

    /** A pressed fold of `held` (pressedDown()) with this row's band fold, weights and judge; where that one moves the
        fine structure, one that holds the bins the band fold fits may come in its place (RowFold.cpp). */
    std::optional<PressedFound> pressed (const Held& held, double marginDb, bool throughout,
                                         const std::function<bool (const Judged&, bool)>& keeps, double beyondBound,
                                         const std::function<bool (const Judged&, bool)>& heldKeeps = {});

    // The first run's pressed fold, and the held run's pressed again holding the bins the band fold fits, that
    // pressed() takes in turn (RowFold.cpp).
    std::optional<PressedFound> pressedAsInTheFirstRun (const Held& held, double marginDb, bool throughout,
                                                        const std::function<bool (const Judged&, bool)>& keeps,
                                                        double beyondBound);
    std::optional<PressedFound> pressedHoldingTheFitted (const std::optional<PressedFound>& found,
                                                         const FineStructure& fineOfBand, const Held& held,
                                                         double marginDb, bool throughout,
                                                         const std::function<bool (const Judged&, bool)>& asks,
                                                         double beyondBound);

    // The ladder's (RowFoldLadder.cpp).
    class Ladder;

    /** The constraints of each search of the ladder, and which set holds the bands below alone. */
    struct HeldSets
    {
        std::vector<Held> sets;
        std::size_t bandsHeld;
    };

    HeldSets heldSetsFor (bool timed, double timingSlack, const std::vector<std::pair<int, double>>& heldSamples,
                          AboveHeld aboveHeld) const;
    Judged correctedAt (double topWeight, const Held& held, std::vector<double>* change = nullptr,
                        AboveHeld aboveHeld = AboveHeld::whole);

    // The sums of the correction's normal equations, and the targets of its held rows, that correctedAt() solves
    // (RowFoldLadder.cpp).
    std::vector<double> normalLags (double topWeight, int span);
    std::vector<double> aimedLags (double topWeight, const Bins& ofFold, int span);
    std::vector<double> heldTargets (const Held& held, const Bins& ofFold, const Bins& ofBandThere,
                                     double aimedInside = 0) const;
    const Bins& bandBinsOnFiner() const;

    /** A fold of the ladder as it keeps it from one search to the next: the change it makes to the band fold's samples
        1 .. M, none where it keeps the band fold, and its figures. */
    struct LadderStep
    {
        std::optional<std::vector<double>> change;
        Judged figures; // without its samples
    };

    /** The constraints of each search of the ladder with the same terms, which they alone decide, and every fold that
        a search under them tried, step by step: a search with those terms again, as the held run of the steps or the
        timing search asks for, finds each fold of the ladder as it was found. */
    struct LadderTried
    {
        bool timed;
        AboveHeld aboveHeld;
        double timingSlack;
        std::vector<std::pair<int, double>> heldSamples;
        HeldSets held;
        std::vector<std::vector<std::optional<LadderStep>>> steps;
    };

    LadderTried& ladderTried (bool timed, double timingSlack, const std::vector<std::pair<int, double>>& heldSamples,
                              AboveHeld aboveHeld);
    bool keepsFigures (const Judged& fold, bool timed, AboveHeld aboveHeld = AboveHeld::whole) const;
    Judged ladderFold (const Judged* untimed, double timingSlack,
                       const std::vector<std::pair<int, double>>& heldSamples, AboveHeld aboveHeld);
    double aboveByShare (const std::vector<double>& y) const;
    std::vector<double> heardErrors (const std::vector<double>& y) const;

    // The timing search's (RowFoldTiming.cpp).
    bool laterAsStored (const std::vector<double>& y) const;
    bool timedAsWellAs (const Judged& candidate, const Judged& taken, double marginDb, double beyondBound) const;

    // The pressed passes' (RowFoldPressed.cpp).
    /** What the pressed passes hold: the energy of the bands below, with the delay of every timed band within
        everyDelay of the latest too, and alone. */
    struct PressedHeld
    {
        Held timedToo, energiesOnly;
    };

    PressedHeld pressedHeld() const;

    /** What taken() holds a fold that holds the bins the band fold fits to: on these bins, every figure as it counts
        it, with the most its fine structure may come to there; as stored, on bands of the finer transform that count
        the bins their edges cross whole and by share, the level, both shapes and the delay; and the most a sample may
        come to. */
    struct FirstRunBounds
    {
        HeadBounds onThese;
        std::array<HeadBounds, 2> asStored; // whole, by share
        FineStructure fine;
        double peak;
    };

    std::optional<Judged> searchedInsideTheFirstRun (const Judged& held, const FirstRunBounds& bounds,
                                                     const std::function<bool (const Judged&)>& keeps);

    // What that search reads each fold on, and the lightest of its folds that keeps what taken() holds
    // (RowFoldPressed.cpp).
    std::vector<HeadReading> readingsInsideTheFirstRun (const FoldJudge& these, const FoldJudge& finer,
                                                        FFTKernel<double>& finerFft, const std::vector<double>& start,
                                                        int M, const FirstRunBounds& bounds, int exponent);
    std::optional<Judged> lightestThatKeeps (const std::vector<std::vector<double>>& heads, const Judged& held,
                                             int exponent, const std::function<bool (const Judged&)>& keeps);

    // The gates of the search with every figure held (RowFoldEveryFigureHeld.cpp).
    bool pastTheBandFold (const Judged& taken) const;
    bool storedLaterThanTheBandFold (const Judged& taken) const;
    static std::array<double, 3> pastTheBandFoldBy (const BandMiss& taken, const BandMiss& ofBand);
    static bool keptPastTheBandFold (const std::array<double, 3>& by, const std::array<double, 3>& finerBy);
    bool searchedFromItselfAsKeptPast (const Judged& taken, const std::array<double, 3>& by) const;
    bool pressedAndHeavier (const Judged& taken) const;
    bool heavierAboveOnTheSearchedSamples (const Judged& taken) const;
    bool finerHoldsTheWholeRow() const noexcept;
    FineStructure fineOnFiner (const std::vector<double>& y) const;
    /** The phase delay of the fold `y` as stored, read on the finer bins. */
    double storedPhaseOnFiner (const std::vector<double>& y) const;
    /** The phase delay of the fold `y` read at each sample's own place (fineAtTheirPlaces()); infinite where that row
        is not had. */
    double phaseAtTheirPlaces (const std::vector<double>& y) const;

    /** The transform placedTimes finer than the finer one and the judge on it against the row read at each sample's
        own place: the same for every fold of the row read there, so it is made once, the first time one is. */
    struct PlacedTransform
    {
        PlacedTransform (const Row& placed, const FoldBands& bands, int size)
            : fft (size), judge (placed, placed, bands, fft, CutMeasure::onTheStart)
        {}

        FFTKernel<double> fft;
        const FoldJudge judge;
    };

    /** The bins that read a fold against the row at each sample's own place (fineAtTheirPlaces()), made the first
        time they are asked for; none where that row is not had. */
    PlacedTransform* placed() const;

    /** The fold `y` with some of the samples a step of the ladder changes stored as the float on the other side of
        their value, so that no bin's phase delay, read as fineAtTheirPlaces() reads it, lies later than `latest`
        samples to first order; `y` itself where none does; none where those samples cannot bring it there. */
    std::optional<std::vector<double>> roundedTowardsThePhaseOf (const std::vector<double>& y, double latest) const;

    // What the search with a penalty holds of a fold's fine structure (RowFoldEveryFigureHeld.cpp).
    HeldInside fineHeldInside (const std::vector<double>& y, const FineStructure& atLeast,
                               const FineStructure& atLeastFiner) const;

    // The search on a long row's stored figures run once more with the fine structure held
    // (RowFoldEveryFigureHeld.cpp).
    std::optional<Judged>
    searchedOnceMoreWithTheFineHeld (const std::vector<double>& from, const SearchBounds& bounds,
                                     const std::function<bool (const std::vector<double>&, const Judged&)>& keeps,
                                     const FineStructure& fineOnThese, const FineStructure& fineFiner);

    // The short-response search's (RowFoldShort.cpp).
    bool keptFinerAndStored (const std::vector<double>& y, const Judged& taken, double beyondShare) const;
    bool aboveFinerNoHigher (const std::vector<double>& y, const Judged& taken) const;
    std::optional<std::vector<double>> partWayToTheTimed (const Judged& taken, const Judged& timed,
                                                          const std::function<bool (const Judged&)>& keeps) const;
    bool fineWithinTheReadingOf (const std::vector<double>& y, const Judged& taken) const;
    bool aimedInsideFiner (ShortFigures& kept, const std::vector<double>& y, const Judged& taken,
                           bool timedAsTheBandFold = false) const;

    const Row& row;
    const Row& whole;
    const FoldBands& bands;
    FFTKernel<double>& fft;
    const double bandEdge;
    const double heardMarginDb; // what every step holds each heard band within, in dB: heardBoundDb, or a wider one
    const CutMeasure measure;
    const FoldJudge judge;
    const int size, judged;
    const double binHz;
    const Bins& reference;
    const std::vector<double>& power;
    const std::size_t bins;
    const std::vector<double> band;
    const Bins ofBand;
    const Judged byBand;
    const int numCorrected, firstAbove;
    const std::vector<double> responseMeans;
    const double level; // the response's mean energy per bin from 80 Hz to 8 kHz
    const double gain;  // of the band fold against the response, from 80 Hz to 8 kHz
    std::vector<double> weights;
    std::vector<bool> top;                  // the bins of the top bands
    std::vector<double> re, im, inverse;    // scratch for the transforms of the normal equations
    PressedMemory pressedMemory;            // the folds that the pressed folds from this band fold have tried
    PressedMemory heldPressedMemory;        // and those that hold the bins the band fold fits
    bool holdingTheFitted = true;           // whether the steps may hold them (RowFold::pressed(), lighterAbove)
    bool heldTheFitted = false;             // whether a step took a fold that holds them
    bool refusedTheUnheld = false;          // whether a step refused a pressed fold that no fold so held replaced
    bool fittedMayBeHeld = false;           // whether a step that does not hold them would have tried a fold that does
    std::optional<Judged> unheldPassesFrom; // the fold the pressed passes start from, where no step holds those bins
    std::optional<Judged> timedOverThePeak; // the timing search's, for timedThroughTheSteps()
    // The heads held on either side that the first run of the steps took, each with the fold it replaced (taken()).
    struct EitherSideHead
    {
        std::vector<double> head;
        Judged replaced;
    };
    std::vector<EitherSideHead> eitherSideReplaced;
    // The folds of a long row that the first run came to through the search on its stored figures, each with the fold
    // it came to without that search (afterTheTiming(), taken()).
    struct StoredSearched
    {
        std::vector<double> found;
        Judged without;
    };
    std::vector<StoredSearched> storedSearchReplaced;
    // The folds the search with every figure held came to with the late bands held on their side of their time, each
    // with the fold turned over that it replaced (searchedWithEveryFigureHeld(), heldOnItsSideOrTurnedOver()).
    struct HeldOnItsSide
    {
        std::vector<double> found;
        Judged turnedOver;
    };
    std::vector<HeldOnItsSide> turnedOverReplaced;
    // The held run's fold that mends the fine structure the first run's fold, which taken() keeps, leaves far past
    // the band fold's, where it keeps every figure and misses only by what a figure counts as kept to as stored
    // (taken(), mendedInItsFineStructure()).
    std::optional<Judged> heldMendingTheFine;
    mutable std::unique_ptr<FinerTransform> onTheFiner; // built the first time a step asks for it
    std::optional<Row> rowAtTheirPlaces;                // the row read at each sample's own place, where it is had
    mutable std::shared_ptr<PlacedTransform> placedTransform; // made the first time a fold is read against it
    // What the steps after the pressed passes came to, each from the folds handed to it (afterTheTiming(),
    // lighterAboveNyquist()).
    StepFolds everyFigureHeldFolds, wholeEdgesFolds, headFolds, freeStepsFolds, heldStepsFolds;

    // What the steps against the energy above the Nyquist, brought back onto the held figures, came to from the folds
    // handed to them (lighterAfterTheSearches()).
    StepFolds projectedFolds;

    std::vector<std::unique_ptr<LadderTried>> laddersTried;

    // The pressed folds of the first run of the steps, in the order its steps asked for them, and how many the run of
    // the steps under way has asked for (RowFold::pressed()).
    std::vector<std::optional<PressedFound>> pressedInTheFirstRun;
    std::size_t pressedAsked = 0;
};
} // namespace dsp1d::ResponseFold
