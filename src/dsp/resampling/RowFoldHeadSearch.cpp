#include "dsp/resampling/RowFoldSteps.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/EdgeFigures.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/HeadSearch.h"
#include "dsp/resampling/StoredTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

// The search over the head on the exact forms (headSearch()): where the fold taken still puts more above the file's
// Nyquist than the band fold, its samples 1 .. 64 (1 .. 128 where it puts far more) are searched for less there with
// every figure the fold is taken on held, on the four readings that take it; where that still leaves more there, its
// samples 0 .. 128, the first never brought up, from the fold that search comes to, with the fine structure held. The
// readings of the fine structure a search on the head holds are written here, for the pressed passes' search too.

namespace dsp1d::ResponseFold
{
namespace
{
// The samples of the head the search moves, after the first, and the most steps it takes.
constexpr int headSamples = 64, headSteps = 40;

// How far inside its bound each figure is aimed: on the judge's bins, which read the fold as it comes out, by the
// rounding of the forms; on the finer ones, which read it as stored, by as much as the rounding to single precision
// moves a figure (1e-7 to 1e-6 dB, a few millionths of a sample), and a little more.
constexpr double formsInsideDb = 1.0e-7, formsInsideDelay = 1.0e-7;
constexpr double storedInsideDb = 3.0e-6, storedInsideDelay = 3.0e-6;

// Readings on still finer bins and against a reference resampled on its own find a heard band near the line up to
// 1e-4 dB further out than these: a heard band is aimed twice as far inside the margin. On bins eight times finer
// than the finer ones, whose edges fall elsewhere, a long tilted cabinet cut to 1,000 samples from 34.3 kHz at 48 kHz
// whose wide shape these read 1.1e-5 dB better came 3.6e-6 dB worse: on bands that count their edges' bins whole or
// by share, the level and both shapes are aimed this much further inside what the acceptance asks.
constexpr double heardInsideDb = 2.0e-4, edgesInsideDb = 2.0e-5;

// The search runs on the head above for a fold that puts no more than this many times the band fold's energy above
// the Nyquist.
constexpr double farthestOver = 1.15;

// How far the last search within the margin may turn the phase of the bins with content past the folds it starts from
// and would replace, in samples: the long tilted cabinet it brings in turns it 0.026 further; held to a hundredth, it
// comes to no lighter fold, and half of the tenth of a sample at which a turn is heard is left to the other steps.
constexpr double finestTurnSamples = 0.03;

// The room the heads held to the band fold's phase (RowFold::onTheLongerHeadWithTheBandsPhase()) are given past it in
// the programme, in samples: a bin of the fold they start from that lies on that bound has no room, and held to the
// band fold's phase alone, the long very dark cabinet there, whose fold taken lies 2e-7 samples past it, came to no
// head; the acceptance holds them to that phase itself. With 5e-5 to 6e-4 of room it comes to 0.988-0.985 of the band
// fold's energy above the Nyquist, its phase inside the band fold's on every reading.
constexpr double phaseRoomSamples = 1.0e-4;

// Held at each sample's own place, the phase is aimed this far inside the band fold's there: the search holds the
// bins unstored, and storing them turns the worst bin by up to 2e-6 samples; held at the larger of that phase and the
// start's, a long very dark cabinet from 38.65 and 38.69 kHz at 48 kHz came 5e-7 and 2.5e-6 samples past the band
// fold's, where its worst bin, at 125 Hz, lies as the start's. Aimed 1e-5 and 3e-5 inside, the heads come to the same
// energy above the Nyquist within 1e-5 of it.
constexpr double placedInsideSamples = 3.0e-5;

// The most times the heads held at the places are searched, each with the bins the last turned past it held too.
constexpr int placedSearches = 4;

// The longest head is searched once more from the head it came to where that head puts no more than this many times
// the band fold's energy above the Nyquist (RowFold::onTheLongestFromTheNearestHead()): a long very dark cabinet from
// 38.65-38.71 kHz at 44.1 kHz is left there at 1.005-1.012 times it, and comes from there to 0.987-0.999 of it.
constexpr double farthestOverFromTheNearestHead = 1.04;

// Where the head after the first sample leaves the fold a little past farthestOver times the band fold's energy above
// the Nyquist, no search with each band free runs after it; up to this many times it, the search with each band free
// runs in its place on a row these bins hold whole (RowFold::eitherSideInPlaceOf()), and on a longer row the longest
// head is searched from the fold taken and from the head it comes to (RowFold::onTheLongestFromTheNearestHead()). A
// long very dark cabinet from 38.62 and 38.625 kHz at 44.1 kHz is left at 1.152 and 1.151 times it, the same cut to 300
// samples from 38.67 kHz at 1.1506. Further over, very dark and long very dark cabinets from 38.45-38.5 kHz at 44.1
// kHz, left at 1.19-1.21, spent 15 s on that head and came to no less than 1.11.
constexpr double farthestOverWhereNoneRanBefore = 1.16;

// Further over, up to this, it runs on a longer head with more steps. Long tilted and very dark cabinets from 38.7 and
// 38.8 kHz at 44.1 kHz put 1.22-1.27 times the band fold's there; on 64 samples the search stops at 1.10 times it
// however many steps it takes, and on 128 it is still taking 0.5-1 % off every few steps at the 40th. On 128 samples
// and 80 steps the tilted ones come to 0.92-0.97 of the band fold's, the very dark one to 1.13, for 1.5-5 s of search;
// the tilted one cut to 300 samples from 38.69-38.71 kHz searches for 10 s or more and takes none of the heads it comes
// to.
constexpr double farthestOverOnTheLongerHead = 1.3;
constexpr int longerHeadSamples = 128, longerHeadSteps = 80;

// With the first sample in it and every timed band free to cross its time, the search runs on a longer head still
// where the fold puts more than farthestOver times the band fold's there and the longer head leaves it over: a long
// very dark cabinet from 38.7 kHz at 44.1 kHz, 1.27 times it, stops on 128 samples at 1.04 times the fold before the
// top bands were corrected or more, and comes on 256 to 0.983 of it, for 12 s of search against 0.5 s; smooth
// cabinets from 38.7 kHz at 44.1 kHz, 1.16 times it, come on 128 to 0.65 of it in 2 s.
constexpr int longestHeadSamples = 256;

// The search from the crossing head left over (RowFold::searchedFromTheCrossingHead()) runs where that head puts no
// more than this many times the band fold's energy above the Nyquist: the bare impulses it brings in from 38.42-38.49
// kHz at 48 kHz leave it at 1.020-1.026 times it; those from 38.8 kHz at 44.1 and 48 kHz, at 1.08 and 1.06, and a long
// very dark cabinet cut to 1,000 samples from 38.7 kHz at 44.1 kHz, at 1.12, spent 1-3 s each on it to come to no head.
constexpr double farthestOverFromTheCrossingHead = 1.04;

// A head that comes under the band fold's energy above the Nyquist by less than this share of it leaves the row on the
// edge of what it must keep: a few taps from 30.61 kHz at 44.1 kHz read 1.007 times it where the same from 30.6 kHz
// read 0.946. There the search with each band free runs as well (RowFold::lighterEitherSide()).
constexpr double nearlyOverShare = 0.01;

// A figure as reported: ten times finer than it counts as kept to.
constexpr double reportedTolerance = 10 * keptTolerance;

// With the first sample in the head, which moves every bin, the fine structure is held band by band and bin by bin:
// each twenty-fourth-octave band no further out than the fold it starts from has it, by this many dB, and each bin
// with content turned from its own phase by no more than this many samples. Held only on the worst of each, the
// search moved the error from the top band, where the worst lay, into 5-9 kHz, where the cabinet has its content.
constexpr double aroundItsOwnDb = 0.02, aroundItsOwnDelay = 0.005;

// A fold found with the fine structure held may put as much above the Nyquist as this share of the band fold's.
constexpr double heldAboveShare = 0.995;

// With each timed band free, a held bin with no room left may change by this share of its magnitude.
constexpr double noRoomShare = 1.0e-9;

// A figure that reads within the rounding of none leaves no room under a bound of the lesser of two figures less a
// margin, nor under an acceptance that asks it no worse than the fold taken's or better by what a figure counts as kept
// to: a long very dark cabinet from 22.05 kHz at 44.1 kHz that starts with a zero sample, whose fold taken reads its
// level at -1.2e-15 dB on these bins, had every level bound at 0, the search no point inside them and no head, where
// the band fold reads 1.7e-6 dB. No reading tells a figure from none under half what a figure counts as kept to: the
// acceptance holds a head's figure no further out than that, where the figure it is held to leaves less, and the
// search aims each bound at least that far inside it less the rounding to single precision.
constexpr double aboutNone = keptTolerance / 2;
constexpr double aboutNoneAimedDb = aboutNone - storedInsideDb, aboutNoneAimedDelay = aboutNone - storedInsideDelay;

/** The bounds of a reading that holds each figure no worse than the lesser of `one`'s and `other`'s, less `byDb` and
    `byDelay`, or about none where that leaves less, every heard band within `heardDb`. */
HeadBounds noWorseThan (const BandMiss& one, const BandMiss& other, double oneDelay, double otherDelay, double heardDb,
                        double byDb, double byDelay)
{
    constexpr double free = std::numeric_limits<double>::infinity();
    const auto atLeastAboutNone = [] (double bound) { return std::max (bound, aboutNoneAimedDb); };
    return { .levelDb = atLeastAboutNone (std::min (std::abs (one.levelDb), std::abs (other.levelDb)) - byDb),
             .shapeDb = atLeastAboutNone (std::min (one.shapeDb, other.shapeDb) - byDb),
             .wideShapeDb = atLeastAboutNone (std::min (one.wideShapeDb, other.wideShapeDb) - byDb),
             .heardDb = heardDb - byDb,
             .delay = std::max (std::min (oneDelay, otherDelay) - byDelay, aboutNoneAimedDelay),
             .above = free,
             .beyond = free };
}

/** `of`'s figures as the acceptance holds a head to them, better by `byDb` and `byDelay`: each raised to about none
    past those margins where it reads less, so that what is asked of a head leaves it about none and no more. */
EdgeFigures withRoom (EdgeFigures of, double byDb = 0, double byDelay = 0)
{
    of.miss.levelDb = std::max (std::abs (of.miss.levelDb), aboutNone + byDb);
    of.miss.shapeDb = std::max (of.miss.shapeDb, aboutNone + byDb);
    of.miss.wideShapeDb = std::max (of.miss.wideShapeDb, aboutNone + byDb);
    of.delay = std::max (of.delay, aboutNone + byDelay);
    return of;
}

/** `as` on an edge reading as the acceptance holds `head` to it: better by what a figure counts as kept to and the
    delay by what it is reported to, twice where `head`'s latest band is another (keepsEdgesAsWell()), or about none. */
EdgeFigures withRoomFor (const EdgeFigures& head, const EdgeFigures& as)
{
    return withRoom (as, keptTolerance, sameLatestBand (head, as) ? reportedTolerance : 2 * reportedTolerance);
}

/** Whether `candidate` keeps the fine structure no worse than `of`, in each figure. */
bool keptAsStrictly (const FineStructure& candidate, const FineStructure& of)
{
    return candidate.magnitudeDb <= of.magnitudeDb && candidate.delay <= of.delay;
}

Judged withRoom (Judged of)
{
    const auto roomed = withRoom (EdgeFigures { of.miss, of.delay });
    of.miss = roomed.miss;
    of.delay = roomed.delay;
    return of;
}

/** The bands of `fine` past its first `below`. */
FineBands bandsPast (FineBands fine, std::size_t below)
{
    fine.bands.erase (fine.bands.begin(),
                      fine.bands.begin() + static_cast<std::ptrdiff_t> (std::min (below, fine.bands.size())));
    return fine;
}
} // namespace

// The fine structure inside the heard bands (fineStructure()) is held in the head's programme as it reads it: the
// magnitude of each twenty-fourth-octave band on these bins, against the level of those under 8 kHz, as the
// sixth-octave bands are held; and, on the finer bins, which read the phase between these, the change in the bins
// with content, each no more than would turn its phase to the most its delay may come to. The bins are held one to a
// run of a quarter as many as a transform of the head alone has, over which the change moves little, each by the least
// that any bin of its run has left, and by a share of it, which leaves room for that little. The fold is taken only
// where both bins read its fine structure kept.
namespace
{
constexpr int heldPerHeadBin = 4;
constexpr double heldShare = 0.8;
} // namespace

HeadReading fineMagnitudes (const FoldJudge& judge, FFTKernel<double>& fft, const FineBands& fine, double most)
{
    constexpr double free = std::numeric_limits<double>::infinity();
    std::vector<HeardBins> heard;

    for (const auto& band : fine.bands)
        heard.push_back ({ band.hz, band.lo, band.hi - 1 });

    return { &judge,
             &fft,
             std::move (heard),
             {},
             { .levelDb = free,
               .shapeDb = most,
               .wideShapeDb = most,
               .heardDb = most,
               .delay = free,
               .above = free,
               .beyond = free } };
}

std::vector<HeldBin> finePhases (const FoldJudge& judge, const Bins& ofFold, int M, const FineBands& fine, double most,
                                 double aroundItsOwn)
{
    std::vector<HeldBin> held;

    if (fine.bands.empty())
        return held;

    const auto run = static_cast<std::size_t> (std::max (1, judge.size / (heldPerHeadBin * M)));
    const auto first = std::max<std::size_t> (1, fine.bands.front().lo), end = fine.bands.back().hi;

    for (auto from = first; from < end; from += run)
    {
        const auto to = std::min (from + run, end);
        double change = mostChangeAround (judge, ofFold, fine, most, from, to);

        if (aroundItsOwn >= 0)
            change = std::min (change, mostChangeFromItsOwn (judge, ofFold, fine, aroundItsOwn, from, to));

        const HeldBin bin { std::min (from + run / 2, end - 1), change };

        if (std::isfinite (bin.most))
            held.push_back ({ bin.k, heldShare * std::cos (std::numbers::pi / 8) * bin.most });
    }

    return held;
}

namespace
{
/** The bins of `judge` whose phase against its reference the programme holds as timed bands of one bin, each no more
    turned than `most` samples: of each run of bins, as finePhases() runs them, the one with content whose phase in
    the fold whose bins are `ofFold` has the least room left there. A head's change moves little over a run, but the
    phase of a long row's bins, and so their room, moves from bin to bin: a bin held in the middle of its run, its
    change next to none, leaves the change free a few bins off, where the worst bin of the row may lie. */
std::vector<TimedBand> tightestPhaseBins (const FoldJudge& judge, const Bins& ofFold, int M, const FineBands& fine,
                                          double most)
{
    std::vector<TimedBand> timed;

    if (fine.bands.empty())
        return timed;

    const auto run = static_cast<std::size_t> (std::max (1, judge.size / (heldPerHeadBin * M)));
    const auto first = std::max<std::size_t> (1, fine.bands.front().lo), end = fine.bands.back().hi;

    for (auto from = first; from < end; from += run)
    {
        std::size_t tightest = end;
        double least = std::numeric_limits<double>::infinity();

        for (auto k = from; k < std::min (from + run, end); ++k)
            if (const double change = mostChangeAround (judge, ofFold, fine, most, k, k + 1); change < least)
            {
                tightest = k;
                least = change;
            }

        if (tightest != end)
            timed.push_back (
                { judge.bands.targetRate * static_cast<double> (tightest) / judge.size, tightest, tightest });
    }

    return timed;
}

/** `timed` with the bins `too` of `judge` as timed bands of one bin, each once. */
std::vector<TimedBand> alsoTheBins (std::vector<TimedBand> timed, const FoldJudge& judge,
                                    const std::vector<std::size_t>& too)
{
    for (const auto k : too)
        if (std::ranges::find (timed, k, &TimedBand::lo) == timed.end())
            timed.push_back ({ judge.bands.targetRate * static_cast<double> (k) / judge.size, k, k });

    return timed;
}
} // namespace

/** The head search from a fold `taken` whose heard band lies past the searches' aim, yet within the margin, as a fold
    near the line has it: searched as headSearched() searches any other, that band held no further out than it is, the
    head it comes to taken where it keeps the fine structure within what no one hears of the fold taken's; else
    `taken`. A bare impulse from 39 kHz at 48 kHz, 0.989 dB out at the top of what is heard, comes from 1.010 to 0.96 of
    the band fold's energy above the Nyquist, 0.04 dB and 0.03 samples further out in a twenty-fourth of an octave; one
    from 38.7 kHz at 44.1 kHz would come to a fold no lighter, 0.5 dB out there. */
Judged RowFold::headSearchedPastTheAim (Judged taken)
{
    searchingPastTheAim = true;
    auto found = headSearched (Judged (taken));
    searchingPastTheAim = false;

    if (keepsTheFineStructure (fineStructureOf (found.y), withinWhatNoOneHears (fineStructureOf (taken.y))))
        return found;

    return taken;
}

/** The head search from `taken` (headSearched()); where it comes to no fold but `taken`, which still puts more above
    the file's Nyquist than the band fold, the head with the first sample in it searched once more from `taken` with the
    phase of every bin the fine structure is read on held in the programme as the acceptance holds it (fineDelays()),
    taken where it comes to the band fold's energy there; only where a head was refused for turning such a bin, as the
    search costs very dark and long very dark cabinets from 38.45-38.5 kHz at 44.1 kHz 4-5 s and finds nothing. Held on
   the finer bins alone, the heads of a bare impulse from 24.57 kHz at 44.1 kHz turned a bin of these 0.0010-0.0016
   samples past the fold they were held to, every one was refused, and the fold kept 0.8 % more above the file's Nyquist
   than the fold before the top bands were corrected; so held it comes to 0.98 of the fold taken's there. Held so in
   every search, the programme moved heads that the acceptance took before, and a head taken early in the search cut off
   a lighter one later, or one nearer the response in its fine structure: a smooth cabinet from 38.7 kHz at 44.1 kHz
   came to 1.6 times the energy above the Nyquist it comes to without it, a few taps from 38.8 kHz at 44.1 kHz 0.47 dB
   out in a twenty-fourth of an octave against 0.03. */
Judged RowFold::headSearchedThenWithEachBinsPhase (Judged taken)
{
    searchingBeforeEachBinsPhase = true;
    headTurnedOnTheseBins = headRefusedFurtherOnTheFinest = false;
    auto found = headSearched (Judged (taken));
    searchingBeforeEachBinsPhase = false;

    if (found.y != taken.y || taken.miss.heardDb > heardMarginDb || !headTurnedOnTheseBins)
        return headSearchedWithinTheMargin (taken, std::move (found));

    holdingEachBinsPhase = true;
    auto held = headSearched (Judged (taken), Head::withTheFirst);
    holdingEachBinsPhase = false;

    if (held.y != taken.y && held.above <= byBand.above * (1 + heldToleranceShare))
        return held;

    return headSearchedWithinTheMargin (taken, std::move (found));
}

/** Where the head search from `taken` came to `found`, still more above the file's Nyquist than the band fold, the
    same search once more with heads allowed further out than the fold taken on the finest bins, within the margin
    (heardNoFurtherOnTheFinest()); its fold taken in `found`'s place only where it comes to the band fold's energy
    there and turns the phase of the bins with content, on the finer bins, no more than finestTurnSamples past both
    `taken`'s and `found`'s; where it comes to none under the band fold's energy there, the heads with the first sample
    held to the head it found free of the fine structure (heldToTheFreeHead()); where that search does not run or its
    fold is not taken, on a long row, the heads held to the longer head (onTheLongerHeadWithTheBandsPhase()); where
    `found` comes under the band fold's energy there but the search turned the phase at each sample's own place past
    the band fold's, those heads held to that phase (underTheBandFoldPastItsPhase()). Only here: allowed so in every
   search, a head taken early moved every step after it, and 21 rows that passed moved, three of them turning that phase
   0.016-0.038 samples past the fold they had. The long tilted cabinet cut to 300 samples from 38.7 kHz at 44.1 kHz
   comes so from 1.25 to 0.83 of the band fold's energy there, its phase turned 0.026 samples further. */
Judged RowFold::headSearchedWithinTheMargin (const Judged& taken, Judged found)
{
    if (searchingWithinTheMargin || taken.miss.heardDb > heardMarginDb)
        return found;

    if (!(found.above > byBand.above * (1 + heldToleranceShare)))
        return underTheBandFoldPastItsPhase (taken, std::move (found));

    // Where no head was refused for reading further out on the finest bins than its start, this search takes every
    // head the first took and comes to `found` again: a bare impulse cut to 300 samples from 38.8 kHz at 48 kHz spent
    // half as long again folding in it.
    if (!headRefusedFurtherOnTheFinest)
        return onTheLongerHeadWithTheBandsPhase (taken, std::move (found));

    searchingWithinTheMargin = true;
    searchingBeforeEachBinsPhase = true;
    freeWithinTheMargin.reset();
    auto within = headSearched (Judged (taken));

    auto held = within.above > byBand.above * (1 + heldToleranceShare) ? heldToTheFreeHead (taken) : std::nullopt;
    freeWithinTheMargin.reset();
    searchingBeforeEachBinsPhase = false;
    searchingWithinTheMargin = false;

    if (held)
        return std::move (*held);

    if (within.y == found.y || within.above > byBand.above * (1 + heldToleranceShare))
        return onTheLongerHeadWithTheBandsPhase (taken, std::move (found));

    const double turned = fineOnFiner (within.y).delay,
                 most = std::min (fineOnFiner (taken.y).delay, fineOnFiner (found.y).delay) + finestTurnSamples;

    return turned > most ? onTheLongerHeadWithTheBandsPhase (taken, std::move (found)) : within;
}

/** Where the search within the margin comes to no head under the band fold's energy above the Nyquist but found one
    free of the fine structure that it refused for moving it (`freeWithinTheMargin`), the head with the first sample in
    it and each timed band free, searched from `taken` held to that head (eitherSideSearched(), which comes only to a
    fold under the band fold's energy there); taken where it keeps the fine structure within what no one hears of
    `taken`'s, on these bins and the finer ones. Held to the fine structure of the head found with it held, that search
   stops short of the band fold's energy there: a long very dark cabinet cut to 1,000 samples from 38.7 kHz at 44.1 kHz
   came to 1.007 times it, and the steps after it kept a fold 1.11 times it, 1.76 dB out in a twenty-fourth of an octave
   and its phase turned a sample. Held to the free head, 1.125 times it and 0.56 dB / 0.057 samples out on the finer
   bins, it comes to 0.993 of it, 0.50 dB / 0.046 samples out there against `taken`'s 0.42 / 0.011. */
std::optional<Judged> RowFold::heldToTheFreeHead (const Judged& taken)
{
    if (!freeWithinTheMargin)
        return std::nullopt;

    auto held = eitherSideSearched (taken, *freeWithinTheMargin);

    if (!held)
        return std::nullopt;

    const auto keeps = [] (const FineStructure& of, const FineStructure& ofTaken)
    { return keepsTheFineStructure (of, withinWhatNoOneHears (ofTaken)); };

    if (!keeps (fineStructureOf (held->y), fineStructureOf (taken.y))
        || !keeps (fineOnFiner (held->y), fineOnFiner (taken.y)))
        return std::nullopt;

    return held;
}

/** Where every head search from `taken` leaves the fold (`found`) over the band fold's energy above the Nyquist on a
    row longer than these bins, and the head after the first sample ran on 64 samples (`taken` no more than
    farthestOver times the band fold's there): that head searched on the longer head, then the head with the first
    sample in it and each timed band free, searched from `taken` held to it, its fine structure on the finer bins held
    no further out than `found`'s in its bands and its phase no further turned than the band fold's or `taken`'s,
    where that is more, with phaseRoomSamples of room; taken where it comes to the band fold's energy there, turns that
    phase no further than those do, as it comes out and as stored on the finer bins and stored against the row at each
    sample's own place (fineAtTheirPlaces()), and keeps the fine structure on these bins within what no one hears of
    `taken`'s; else `found`. A long very dark cabinet from 38.7 kHz at 48 kHz, whose heads on 64
    samples leave it at 1.043 times the band fold's there, comes after the first sample on 128 to 1.036, its phase
    turned 0.041 samples where the band fold turns it 0.016; held to that head alone, the heads with the first sample
    come to 0.966, the phase turned 0.032; held so, to 0.987, the phase as the band fold's and the bands as `found`'s.
    Held to the head on 64 samples, they come to none under 1.007 on the longer head and 1.029 on the longest. Where
    `taken` puts more, the head after the first sample ran on the longer head already, and the longest head is
    searched once more instead (onTheLongestFromTheNearestHead()). The finer bins do not see every bin's phase between
   them: from 38.65-38.75 kHz they read such folds 2e-5 to 2e-4 samples inside the band fold's, where read at the places
   they came 0.001-0.004 samples past it. Where the head is refused for its phase alone, there or on the finer bins, it
   is searched again with that phase held in the programme too (holdThePhaseAtTheirPlaces()), aimed placedInsideSamples
   inside the band fold's there, and taken as above where it turns it no further than the band fold's:
   from 38.69, 38.695 and 38.75 kHz the heads come so to 0.98 of the band fold's energy above the Nyquist and from 38.65
   kHz to 0.9997 of it, their phase there 3e-5 samples inside the band fold's. Where the head is refused for its energy
   there and its phase is past too, it is searched so from that head: from 38.654 kHz it came to 1.000038 of the band
   fold's energy, its phase at the places 6e-4 samples past the band fold's; searched again from the start with that
   phase held, to 1.00038, and from that head, to 0.9974, its phase 3e-5 samples inside. Where the heads held so took
   none, each refused for the phase the finer bins read alone, they are searched once more with the phase of every bin
   with content held there, as the acceptance reads it: the programme holds one bin of each run, and a run whose bin has
   no room left, as where the fold held to has its worst bin there, is not held at all. A long tilted cabinet from 30.6
   kHz at 44.1 kHz a billionth quieter, whose heads held to the longer head's 0.059 samples there read 0.087, comes so
   to 0.77 of the band fold's energy above the Nyquist and, held at the places too, to 0.71; from 30.59 and 30.601 kHz
   the fold comes 31 % and 26 % lighter there. */
Judged RowFold::onTheLongerHeadWithTheBandsPhase (const Judged& taken, Judged found)
{
    if (judged == whole.length)
        return found;

    if (taken.above > byBand.above * farthestOver)
        return onTheLongestWithTheMarginsOnTheFoldTaken (taken, std::move (found));

    searchingOnTheLongerHead = true;
    auto longer = headSearched (Judged (taken), Head::afterTheFirst);
    searchingOnTheLongerHead = false;

    if (longer.y == taken.y)
        return found;

    const double phaseMost = std::max (fineOnFiner (band).delay, fineOnFiner (taken.y).delay),
                 bandPlaced = phaseAtTheirPlaces (band),
                 placedMost = std::max (bandPlaced, phaseAtTheirPlaces (taken.y));

    // The head held so, its phase at the places held too where `placedHeld` is finite, taken where it turns that
    // phase no further than `placedTaken`; whether the last was refused for its phase alone, on any of the three
    // readings. On the finer bins the programme gives the head phaseRoomSamples past the hold: a long very dark
    // cabinet from 38.655 kHz at 48 kHz came 5e-6 samples past it there, and 9e-4 past the band fold's at the places.
    bool turnedTooFar = false;
    std::vector<double> lastHeld;
    // The head refused for its energy above the Nyquist with its phase turned too far as well, and the head the
    // searches held at the places start from, where they start from one.
    std::optional<Judged> overAndTurned;
    const Judged* from = nullptr;
    const auto heldSo = [&] (double placedHeld, double placedTaken) -> std::optional<Judged>
    {
        turnedTooFar = false;
        heldFineMost = { fineOnFiner (found.y).magnitudeDb, phaseMost + phaseRoomSamples };
        heldPhaseAtTheirPlaces = placedHeld;
        HeadRun came;
        auto held = headSearched (taken, Head::withTheFirstEitherSide, &longer, false, &came, from);

        if (held.y == taken.y && came.turnedOnTheFinerBinsAlone)
        {
            const bool onFiner = std::exchange (holdingEachFinerBinsPhase, true);
            held = headSearched (taken, Head::withTheFirstEitherSide, &longer, false, nullptr, from);
            holdingEachFinerBinsPhase = onFiner;
        }
        heldFineMost = { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity() };
        heldPhaseAtTheirPlaces = std::numeric_limits<double>::infinity();

        if (held.y == taken.y
            || !keepsTheFineStructure (fineStructureOf (held.y), withinWhatNoOneHears (fineStructureOf (taken.y))))
            return std::nullopt;

        const bool turned =
            fineOnFiner (held.y).delay > phaseMost
            || storedPhaseOnFiner (held.y) > std::max (storedPhaseOnFiner (band), storedPhaseOnFiner (taken.y))
            || !(phaseAtTheirPlaces (held.y) <= placedTaken);

        if (held.above > byBand.above * (1 + heldToleranceShare))
        {
            if (turned && !std::isfinite (placedHeld))
                overAndTurned = std::move (held);

            return std::nullopt;
        }

        turnedTooFar = turned;
        lastHeld = held.y;
        return turnedTooFar ? std::nullopt : std::optional<Judged> (std::move (held));
    };

    auto held = heldSo (std::numeric_limits<double>::infinity(), placedMost);

    // Refused for its energy with its phase past too, the searches held at the places start from that head.
    if (!held && !turnedTooFar && overAndTurned)
    {
        from = &*overAndTurned;
        turnedTooFar = true;
        lastHeld = overAndTurned->y;
    }

    // Held again, each time with the bins the last head turned past that phase held too, the worst of each run.
    const double placedHeld = bandPlaced - placedInsideSamples;

    for (int again = 0; !held && turnedTooFar && std::isfinite (bandPlaced) && again < placedSearches; ++again)
    {
        held = heldSo (placedHeld, bandPlaced);

        if (!held && turnedTooFar)
            for (const auto k : turnedPastAtTheirPlaces (lastHeld, placedHeld, longerHeadSamples + 1))
                if (std::ranges::find (placedBinsHeldToo, k) == placedBinsHeldToo.end())
                    placedBinsHeldToo.push_back (k);
    }

    placedBinsHeldToo.clear();
    return held ? std::move (*held) : found;
}

/** Where the head search from `taken` came to `found` under the band fold's energy above the Nyquist on a long row,
    `taken` no more than farthestOver times it there, but turned the phase at each sample's own place
    (fineAtTheirPlaces()) past the band fold's where `taken` had it no further, or a hair further with `found` on the
    edge of that energy (nearlyInsideTheBandsPhase()): the heads held to the band fold's phase
    (onTheLongerHeadWithTheBandsPhase()), their fold taken where it puts no more there than `found` and turns that phase
    no further than the band fold's; else `found`. A long very dark cabinet from 38.749 kHz at 48 kHz, whose fold taken
    read 0.031614 samples there where the band fold reads 0.031618, came so to 0.9998 of the band fold's energy there,
    its phase 0.0408 (from 38.75 kHz the head search leaves it over, and the heads held so come to 0.975 of it, their
    phase 0.0316); held so, it comes to 0.975 of it, its phase 0.0316. Where `taken`'s phase there is already past the
    band fold's and `found` well under that energy, the heads are held to `taken`'s and this step cannot take them: run
    there too, it came to no head on eleven of the 420 long rows of a table of cabinets and rates, and folded them 1.5
    to 5.5 times as long. */
Judged RowFold::underTheBandFoldPastItsPhase (const Judged& taken, Judged found)
{
    if (judged == whole.length || taken.above > byBand.above * farthestOver)
        return found;

    const auto ofBand = fineAtTheirPlaces (band), ofTaken = fineAtTheirPlaces (taken.y);

    if (!ofBand || !ofTaken
        || !(ofTaken->delay <= ofBand->delay || nearlyInsideTheBandsPhase (taken, found, *ofTaken, *ofBand)))
        return found;

    const auto ofFound = fineAtTheirPlaces (found.y);

    if (!ofFound || !(ofFound->delay > ofBand->delay))
        return found;

    auto held = onTheLongerHeadWithTheBandsPhase (taken, Judged (found));
    const auto ofHeld = held.y == found.y ? std::nullopt : fineAtTheirPlaces (held.y);

    if (!ofHeld || !(ofHeld->delay <= ofBand->delay) || !(held.above <= found.above))
        return found;

    return held;
}

/** Whether the fold `taken`, over the band fold's energy above the Nyquist, with its phase at each sample's own place
    (`ofTaken` there, against the band fold's `ofBand`) past that fold's by no more than the heads held to it are
    aimed inside it, came in the head search to `found` on the edge of that energy, under it by less than
    nearlyOverShare of it. Long very dark cabinets from 38.748 kHz at 48 kHz and 38.75 kHz at 48.01 kHz, whose folds
    taken read 2.9e-7 and 1.4e-6 samples past the band fold's phase there, came to 0.99996 and 0.9994 of its energy
    with that phase turned 0.0087 and 0.026 samples past it; held to it, to 0.976 and 0.979, their phase 4e-5 and 2e-5
    samples inside. A long very dark cabinet from 22.1 kHz at 44.1 kHz after a zero sample and a long tilted one from
    38.7 kHz at 48 kHz, whose folds taken lie as near that phase and whose heads come to 0.80 and 0.95 of that energy,
    came held so to no head and folded up to twice as long; 37 of the 420 long rows of a table of cabinets and rates lie
    3e-7 to 5e-6 samples past that phase with no head to search, their folds taken not over that energy. */
bool RowFold::nearlyInsideTheBandsPhase (const Judged& taken, const Judged& found, const FineStructure& ofTaken,
                                         const FineStructure& ofBand) const
{
    return taken.above > byBand.above * (1 + heldToleranceShare) && ofTaken.delay <= ofBand.delay + placedInsideSamples
           && found.above > byBand.above * (1 - nearlyOverShare);
}

/** Where the fold `taken`, within the margin, still puts more above the Nyquist than the band fold, as most folds of
    rows from rates just off the usual ones do: the fold whose samples 1 .. 64, or 1 .. 128 where it puts far more
    (onTheLongerHead), the search on the exact forms finds with the least there on the finer bins, every figure held on
    four readings at once, as the acceptance reads them: these bins, no worse than both the fold taken and the band
    fold, and no more above the Nyquist or above the highest heard band than the fold taken; the finer bins, no worse
    than both there and than the fold taken as stored; and, as stored, bands that count their edges' bins whole and by
    share, each figure better than the fold taken's by as much as a figure counts as kept to, its delay by twice as much
    as the figures are reported to. Each timed band stays on the side of its time the fold taken has it, so that a
    reading against another reference, which moves each band's delay by its own small amount, cannot turn a band from
    early to late. The first sample is not moved here (but see below). The fold is taken where, judged as every fold is,
   it keeps every figure no worse than both folds on these bins and on the finer ones, and as stored no worse than the
   fold taken, as the search with every figure held takes one: of the heads the search comes to, each lighter than the
   one before, the lightest so taken. A row longer than these bins is searched where the finer transform holds it whole
    (finerHoldsTheWholeRow()), as the search with every figure held searches it: three of the four readings, and every
    check as stored, then read all of it. Where that head does not keep the fine structure inside the bands
    (keepsTheFineStructure()), the search runs again with it held in its programme, and the head it comes to is taken
    in its place where it keeps every figure above but the energy above the Nyquist, which need only be no more than
    the band fold's, or than the first head's where that is more. */
Judged RowFold::headSearched (Judged taken)
{
    if (!searchingBeforeEachBinsPhase)
    {
        crossingHeadLeft.reset();
        longestFromTakenLeft.reset();
        auto found = headSearchedThenWithEachBinsPhase (Judged (taken));
        return searchedFromTheCrossingHead (taken, std::move (found));
    }

    if (taken.miss.heardDb > heardMarginDb && !searchingPastTheAim)
        return headSearchedPastTheAim (std::move (taken));

    HeadRun afterTheFirst;
    turnedFurtherOnTheFinest.reset();
    auto found = headSearched (Judged (taken), Head::afterTheFirst, nullptr, false, &afterTheFirst);
    const auto turned = std::exchange (turnedFurtherOnTheFinest, std::nullopt);

    if (auto withTheFirst = withTheFirstFromTheHead (found))
        return lighterEitherSide (taken, found, std::move (*withTheFirst));

    if (auto fromTaken = withTheFirstFromTheFoldTaken (taken, found))
        return std::move (*fromTaken);

    if (cameToNoHead (taken, found, afterTheFirst)
        && std::ranges::find (noHeadFrom, taken.y, &Judged::y) == noHeadFrom.end())
        noHeadFrom.push_back (taken);

    if (auto eitherSide = eitherSideInPlaceOf (taken, found))
        return std::move (*eitherSide);

    if (auto crossed = crossingTheirTimes (taken, found))
        return std::move (*crossed);

    if (auto eitherSide = eitherSideInPlaceOfTheTurned (taken, found, turned))
        return std::move (*eitherSide);

    if (found.y == taken.y)
        return found;

    return lighterEitherSide (taken, found, Judged (found));
}

/** Where the head after the first sample (`found`), or the head with the first sample searched from it, comes under the
    band fold's energy above the Nyquist (`head`) by less than nearlyOverShare of it: the head with the first sample in
    it and each timed band free, held to `found` and searched as in eitherSideInPlaceOf(), taken in `head`'s place
    where it puts less there and keeps the fine structure, on these bins and the finer ones, no worse than `head`. The
    steps above take the first head that comes under: a bare impulse from 30.6 kHz at 48 kHz, whose head with the
    first sample came to 0.996 of the band fold's energy there, comes so to 0.989 of it, its fine structure closer too;
    where the search of that head stopped at its first step, the search with each band free had run in its place and
    come to 0.991. Held only within what no one hears past `found`, the head with each band free took a few taps from
    38.8 kHz at 88.2 kHz to 0.33 dB and 0.078 samples off below 12 kHz, where the head it replaced kept 0.17, 0.03. */
Judged RowFold::lighterEitherSide (const Judged& taken, const Judged& found, Judged head)
{
    if (!(head.above <= byBand.above * (1 + heldToleranceShare)) || head.above < byBand.above * (1 - nearlyOverShare)
        || found.above > byBand.above * farthestOver)
        return head;

    const auto keeps = [] (const FineStructure& of, const FineStructure& ofHead)
    { return of.magnitudeDb <= ofHead.magnitudeDb && of.delay <= ofHead.delay; };

    if (auto eitherSide = eitherSideSearched (taken, found);
        eitherSide && eitherSide->above < head.above
        && keeps (fineStructureOf (eitherSide->y), fineStructureOf (head.y))
        && keeps (fineOnFiner (eitherSide->y), fineOnFiner (head.y)))
    {
        if (!holdingTheFitted)
            eitherSideReplaced.push_back ({ eitherSide->y, found });

        return std::move (*eitherSide);
    }

    return head;
}

/** Where every head above still leaves more above the file's Nyquist than the band fold: the head after the first
    sample searched from `taken` with each timed band free to cross its time within its bound, which is what the
    acceptance reads, and the head with the first sample in it searched from the head that comes to; taken where one
    of them comes to the band fold's energy there. Held on its side, a band the programme brings onto its time stays
    there: a bare impulse from 30.6 kHz at 44.1 kHz stopped at 0.975 of the energy it started from with a dozen of its
    40 timed bands held on their time and its delay at 2.2e-4 samples against a bound of 1.5e-3, and the programme of
    the head with the first sample failed at its first step from that fold. Free to cross, the head after the first
    came to about as little, 0.975, but with its delay at the bound, and the head with the first sample from there to
    0.99 of the band fold's energy, its delay 1.2e-3. None where neither comes under. The rows it brings in leave the
    head after the first sample at 1.003-1.02 times the band fold's there; where that head leaves more than
    farthestOver times it, it does not run, as the search with each band free in place of that head does not
    (eitherSideInPlaceOf()): there the search runs on the longer head, and a long tilted cabinet cut to 300 samples
    from 38.7 kHz at 44.1 kHz, left at 1.25 times it, spent 4.9 s on it to come to no head, a very dark one cut to 1,000
    samples from 38.5 kHz at 44.1 kHz, left at 1.20, 5.5 s for a fold the steps after it did not keep. */
std::optional<Judged> RowFold::crossingTheirTimes (const Judged& taken, const Judged& found)
{
    const auto comesUnder = [this] (const Judged& head)
    { return head.above <= byBand.above * (1 + heldToleranceShare); };

    if (comesUnder (found) || found.above > byBand.above * farthestOver)
        return std::nullopt;

    auto crossed = headSearched (Judged (taken), Head::afterTheFirstEitherSide);

    if (crossed.y == taken.y)
        return std::nullopt;

    if (comesUnder (crossed))
        return crossed;

    if (auto withTheFirst = headSearched (crossed, Head::withTheFirst); comesUnder (withTheFirst))
        return withTheFirst;

    if (!crossingHeadLeft)
        crossingHeadLeft = std::move (crossed);

    return std::nullopt;
}

/** Where every head search from `taken` leaves the fold (`found`) over the band fold's energy above the Nyquist and
    the first crossing head it came to was left over too: the head with the first sample in it and each timed band
    free, held to `taken`'s figures as every search above is, searched from that crossing head, which keeps them;
    taken where it comes to the band fold's energy there, else `found`. A bare impulse from 38.45 kHz at 48 kHz, whose
    crossing head and the head with the first sample from it came to 1.023 and 1.0027 times the band fold's energy
    there and whose fold was left at 1.024, comes so to 0.956 of it, every figure inside the band fold's. The same
    search from `taken` itself comes to no head there; from the crossing head held to its own figures, which it lies on
    and which a head must beat on the stored edges by a delay margin, it came to 0.963, but from 38.451 kHz its
    programme failed at its first step. Only here, after every other search: searched where the crossing head is left,
    before the search with each bin's phase held (headSearchedThenWithEachBinsPhase()), it took a head that cut off a
    lighter fold of that search on a bare impulse from 24.57 kHz at 44.1 kHz. Nor where the crossing head puts more than
   farthestOverFromTheCrossingHead times the band fold's there. */
Judged RowFold::searchedFromTheCrossingHead (const Judged& taken, Judged found)
{
    auto crossed = std::exchange (crossingHeadLeft, std::nullopt);

    if (!crossed || !(found.above > byBand.above * (1 + heldToleranceShare))
        || crossed->above > byBand.above * farthestOverFromTheCrossingHead)
        return found;

    if (auto eitherSide = headSearched (taken, Head::withTheFirstEitherSide, nullptr, false, nullptr, &*crossed);
        eitherSide.y != taken.y && eitherSide.above <= byBand.above * (1 + heldToleranceShare))
        return eitherSide;

    return found;
}

/** Where every head search from `taken`, which puts more than farthestOver times the band fold's energy above the
    Nyquist, leaves the fold (`found`) over the band fold's there, by no more than farthestOver times it, on a row
    longer than these bins: the head with the first sample in it and each timed band free, on the longest head and
    held to `found`, searched from `taken` as eitherSideSearched() searches it (further over, it does not run there,
    and the heads above come to no less than 1.11 times it); where the head it comes to (`nearest`) is left over, by no
    more than farthestOverFromTheNearestHead times the band fold's there, the same search once more from that head, its
    fine structure on the finer bins and its phase at each sample's own place held no further out than `found`'s or
    `nearest`'s, where that is more; taken where it comes to the band fold's energy there and keeps the fine structure
    no further out than those do on these bins, on the finer ones, as stored and at the places; else `found`. The
    search is set up about the head it starts from, each band held around its own there and its first steps sized to
    that head: from `taken` a long very dark cabinet from 38.65, 38.69 and 38.71 kHz at 44.1 kHz stops after 11-17
    of its 80 steps, gaining next to nothing, at 1.012, 1.005 and 1.009 times the band fold's energy there (from 38.7
    kHz at 0.997, under it), and from there comes to 0.999, 0.988 and 0.991 of it, its fine structure nearer the
    response than `found`'s. Where the head turns the phase at the places past that hold, as from 38.69 kHz 0.0849
    samples against 0.0598, it is searched again with the bins it turned past held too, at most placedSearches times,
    as in onTheLongerHeadWithTheBandsPhase(). Where none of that is taken, all of it once more with the phase of every
    bin with content held in the programme, on these bins and on the finer ones, as the acceptance reads it: the
    programme holds the finer bins' phase on the least roomy bin of each run and these bins' not at all, and the
    bins between turn. From 38.63 and 38.64 kHz the heads came to 0.998 and 0.997 of the band fold's energy there and
    were refused for a phase on these bins of 0.052 samples against `found`'s 0.036; from 38.695 kHz to 0.987, refused
    for 0.0539 on the finer bins against 0.0533, and the head taken came to 1.0036. So held, they come to 0.9986,
    0.9976 and 0.987 of it. Where `found` is left a little further over, up to farthestOverWhereNoneRanBefore times
    it, no search with each band free ran before, and this one runs from `taken` itself: from 38.625 kHz, left at
    1.1505, the longest head comes to 1.015 and from there to 0.9991 of it. Where the run from `taken` took none of
    the heads it came to, each refused for the phase these bins read alone, it runs once more with every bin's phase
    held, and so does the search from the head it comes to: from 38.659 kHz its one head came to 1.0059 and was refused
    for 0.051 samples against 0.043; so held, it comes to 1.006 and from there to 0.992. */
Judged RowFold::onTheLongestFromTheNearestHead (const Judged& taken, Judged found)
{
    // Past farthestOver, no search with each band free ran before this one (eitherSideInPlaceOf()).
    const double farthest = found.above > byBand.above * farthestOver ? farthestOverWhereNoneRanBefore : farthestOver;

    if (!(found.above > byBand.above * (1 + heldToleranceShare)) || found.above > byBand.above * farthest)
        return found;

    auto left = std::exchange (longestFromTakenLeft, std::nullopt);
    const bool runLeft = left && left->from == taken.y && left->heldTo == found.y
                         && left->pastTheAim == searchingPastTheAim && left->withinTheMargin == searchingWithinTheMargin
                         && left->eachBinsPhase == holdingEachBinsPhase;
    HeadRun reached = runLeft ? left->reached : HeadRun {};
    auto nearest = runLeft
                       ? std::move (left->came)
                       : headSearched (Judged (taken), Head::withTheFirstEitherSideLongest, &found, false, &reached);

    const auto withEveryPhaseHeld = [this] (const auto& search)
    {
        const bool onThese = std::exchange (holdingEachBinsPhase, true),
                   onFiner = std::exchange (holdingEachFinerBinsPhase, true);
        auto held = search();
        holdingEachBinsPhase = onThese;
        holdingEachFinerBinsPhase = onFiner;
        return held;
    };

    // Where that run took none of its heads, each refused for the phase these bins read alone, it runs once more with
    // every bin's phase held, and the search from the head it comes to holds it too.
    const bool heldFromTheStart = nearest.y == taken.y && reached.turnedOnTheseBinsAlone;

    if (heldFromTheStart)
        nearest = withEveryPhaseHeld (
            [&] { return headSearched (Judged (taken), Head::withTheFirstEitherSideLongest, &found); });

    if (nearest.y == taken.y || nearest.above > byBand.above * farthestOverFromTheNearestHead)
        return found;

    const auto most = mostOfEither (found, nearest);

    const auto fromTheNearest = [&]
    {
        std::optional<Judged> taking;

        for (int again = 0; !taking && std::isfinite (most.placed) && again < placedSearches; ++again)
        {
            auto held = fromTheNearestHeldTo (taken, found, nearest, most);

            if (!keepsTheMostOfEither (held, taken, most))
                break;

            if (phaseAtTheirPlaces (held.y) <= most.placed)
                taking = std::move (held);
            else
                for (const auto k :
                     turnedPastAtTheirPlaces (held.y, most.placed - placedInsideSamples, longestHeadSamples + 1))
                    if (std::ranges::find (placedBinsHeldToo, k) == placedBinsHeldToo.end())
                        placedBinsHeldToo.push_back (k);
        }

        placedBinsHeldToo.clear();
        return taking;
    };

    if (!heldFromTheStart)
        if (auto taking = fromTheNearest())
            return std::move (*taking);

    auto held = withEveryPhaseHeld (fromTheNearest);
    return held ? std::move (*held) : found;
}

/** Where the search from the nearest head on the longest head takes nothing (onTheLongestFromTheNearestHead()), the
    same search from that head once more with each timed band's delay as stored held no further inside the fold
    taken's than the acceptance asks where the latest band stays the same, once what a figure is reported to, not
    twice, and taken on the same checks. There the programme comes to a head it cannot leave within its bounds, its
    last step a fiftieth of its region long, held most by those delays: a long very dark cabinet from 38.645 kHz at
    44.1 kHz came from the nearest head, 1.0198 times the band fold's energy above the Nyquist, to 1.0025 of it,
    whatever the region it started with or grew by, and so held comes to 0.9988 of it. */
Judged RowFold::onTheLongestWithTheStoredDelaysRoom (const Judged& taken, Judged found)
{
    auto came = onTheLongestFromTheNearestHead (taken, Judged (found));

    if (came.y != found.y || !(found.above > byBand.above * (1 + heldToleranceShare))
        || found.above > byBand.above * farthestOver)
        return came;

    const auto nearest = headSearched (Judged (taken), Head::withTheFirstEitherSideLongest, &found);

    if (nearest.y == taken.y || nearest.above > byBand.above * farthestOverFromTheNearestHead)
        return found;

    const auto most = mostOfEither (found, nearest);

    if (!std::isfinite (most.placed))
        return found;

    const bool asChecked = std::exchange (holdingTheStoredDelayAsChecked, true);
    auto held = fromTheNearestHeldTo (taken, found, nearest, most);
    holdingTheStoredDelayAsChecked = asChecked;

    if (!keepsTheMostOfEither (held, taken, most) || phaseAtTheirPlaces (held.y) > most.placed)
        return found;

    return held;
}

/** Where the searches on the longest head take nothing (onTheLongestWithTheStoredDelaysRoom()), with `found` over the
    band fold's energy above the Nyquist by no more than farthestOverWhereNoneRanBefore times it: the same searches
    from the fold taken once more, each figure as stored on the bands that count their edges' bins whole and by share
    held better than the fold taken's by the acceptance's margins and no worse than `found`'s, and taken on the same
    checks. Held to `found` as every search held to another fold is, a head must better the lesser of the two by
    those margins; but `found` is a head that bettered the fold taken by them already, so the margins count twice: a
    long very dark cabinet from 38.62 kHz at 44.1 kHz, whose `found` reads its delay 2.0e-4 samples and its level
    3.3e-5 dB inside the fold taken's on those bands, had its heads held 4.1e-4 samples and 6.6e-5 dB inside, and the
    programme came from the nearest head, 1.025 times the band fold's energy there, to a head it could not leave
    within those bounds at 1.009 of it (1.005 searched on from there again and again), held most by that level and
    the timed bands' delays; so held, it comes to 1.012 and from there to 0.997 of it, every figure inside `found`'s.
 */
Judged RowFold::onTheLongestWithTheMarginsOnTheFoldTaken (const Judged& taken, Judged found)
{
    auto came = onTheLongestWithTheStoredDelaysRoom (taken, Judged (found));

    if (came.y != found.y || !(found.above > byBand.above * (1 + heldToleranceShare))
        || found.above > byBand.above * farthestOverWhereNoneRanBefore)
        return came;

    const bool onTaken = std::exchange (holdingTheMarginsOnTheFoldTaken, true);
    auto held = onTheLongestFromTheNearestHead (taken, std::move (found));
    holdingTheMarginsOnTheFoldTaken = onTaken;
    return held;
}

/** The furthest out of `found` and `nearest` on each reading a head searched from the nearest head is held to: the
    fine structure on these bins and on the finer ones, the phase stored on the finer ones and at each sample's place.
 */
RowFold::MostOfEither RowFold::mostOfEither (const Judged& found, const Judged& nearest)
{
    const auto most = [] (const FineStructure& one, const FineStructure& other) {
        return FineStructure { std::max (one.magnitudeDb, other.magnitudeDb), std::max (one.delay, other.delay) };
    };

    return { most (fineStructureOf (found.y), fineStructureOf (nearest.y)),
             most (fineOnFiner (found.y), fineOnFiner (nearest.y)),
             std::max (storedPhaseOnFiner (found.y), storedPhaseOnFiner (nearest.y)),
             std::max (phaseAtTheirPlaces (found.y), phaseAtTheirPlaces (nearest.y)) };
}

/** The longest head searched from `nearest`, its fine structure on the finer bins and its phase at each sample's place
    held to `most`. */
Judged RowFold::fromTheNearestHeldTo (const Judged& taken, const Judged& found, const Judged& nearest,
                                      const MostOfEither& most)
{
    heldFineMost = { most.finer.magnitudeDb, most.finer.delay + phaseRoomSamples };
    heldPhaseAtTheirPlaces = most.placed - placedInsideSamples;
    auto held = headSearched (taken, Head::withTheFirstEitherSideLongest, &found, false, nullptr, &nearest);
    heldFineMost = { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity() };
    heldPhaseAtTheirPlaces = std::numeric_limits<double>::infinity();
    return held;
}

/** Whether `held` moved from `taken`, comes to the band fold's energy above the Nyquist and keeps its fine structure
    and stored phase within `most`; its phase at each sample's place is the caller's to read. */
bool RowFold::keepsTheMostOfEither (const Judged& held, const Judged& taken, const MostOfEither& most)
{
    const auto finer = fineOnFiner (held.y);

    return held.y != taken.y && !(held.above > byBand.above * (1 + heldToleranceShare))
           && keepsTheFineStructure (fineStructureOf (held.y), most.fine)
           && !(finer.magnitudeDb > most.finer.magnitudeDb) && !(finer.delay > most.finer.delay)
           && !(storedPhaseOnFiner (held.y) > most.stored);
}

/** The bins with content that `y`, stored, turns past `most` samples against the row read at each sample's own place,
    the worst of each run of bins that a head of `headLength` samples moves alike. */
std::vector<std::size_t> RowFold::turnedPastAtTheirPlaces (const std::vector<double>& y, double most, int headLength)
{
    std::vector<std::size_t> past;
    auto* onPlaced = placed();
    const auto s = stored (y, storedRatio());
    const auto run = static_cast<std::size_t> (std::max (1, onPlaced->judge.size / (heldPerHeadBin * headLength)));
    PhasedBin worst { 0, 0, 1 };

    for (const auto& bin : phasesOf (onPlaced->judge, Bins (onPlaced->fft, s.data(), onPlaced->judge.judged)))
    {
        if (worst.k != 0 && bin.k / run != worst.k / run)
        {
            past.push_back (worst.k);
            worst = { 0, 0, 1 };
        }

        if (bin.delay() > most && bin.delay() > worst.delay())
            worst = bin;
    }

    if (worst.k != 0)
        past.push_back (worst.k);

    return past;
}

/** Where the head after the first sample (`found`) cannot bring the fold down to the band fold's energy above the
    Nyquist, the head with the first sample in it may, the first brought down by about a hundredth as the others move
    with it: a smooth cabinet from 38.5 kHz at 48 kHz and a few taps from 38.6 kHz at 44.1 kHz, which the search after
    the first leaves at 1.004 and 1.003 times the fold before the top bands were corrected, come to 0.96 and 0.91 of it
    with every figure and the fine structure held. The first alone, which moves every bin alike, brought down as far
    takes off 2 % and moves the level by 0.13 dB. That fold is taken only where it comes to the band fold's there:
    short of it, it meets nothing more and may move the fine structure where bins finer than these read it (a long very
    dark cabinet from 38.7 kHz at 44.1 kHz, brought from 1.13 to 1.08 times the band fold's, read 4e-4 dB further out
    at 15.3 kHz on finer bins still). */
std::optional<Judged> RowFold::withTheFirstFromTheHead (const Judged& found)
{
    if (found.above > byBand.above * (1 + heldToleranceShare))
    {
        auto withTheFirst = headSearched (found, Head::withTheFirst);

        if (withTheFirst.above <= byBand.above * (1 + heldToleranceShare))
            return withTheFirst;
    }

    return std::nullopt;
}

/** Where the head after the first sample (`found`) finds none with the fine structure held, it takes the head it
    found free, which on long tilted cabinets from 38.7-38.8 kHz at 44.1 kHz moved twenty-fourth-octave bands by
    2.3-3.5 dB and the phase by up to 1.9 samples, where the fold taken kept 0.4 dB and a hundredth of a sample. The
    head with the first sample in it, searched from the fold taken, holds the fine structure from the start: it is
    taken in that head's place where it comes to the band fold's energy above the Nyquist. */
std::optional<Judged> RowFold::withTheFirstFromTheFoldTaken (const Judged& taken, const Judged& found)
{
    if (found.y != taken.y)
    {
        const auto ofTaken = fineStructureOf (taken.y), ofBand = fineStructureOf (band);
        const auto bound = withinWhatNoOneHears (FineStructure { std::max (ofTaken.magnitudeDb, ofBand.magnitudeDb),
                                                                 std::max (ofTaken.delay, ofBand.delay) });

        if (!keepsTheFineStructure (fineStructureOf (found.y), bound))
            if (auto fromTaken = headSearched (taken, Head::withTheFirst);
                fromTaken.y != taken.y && fromTaken.above <= byBand.above * (1 + heldToleranceShare))
                return fromTaken;
    }

    return std::nullopt;
}

/** Where every head above still leaves more there than the band fold, each twenty-fourth-octave band held no further
    out than its start's worst instead of its own, and each timed band free to cross its time within its bound on
    either side, the head with the first sample in it, searched from the fold taken, comes under it: a few taps from
    27.5 kHz at 44.1 kHz and a long very dark cabinet from 38.7 kHz at 44.1 kHz, which the heads above leave at 1.019
    and 1.132 times the fold before the top bands were corrected, come to 0.984 and 0.997 of it, every figure and the
    fine structure better than the heads above left them. With each band and bin held around its own that search stops
    at 1.01 and 1.09; with the bands crossing but held around their own, at 1.004 and 1.08. Its fold keeps every figure
    and the fine structure no worse than the head it replaces, on every reading. Where the head after the first sample
    (`found`) leaves more than farthestOver times the band fold's there, it does not: very dark, long very dark and long
    tilted cabinets from 38.45-38.5 kHz at 44.1 kHz, which the heads above leave at 1.19-1.21 times it, come to no less
    than 1.11 after 15 s of search on the longest head; on a row these bins hold whole, it runs up to
    farthestOverWhereNoneRanBefore times it, where no step after it runs with each band free: a long very dark cabinet
    cut to 300 samples from 38.67 kHz at 44.1 kHz, left at 1.1506, comes so to 0.9998 of the fold before the top bands
    were corrected there. Where that does not come under it either, the same search from the head after the first
    sample, then held closer (eitherSideSearched()). Where the steps end on a fold from which the head after the first
    sample came to no head at all, these searches run once more from it, as far over as it is
    (searchedWhereNoHeadCame()). */
std::optional<Judged> RowFold::eitherSideInPlaceOf (const Judged& taken, const Judged& found, bool noHead)
{
    // On a row these bins hold whole, a little further over too, where no search with each band free runs after it;
    // on a longer one the longest head runs there (onTheLongestFromTheNearestHead()); where no head came from the
    // fold, as far over as the head search runs (headSearched()).
    const double farthest = noHead                   ? std::numeric_limits<double>::infinity()
                            : judged == whole.length ? farthestOverWhereNoneRanBefore
                                                     : farthestOver;

    if (found.above > byBand.above * (1 + heldToleranceShare) && !(found.above > byBand.above * farthest))
        if (auto eitherSide = eitherSideSearched (taken, found, noHead))
        {
            if (!holdingTheFitted)
                eitherSideReplaced.push_back ({ eitherSide->y, found });

            return eitherSide;
        }

    return std::nullopt;
}

/** Where the head after the first sample (`found`) took nothing, and the search with the finest bins held refused a
    head for turning a band further than the fold taken alone: the search with each band free in the place of the
    lightest so refused (`turned`), as eitherSideInPlaceOf() runs it in the place of a head taken. Which heads the
    search after the first sample takes rests on the path its programme comes by: a long very dark cabinet cut to 300
    samples from 38.67 kHz at 44.1 kHz kept 15 heads on the way from 1.268 times the band fold's energy above the
    Nyquist, refused the lightest seven for a heard band read 2e-6 dB further out on the finest bins, and took the
    eighth, at 1.1506, in whose place the search with each band free comes to 0.9999 of it. A millionth louder, or
    1e-7 samples earlier, its programme came by another path and kept one head, at 1.136, refused so; with the finest
    bins held it came by the same heads, 1.136-1.174 times that energy, each turning a band further than the fold
    taken, and took none, nor did any step after it. In the place of the lightest of those, the search with each band
    free comes to 4.7 % less there than the same cabinet as it comes, its fine structure 0.499 dB and 0.041 samples
    out against 0.487 and 0.038. */
std::optional<Judged> RowFold::eitherSideInPlaceOfTheTurned (const Judged& taken, const Judged& found,
                                                             const std::optional<Judged>& turned)
{
    if (!turned || found.y != taken.y)
        return std::nullopt;

    return eitherSideInPlaceOf (taken, *turned);
}

/** Whether the head after the first sample, searched from `taken` to `found` (`came`), came to no head at all: the
    programme took no step from `taken` that kept every bound, as where its first step's programme has no solve. */
bool RowFold::cameToNoHead (const Judged& taken, const Judged& found, const HeadRun& came)
{
    return found.y == taken.y && !std::isfinite (came.lightestAbove);
}

/** Where the steps after the search with every figure held end on `found`, still over the band fold's energy above
    the Nyquist, and the head after the first sample came to no head at all from it (noHeadFrom): the heads with the
    first sample in it and each timed band free searched from it in place of that head (eitherSideInPlaceOf()),
    however far over it is, and on the longest head too where the longer one comes to no head either; the first that
    comes under the band fold's energy there, else `found`. There the programme of the head after the first sample
    took no step, and the searches with each band free ran on the longer head alone, whose programme took none either,
    or did not run, past their reach: a long very dark cabinet cut to 1,000 samples from 38.62-38.63 kHz and to 300
    samples from 38.669 kHz at 44.1 kHz, left at 1.123-1.13 times the band fold's energy there, comes on the longest
    head to 0.72-0.84 of it, and a whole long tilted cabinet from 38.62 kHz, left at 1.272, on the longer head to 0.864.
    Run wherever no head came, before the steps that follow, it took such a head in place of one those steps come to
    with the fine structure nearer: the same cabinet cut to 1,000 samples from 38.631 kHz, whose fold the steps from
    the fold handed to the search with every figure held bring to 0.946 of the band fold's energy there 0.49 dB off in
    a twenty-fourth of an octave, came to 0.72 of it 1.49 dB off, as the fold it started from. */
Judged RowFold::searchedWhereNoHeadCame (Judged found)
{
    if (!(found.above > byBand.above * (1 + heldToleranceShare))
        || std::ranges::find (noHeadFrom, found.y, &Judged::y) == noHeadFrom.end())
        return found;

    if (auto eitherSide = eitherSideInPlaceOf (found, found, true))
        return std::move (*eitherSide);

    return found;
}

/** The head with the first sample in it and each timed band free, on the longer head and the longest, held to `found`,
    the head after the first sample, searched from the fold taken; where none of those comes under the band fold's
    energy above the Nyquist, the same runs from `found`, where that moved the fold: held to that head's fine structure,
    the fold taken may lie past it in bins that the programme may then not move (an impulse from 34.3 kHz at 48 kHz,
    eleven of whose bins had no room left), where from that head every bin lies within it. There that impulse comes to
    0.98 of the band fold's energy above the Nyquist. Where that comes to none either, each run again with the fine
    structure held closer (headSearched()), but only where it came to a head under the band fold's there, taken or
    not: held closer, the programme holds all it held and more, so from the same fold it comes to no lighter head. An
    impulse from 38.7 kHz at 48 kHz, whose runs came to none under 1.05 times it, took 3.5 s more held closer to come
    to none either. The first fold that comes under it, or none. */
std::optional<Judged> RowFold::eitherSideSearched (const Judged& taken, const Judged& found, bool noHead)
{
    struct Run
    {
        const Judged* from;
        Head kind;
        HeadRun came = {};
    };
    std::vector<Run> runs;

    for (const auto* from : { &taken, &found })
        if (from == &taken || found.y != taken.y)
            for (const auto kind : { Head::withTheFirstEitherSide, Head::withTheFirstEitherSideLongest })
                runs.push_back ({ from, kind });

    const auto comesUnder = [this] (const Judged& eitherSide, const Judged& from)
    { return eitherSide.y != from.y && eitherSide.above <= byBand.above * (1 + heldToleranceShare); };

    for (auto& run : runs)
    {
        // From a fold taken the longer head runs from, the longest runs only where neither the head after the first
        // sample nor the longer head with each band free came to any head.
        const bool longestInPlace = noHead && run.from == &taken && run.kind == Head::withTheFirstEitherSideLongest
                                    && !std::isfinite (runs.front().came.lightestAbove);
        const bool before = std::exchange (searchingTheLongestInPlace, longestInPlace);
        auto eitherSide = headSearched (*run.from, run.kind, &found, false, &run.came);
        searchingTheLongestInPlace = before;

        if (run.from == &taken && run.kind == Head::withTheFirstEitherSideLongest && !searchingOnTheLongerHead
            && std::isinf (heldFineMost.magnitudeDb) && std::isinf (heldFineMost.delay)
            && std::isinf (heldPhaseAtTheirPlaces) && placedBinsHeldToo.empty())
            longestFromTakenLeft =
                LongestRun { taken.y,    found.y, searchingPastTheAim, searchingWithinTheMargin, holdingEachBinsPhase,
                             eitherSide, run.came };

        if (comesUnder (eitherSide, *run.from))
            return eitherSide;
    }

    // Held closer, a bin whose phase lies past its bound has no room left and is held no further than it lies, so a
    // run is not made closer from a fold that turns the phase up to the top of what is heard past `found`'s: the
    // acceptance holds every head to `found`'s there. A few taps cut to 300 samples from 38.7 kHz at 44.1 kHz, whose
    // first run from the fold taken came to 0.89 of the band fold's energy above the Nyquist and whose every head read
    // 0.169-0.211 samples up there against 0.168, held closer read 0.1755 on every head, as the fold taken does. Nor
    // is a run from `found` made closer where every head it came to was refused on the fine structure these bins read
    // alone, whose phase no programme holds: that few taps' run from `found` refused its 31 heads on the phase these
    // bins read, 0.0604-0.0628 samples against `found`'s 0.0597, and held closer its 34 on 0.0600, for 3 s. From the
    // fold taken, it may not be: held closer, a very dark cabinet cut to 300 samples from 38.5 kHz at 44.1 kHz comes
    // from there to 0.92 of the energy above the Nyquist of the fold kept without it, where every head of the run
    // before was so refused.
    auto& on = finerTransform();
    const auto heardDelay = [&] (const Judged& of)
    { return fineStructure (on.judge, Bins (on.fft, of.y.data(), on.judge.judged), bands.heardTop).delay; };
    std::optional<bool> takenPastFound; // read once, for both runs from the fold taken
    const auto pastFound = [&] (const Judged& from)
    {
        if (&from == &found)
            return false;

        if (!takenPastFound)
            takenPastFound = heardDelay (taken) > heardDelay (found);

        return *takenPastFound;
    };

    for (const auto& run : runs)
        if (run.came.lightestAbove <= bandOnFiner().above * (1 + heldToleranceShare)
            && !(run.from == &found && run.came.refusedOnTheseBinsAlone) && !pastFound (*run.from))
            if (auto eitherSide = headSearched (*run.from, run.kind, &found, true); comesUnder (eitherSide, *run.from))
                return eitherSide;

    return std::nullopt;
}

namespace
{
/** `of`'s figures each made the lesser of its own and `other`'s, the level by its magnitude. */
template <typename Figures>
void lessenTo (Figures& of, const Figures& other)
{
    if (std::abs (other.miss.levelDb) < std::abs (of.miss.levelDb))
        of.miss.levelDb = other.miss.levelDb;

    of.miss.heardDb = std::min (of.miss.heardDb, other.miss.heardDb);
    of.miss.shapeDb = std::min (of.miss.shapeDb, other.miss.shapeDb);
    of.miss.wideShapeDb = std::min (of.miss.wideShapeDb, other.miss.wideShapeDb);
    of.delay = std::min (of.delay, other.delay);
}

/** Where a heard band is aimed: heardInsideDb inside the margin, `marginDb`, or no further out than the fold taken has
    it on that reading (`ofTaken`) where that lies nearer the line, and never past what the acceptance allows there
    (`most`). */
double heardAim (double ofTaken, double most, double marginDb)
{
    return std::min (most, std::max (marginDb - heardInsideDb, ofTaken));
}

/** A reading that holds the phase delay of every bin of `judge` with content that fineStructure() reads, on either side
    of the reference's, to `most` samples: each bin a band timed on its own, whose cross spectrum with the reference
    lies in the cone of that turn. The cone is linear in the head, so the programme holds each bin as the reading
    reads it, where a bound on the change alone leaves a bin with no room where the start lies past it. */
HeadReading fineDelays (const FoldJudge& judge, FFTKernel<double>& fft, const FineBands& fine, double most)
{
    constexpr double free = std::numeric_limits<double>::infinity();
    std::vector<TimedBand> timed;

    for (const auto k : finePhaseBins (judge, fine))
        timed.push_back ({ judge.bands.targetRate * static_cast<double> (k) / judge.size, k, k });

    return { .judge = &judge,
             .fft = &fft,
             .heard = {},
             .timed = std::move (timed),
             .bounds = { .levelDb = free,
                         .shapeDb = free,
                         .wideShapeDb = free,
                         .heardDb = free,
                         .delay = most,
                         .above = free,
                         .beyond = free },
             .eitherSide = true };
}

/** Whether `c` keeps every figure as well as both `one` and `other` within `marginDb`, and puts no more than
    `aboveMost` above the Nyquist. */
bool keptOnBoth (const Judged& c, const Judged& one, const Judged& other, double marginDb, double aboveMost)
{
    return keepsAsWellAsEither (c, one, one, marginDb, 0) && keepsAsWellAsEither (c, other, other, marginDb, 0)
           && c.above <= aboveMost;
}
} // namespace

/** One search over the head of a fold (RowFold::headSearched()): the fold taken's figures on every reading the
    acceptance takes, each the lesser of its own and the held-to fold's where there is one; the programme's readings
    aimed inside them; and the checks a head the search comes to is taken on. */
class RowFold::HeadSearchRun
{
public:
    HeadSearchRun (RowFold& fold, Judged asItCame, Head kind, int M, bool onTheLongerHead, const Judged* heldTo,
                   bool closer, HeadRun* came, const Judged* from)
        : fold (fold),
          start (from ? from->y : asItCame.y),
          original (std::move (asItCame)),
          firstToo (kind != Head::afterTheFirst && kind != Head::afterTheFirstEitherSide),
          eitherSide (kind == Head::withTheFirstEitherSide || kind == Head::withTheFirstEitherSideLongest),
          crossing (kind == Head::afterTheFirstEitherSide),
          onTheLongerHead (onTheLongerHead),
          M (M),
          headLength (firstToo ? M + 1 : M),
          heldTo (heldTo),
          closer (closer),
          came (came),
          on (fold.finerTransform()),
          finerBand (fold.bandOnFiner()),
          taken (heldToo (original)),
          finerTaken (finerHeldToo (fold.onFiner (taken.y))),
          takenStored (storedHeldToo (asStored (taken.y))),
          marginsOnTakenAlone (fold.holdingTheMarginsOnTheFoldTaken && heldTo),
          takenAloneStored (marginsOnTakenAlone ? std::optional<AsStored> (asStored (original.y)) : std::nullopt),
          heldToStored (marginsOnTakenAlone ? std::optional<AsStored> (asStored (heldTo->y)) : std::nullopt),
          ofStartFiner (on.fft, start.data(), on.judge.judged),
          fine (fineBands (fold.judge)),
          fineFiner (fineBands (on.judge)),
          takenFine (fineStructure (fold.judge, Bins (fold.fft, keptFine().data(), fold.judged))),
          takenFineFiner (heldNoFurther (fineStructure (on.judge, Bins (on.fft, keptFine().data(), on.judge.judged)))),
          readings (figureReadings()),
          roomyTaken (withRoom (taken)),
          roomyBand (withRoom (fold.byBand)),
          roomyFinerTaken (withRoom (finerTaken)),
          roomyFinerBand (withRoom (finerBand)),
          heardPastTheAim (std::max ({ finerTaken.miss.heardDb, takenStored.judged.miss.heardDb,
                                       takenStored.whole.miss.heardDb, takenStored.share.miss.heardDb })
                           > fold.heardMarginDb - heardInsideDb)
    {}

    /** The head with the first sample in it, or the one after it, as RowFold::headSearched() takes it; else the fold
        taken as it came. */
    Judged searched() { return firstToo ? searchedWithTheFirst() : searchedAfterTheFirst(); }

private:
    /** A fold's figures as stored: on bands that count their edges' bins whole and by share, and as judged. */
    struct AsStored
    {
        EdgeFigures whole, share;
        Judged judged;
    };

    /** The most a head searched with the fine structure held may put above the Nyquist: on these bins, on the finer
        ones and as stored. */
    struct AboveMost
    {
        double onThese, onFiner, asStored;
    };

    AsStored asStored (const std::vector<double>& y) const
    {
        auto s = stored (y, fold.storedRatio());
        const Bins ofStored (on.fft, s.data(), on.judge.judged);
        return { withEdges (on.judge, ofStored, EdgeBins::whole), withEdges (on.judge, ofStored, EdgeBins::byShare),
                 on.judge (std::move (s), ofStored) };
    }

    // Held to another fold too, each figure of the fold taken is read as the lesser of its own and that fold's.
    Judged heldToo (Judged of) const
    {
        if (heldTo)
        {
            lessenTo (of, *heldTo);
            of.peak = std::min (of.peak, heldTo->peak);
        }

        return of;
    }

    Judged finerHeldToo (Judged of) const
    {
        if (heldTo)
            lessenTo (of, fold.onFiner (heldTo->y));

        return of;
    }

    AsStored storedHeldToo (AsStored of) const
    {
        if (heldTo)
        {
            const auto other = asStored (heldTo->y);
            lessenTo (of.whole, other.whole);
            lessenTo (of.share, other.share);
            lessenTo (of.judged, other.judged);
            of.judged.peak = std::min (of.judged.peak, other.judged.peak);
        }

        return of;
    }

    // With each timed band free, the fine structure is held no worse than `heldTo`'s, not within what no one
    // hears past the fold taken's: a long very dark cabinet from 38.7 kHz at 48 kHz, whose head after the first sample
    // keeps it to 0.012 samples, came to 0.041 within that allowance. So it is read on the finer bins, which read the
    // phase between these; on these, whose phase the programme does not hold, as before.
    const std::vector<double>& keptFine() const { return heldTo ? heldTo->y : taken.y; }

    // The fine structure held on the finer bins, each figure no further than the fold asks where it asks less
    // (RowFold::heldFineMost).
    FineStructure heldNoFurther (FineStructure of) const
    {
        of.magnitudeDb = std::min (of.magnitudeDb, fold.heldFineMost.magnitudeDb);
        of.delay = std::min (of.delay, fold.heldFineMost.delay);
        return of;
    }

    FineStructure heldFine (const FineStructure& of) const { return eitherSide ? of : mostThatKeeps (of); }

    bool keepsTheFine (const FineStructure& candidate, const FineStructure& of) const
    {
        return eitherSide ? keptAsStrictly (candidate, of) : keepsTheFineStructure (candidate, of);
    }

    /** Where the finer bins' reading lies among the programme's: the one whose energy above the Nyquist the search
        lightens, and whose bins hold the phase where the fine structure is held. */
    static constexpr std::size_t onTheFinerBinsAt = 1;

    /** The bins whose phase the programme holds, on the finer bins. */
    std::vector<HeldBin>& heldOnTheFinerBins() { return readings[onTheFinerBinsAt].held; }

    /** The four readings the search holds every figure on: these bins, the finer ones (and as stored), and as stored
        on bands that count their edges' bins whole and by share. */
    std::vector<HeadReading> figureReadings() const
    {
        std::vector<HeadReading> all;
        all.push_back (onTheseBins());
        all.push_back (onTheFinerBins());

        for (const auto& [edges, as] :
             { std::pair { EdgeBins::whole, &takenStored.whole }, { EdgeBins::byShare, &takenStored.share } })
            all.push_back (onEdges (edges, *as));

        return all;
    }

    // These bins: no worse than both the fold taken and the band fold, no more above the Nyquist or above the
    // highest heard band than the fold taken.
    HeadReading onTheseBins() const
    {
        auto b = noWorseThan (taken.miss, fold.byBand.miss, taken.delay, fold.byBand.delay,
                              heardAim (taken.miss.heardDb, fold.heardMarginDb, fold.heardMarginDb), formsInsideDb,
                              formsInsideDelay);
        b.above = taken.above;
        b.beyond = taken.beyond;
        return { &fold.judge, &fold.fft, heardBins (fold.bands.heardTop, fold.binHz, fold.judge.bins()),
                 timedBands (fold.bands, fold.judge.bins()), b };
    }

    // The finer bins: no worse than both folds there and than the fold taken as stored.
    HeadReading onTheFinerBins() const
    {
        const auto& s = takenStored.judged;
        const double heardDb =
            heardAim (std::max (finerTaken.miss.heardDb, s.miss.heardDb),
                      std::min (finerLineDb, std::max (fold.heardMarginDb, s.miss.heardDb)), fold.heardMarginDb);
        const auto onFiner = noWorseThan (finerTaken.miss, finerBand.miss, finerTaken.delay, finerBand.delay, heardDb,
                                          storedInsideDb, storedInsideDelay);
        const auto onStored =
            noWorseThan (s.miss, s.miss, s.delay, s.delay, heardDb, storedInsideDb, storedInsideDelay);
        return { &on.judge,
                 &on.fft,
                 heardBins (fold.bands.heardTop, on.judge.binHz, on.judge.bins()),
                 timedBands (fold.bands, on.judge.bins()),
                 { .levelDb = std::min (onFiner.levelDb, onStored.levelDb),
                   .shapeDb = std::min (onFiner.shapeDb, onStored.shapeDb),
                   .wideShapeDb = std::min (onFiner.wideShapeDb, onStored.wideShapeDb),
                   .heardDb = heardDb - storedInsideDb,
                   .delay = std::min (onFiner.delay, onStored.delay),
                   .above = s.above,
                   .beyond = s.beyond },
                 {} };
    }

    // As stored, on bands that count their edges' bins by `edges`: each figure better than the fold taken's by as
    // much as a figure counts as kept to, its delay by twice as much as the figures are reported to.
    HeadReading onEdges (EdgeBins edges, const EdgeFigures& as) const
    {
        auto [heard, timed] = edgeBands (on.judge, edges);
        const double heardDb = heardAim (
            as.miss.heardDb, std::max (fold.heardMarginDb, as.miss.heardDb) - keptTolerance, fold.heardMarginDb);
        const double delayInside =
            (fold.holdingTheStoredDelayAsChecked ? reportedTolerance : 2 * reportedTolerance) + storedInsideDelay;
        auto b = noWorseThan (as.miss, as.miss, as.delay, as.delay, heardDb,
                              keptTolerance + edgesInsideDb + storedInsideDb, delayInside);

        if (marginsOnTakenAlone)
        {
            const auto& ofTaken = edges == EdgeBins::whole ? takenAloneStored->whole : takenAloneStored->share;
            const auto& ofHeldTo = edges == EdgeBins::whole ? heldToStored->whole : heldToStored->share;
            const auto onTaken = noWorseThan (ofTaken.miss, ofTaken.miss, ofTaken.delay, ofTaken.delay, heardDb,
                                              keptTolerance + edgesInsideDb + storedInsideDb, delayInside);
            const auto onHeldTo = noWorseThan (ofHeldTo.miss, ofHeldTo.miss, ofHeldTo.delay, ofHeldTo.delay, heardDb,
                                               storedInsideDb, storedInsideDelay);
            b.levelDb = std::min (onTaken.levelDb, onHeldTo.levelDb);
            b.shapeDb = std::min (onTaken.shapeDb, onHeldTo.shapeDb);
            b.wideShapeDb = std::min (onTaken.wideShapeDb, onHeldTo.wideShapeDb);
            b.delay = std::min (onTaken.delay, onHeldTo.delay);
        }

        b.heardDb = heardDb - storedInsideDb;
        return { &on.judge, &on.fft, std::move (heard), std::move (timed), b };
    }

    // Where the fold taken has a heard band past where the search aims it, it is held no further out than there, to
    // the rounding of the finer bins, and bins finer still, whose edges fall elsewhere, may read it a little further:
    // very dark and steep cabinets from 39.03 and 39.05 kHz at 44.1 kHz, their band at 18.2 kHz 0.955 dB out, read it
    // up to 1.9e-6 dB further on bins eight times finer than the finer ones, edges whole. There the fold is taken only
    // where those bins read it, as stored, no further out than they read the fold taken.
    double finestHeardDb (const std::vector<double>& y)
    {
        if (!finest)
        {
            finest = std::make_unique<FFTKernel<double>> (finerTimes * on.judge.size);
            onFinest = std::make_unique<FoldJudge> (fold.row, fold.whole, fold.bands, *finest);
        }

        const auto s = stored (y, fold.storedRatio());
        return withEdges (*onFinest, Bins (*finest, s.data(), onFinest->judged), EdgeBins::whole).miss.heardDb;
    }

    double takenFinestHeardDb()
    {
        if (!takenFinest)
            takenFinest = finestHeardDb (taken.y);

        return *takenFinest;
    }

    // In the last search (RowFold::headSearchedWithinTheMargin()), where the fold taken reads inside the margin
    // there, a head may read further out than it, as far as the margin: long very dark and long tilted cabinets cut to
    // 300 samples from 38.7 kHz at 44.1 kHz, whose fold taken reads its worst heard band 0.94996 and 0.94976 dB out
    // there, had every head after the first sample refused for reading it 3e-5 dB further, and kept 1.12 and 1.25
    // times the band fold's energy above the Nyquist. A head so taken is taken only with the fine structure held
    // (searchedAfterTheFirst()).
    bool heardNoFurtherOnTheFinest (const std::vector<double>& y)
    {
        takenFinestHeardDb();
        const double heardDb = finestHeardDb (y);

        if (!(heardDb > *takenFinest))
            return true;

        if (!fold.searchingWithinTheMargin)
            return false;

        furtherOnTheFinest = !(heardDb > fold.heardMarginDb);
        return furtherOnTheFinest;
    }

    // The fine structure of a fold on these bins and the finer ones, and whether it keeps the fold taken's. Held to
    // another fold, the head keeps it no worse than that fold's up to the top of what is heard too, where the fit gives
    // way: a few taps from 38.8 kHz at 44.1 kHz, held below 0.8 of the file's Nyquist alone, came to a head that read
    // 1.52 dB up there against 1.19 and that the steps after it kept, 0.42 dB out below 15.5 kHz on bins finer still,
    // where the fold they take without it keeps 0.03.
    FineStructure heardFine (const std::vector<double>& y) const
    {
        return fineStructure (on.judge, Bins (on.fft, y.data(), on.judge.judged), fold.bands.heardTop);
    }

    const FineStructure& heldToHeardFine()
    {
        if (!heldToHeard)
            heldToHeard = heardFine (heldTo->y);

        return *heldToHeard;
    }

    // Whether the fold the search starts from, or holds to, turns no band's phase further than no one hears, on
    // these bins and the finer ones.
    bool turnedWithinWhatNoOneHears() const
    {
        const double most = mostThatKeeps ({}).delay;
        return takenFine.delay <= most && takenFineFiner.delay <= most;
    }

    // Whether the fold `y` turns no band's phase further than the fold it is held to, on these bins and the finer ones.
    bool turnsNoFurther (const std::vector<double>& y) const
    {
        return fineStructure (fold.judge, Bins (fold.fft, y.data(), fold.judged)).delay <= takenFine.delay
               && fineStructure (on.judge, Bins (on.fft, y.data(), on.judge.judged)).delay <= takenFineFiner.delay;
    }

    bool keepsTheFold (const std::vector<double>& y)
    {
        const auto onThese = fineStructure (fold.judge, Bins (fold.fft, y.data(), fold.judged));
        refusedOnTheseBins = !keepsTheFineStructure (onThese, takenFine);
        turnedOnTheseBins = refusedOnTheseBins && onThese.magnitudeDb <= mostThatKeeps (takenFine).magnitudeDb;
        fold.headTurnedOnTheseBins = fold.headTurnedOnTheseBins || onThese.delay > mostThatKeeps (takenFine).delay;

        if (refusedOnTheseBins)
            return false;

        if (const auto onFiner = fineStructure (on.judge, Bins (on.fft, y.data(), on.judge.judged));
            !keepsTheFine (onFiner, takenFineFiner))
        {
            turnedOnTheFinerBins = keepsTheFine ({ onFiner.magnitudeDb, 0 }, takenFineFiner);
            return false;
        }

        return !heldTo || keptAsStrictly (heardFine (y), heldToHeardFine());
    }

    /** The fold `y` judged, where it keeps every figure on every reading as the acceptance reads them; with the fine
        structure held (`fineHeld`), its fine structure too, and no more above the Nyquist than heldAbove. */
    std::optional<Judged> accepted (const std::vector<double>& y, bool fineHeld)
    {
        refusedOnTheseBins = turnedOnTheseBins = turnedOnTheFinerBins = false;
        furtherOnTheFinest = false;

        if (std::abs (y[0]) > std::abs (taken.y[0]))
            return std::nullopt;

        auto candidate = fold.judge (y, Bins (fold.fft, y.data(), fold.judged));
        auto finer = fold.onFiner (y);
        constexpr double free = std::numeric_limits<double>::infinity();

        if (!keptOnBoth (candidate, roomyTaken, roomyBand, fold.heardMarginDb, fineHeld ? free : taken.above)
            || !(candidate.beyond <= taken.beyond)
            || !keptOnBoth (finer, roomyFinerTaken, roomyFinerBand, finerLineDb, fineHeld ? free : finerTaken.above))
            return std::nullopt;

        if (fineHeld
            && (!(candidate.above <= heldAbove->onThese) || !(finer.above <= heldAbove->onFiner) || !keepsTheFold (y)))
            return std::nullopt;

        if (!keptAsStored (asStored (y), fineHeld))
            return std::nullopt;

        if (heardPastTheAim && !heardNoFurtherOnTheFinest (y))
        {
            refusedOnTheFinest = fold.headRefusedFurtherOnTheFinest = true;
            return std::nullopt;
        }

        if (holdingTheFinest && !firstToo && !turnsNoFurther (y))
        {
            if (!fineHeld && !crossing && !heldTo && !fold.turnedFurtherOnTheFinest)
                fold.turnedFurtherOnTheFinest = std::move (candidate);

            return std::nullopt;
        }

        return candidate;
    }

    bool keptAsStored (const AsStored& of, bool fineHeld) const
    {
        const auto& s = takenStored.judged;
        return keepsEdgesAndHeardAsWell ({ of.judged.miss, of.judged.delay }, withRoom ({ s.miss, s.delay }),
                                         fold.heardMarginDb)
               && keepsTheEdges (of) && (fineHeld ? of.judged.above <= heldAbove->asStored : of.judged.above < s.above)
               && of.judged.beyond <= s.beyond && of.judged.peak <= s.peak;
    }

    // On the stored edges, whole and by share: better than the fold taken's by what a figure counts as kept to, and
    // than the held-to fold's too, or, with the margins on the fold taken alone, no worse than the held-to fold's.
    bool keepsTheEdges (const AsStored& of) const
    {
        const auto& as = marginsOnTakenAlone ? *takenAloneStored : takenStored;

        const double marginDb = fold.heardMarginDb;

        if (!keepsEdgesAndHeardAsWell (of.whole, withRoomFor (of.whole, as.whole), marginDb, keptTolerance,
                                       reportedTolerance)
            || !keepsEdgesAndHeardAsWell (of.share, withRoomFor (of.share, as.share), marginDb, keptTolerance,
                                          reportedTolerance))
            return false;

        return !marginsOnTakenAlone
               || (keepsEdgesAndHeardAsWell (of.whole, withRoom (heldToStored->whole), marginDb)
                   && keepsEdgesAndHeardAsWell (of.share, withRoom (heldToStored->share), marginDb));
    }

    // The readings the programme holds: each timed band on the side of its time the fold taken has it, or, after the
    // first sample with each band free to cross it, within its bound on either side.
    std::vector<HeadReading> programmeReadings() const
    {
        auto held = readings;

        if (crossing)
            for (auto& reading : held)
                reading.eitherSide = true;

        return held;
    }

    std::vector<double> withHead (const std::vector<double>& head) const
    {
        auto y = start;
        std::ranges::copy (head, y.begin() + (firstToo ? 0 : 1));
        return y;
    }

    // The lightest head the checks take, from the lightest back: the further the search goes, the nearer it presses
    // a figure to its bound, and the stored samples of the last may read past one where those of an earlier do not.
    std::optional<Judged> lightestTaken (bool fineHeld)
    {
        const auto heads =
            headSearch (start, M, onTheLongerHead ? longerHeadSteps : headSteps,
                        std::min (taken.peak, fold.byBand.peak), programmeReadings(), onTheFinerBinsAt, firstToo);

        if (came && !heads.empty())
            came->lightestAbove = std::min (came->lightestAbove, fold.onFiner (withHead (heads.back())).above);

        bool onTheseAlone = !heads.empty(), turnedAlone = !heads.empty(), finerAlone = !heads.empty();

        for (auto head = heads.rbegin(); head != heads.rend(); ++head)
        {
            if (auto candidate = accepted (withHead (*head), fineHeld))
                return candidate;

            onTheseAlone = onTheseAlone && refusedOnTheseBins;
            turnedAlone = turnedAlone && turnedOnTheseBins;
            finerAlone = finerAlone && turnedOnTheFinerBins;
        }

        if (came)
        {
            came->refusedOnTheseBinsAlone = onTheseAlone;
            came->turnedOnTheseBinsAlone = turnedAlone;
            came->turnedOnTheFinerBinsAlone = finerAlone;
        }

        if (refusedOnTheFinest && !holdingTheFinest && !headTakenUnheld && turnedWithinWhatNoOneHears())
        {
            holdingTheFinest = true;
            readings.push_back (onTheFinestBins());
            return lightestTaken (fineHeld);
        }

        return std::nullopt;
    }

    // Where the heard band lies past the aim and no head the search comes to is taken, but one that kept every other
    // figure read a heard band further out on the finest bins than the fold taken, the search runs once more with
    // those bins held in the programme too: their heard bands, edges whole, no further out than the fold taken has
    // them there, by the rounding to single precision. A very dark cabinet from 38.45 kHz at 44.1 kHz, whose 19 heads
    // after the first sample and 48 with it, on the longer head, read a band there 2.3e-6 dB further out and were each
    // refused, kept 1.21 times the band fold's energy above the Nyquist; so held, the head with the first sample comes
    // to 0.96 of it, every figure kept, for 5-6 s more of search. So held, the search runs only from a fold whose
    // phase turns no band further than no one hears: from a head that turned a band 0.12 samples, a long tilted
    // cabinet cut to 300 samples from 38.45 kHz at 48 kHz came with the first sample to a head that kept that turn.
    // And a head after the first sample so found is taken only where it turns no band further than the fold taken:
    // cut to 1,000 samples from 38.45 kHz at 44.1 kHz, the same cabinet's turned a band 0.040 samples against the
    // fold taken's 0.0125, within what no one hears; refused, the head with the first sample in it comes to 0.94
    // of the band fold's energy there, turning no band further than 0.009 samples.
    HeadReading onTheFinestBins()
    {
        constexpr double free = std::numeric_limits<double>::infinity();
        const double heardDb = takenFinestHeardDb() - storedInsideDb;
        return { onFinest.get(),
                 finest.get(),
                 edgeBands (*onFinest, EdgeBins::whole).heard,
                 {},
                 { .levelDb = free,
                   .shapeDb = free,
                   .wideShapeDb = free,
                   .heardDb = heardDb,
                   .delay = free,
                   .above = free,
                   .beyond = free } };
    }

    // The fine structure held in the programme: the phase of the finer bins, and the magnitudes of the bands on these
    // bins and the finer ones, each band also around its own where `aroundItsOwnDb` is not negative; where the search
    // holds each bin's phase (RowFold::headSearchedThenWithEachBinsPhase()), also the phase of every bin these bins
    // read it on, and of every bin the finer ones read it on where it holds theirs too, as the acceptance holds it.
    void holdTheFineStructure (double aroundItsOwnDb, double aroundItsOwnDelay)
    {
        if (fold.holdingEachBinsPhase)
            readings.push_back (fineDelays (fold.judge, fold.fft, fine, mostThatKeeps (takenFine).delay));

        if (fold.holdingEachFinerBinsPhase)
            readings.push_back (fineDelays (on.judge, on.fft, fineFiner, heldFine (takenFineFiner).delay));

        heldOnTheFinerBins() = finePhases (on.judge, ofStartFiner, headLength, fineFiner,
                                           heldFine (takenFineFiner).delay, aroundItsOwnDelay);
        readings.push_back (fineMagnitudes (fold.judge, fold.fft, fine, heldFine (takenFine).magnitudeDb));
        readings.push_back (fineMagnitudes (on.judge, on.fft, fineFiner, heldFine (takenFineFiner).magnitudeDb));
        readings[readings.size() - 2].aroundItsOwnDb = readings.back().aroundItsOwnDb = aroundItsOwnDb;
    }

    void holdEitherSide()
    {
        holdTheFineStructure (-1, -1);
        holdThePhaseAtTheirPlaces();

        // Held to another fold up to the top of what is heard as well, the programme holds the bands up there to
        // that fold's worst, not the acceptance alone: an impulse from 27.5 kHz at 44.1 kHz, whose head came to
        // 0.995 of the band fold's energy above the Nyquist with the fine structure below 0.8 of the file's
        // Nyquist better than the fold it is held to, read 1.14 dB up to the heard top against its 1.03 and was
        // refused.
        if (heldTo)
        {
            const auto upToTheTop = fineBands (on.judge, fold.bands.heardTop);
            readings.push_back (
                fineMagnitudes (on.judge, on.fft, upToTheTop, heldToHeardFine().magnitudeDb - storedInsideDb));

            // Held closer, the phase up there too, to that fold's worst delay, as the acceptance reads it: a few
            // taps from 38.7 and 38.8 kHz at 48 kHz, whose heads turned the phase above 0.8 of the file's Nyquist
            // past that fold's and were refused, come to 0.97 and 0.96 of the band fold's energy above the
            // Nyquist, the fine structure better than the fold they replace. Held so from the first, a bare
            // impulse from 27.5 kHz at 44.1 and 48 kHz comes to no head under the band fold's.
            if (closer)
            {
                const auto aboveTheFit =
                    finePhases (on.judge, ofStartFiner, headLength, bandsPast (upToTheTop, fineFiner.bands.size()),
                                heldToHeardFine().delay);
                heldOnTheFinerBins().insert (heldOnTheFinerBins().end(), aboveTheFit.begin(), aboveTheFit.end());
            }
        }

        // Held closer, a bin with no room left, whose phase lies on its bound, is held to a change of a share of
        // its own magnitude, a turn of as many radians: the programme reads each held bin's change as a share of
        // its bound, which a bound of none leaves without a value, and such a bin is then not held at all, or no
        // step is taken. An impulse from 38.45 kHz at 44.1 kHz, whose heads turned such a bin at 13.66 kHz 0.003
        // samples past its bound and were refused, comes to 0.93 of the band fold's energy above the Nyquist.
        if (closer)
            for (auto& bin : heldOnTheFinerBins())
                if (!(bin.most > 0))
                    bin.most = noRoomShare * std::hypot (ofStartFiner.re[bin.k], ofStartFiner.im[bin.k]);

        for (auto& reading : readings)
            reading.eitherSide = true;
    }

    // Where the fold asks it (RowFold::heldPhaseAtTheirPlaces), the phase of the bins with content against the row
    // read at each sample's own place (RowFold::placed()), on the bin of each run with the least room, each as a timed
    // band of one bin on either side of its time: the finer bins read against a reference of their own, and a head
    // held on them alone comes past the band fold's phase where the acceptance reads it.
    void holdThePhaseAtTheirPlaces()
    {
        auto* onPlaced = std::isfinite (fold.heldPhaseAtTheirPlaces) ? fold.placed() : nullptr;

        if (!onPlaced)
            return;

        constexpr double free = std::numeric_limits<double>::infinity();
        const auto& judge = onPlaced->judge;
        readings.push_back (
            { .judge = &judge,
              .fft = &onPlaced->fft,
              .heard = {},
              .timed = alsoTheBins (tightestPhaseBins (judge, Bins (onPlaced->fft, start.data(), judge.judged),
                                                       headLength, fineBands (judge), fold.heldPhaseAtTheirPlaces),
                                    judge, fold.placedBinsHeldToo),
              .bounds = { .levelDb = free,
                          .shapeDb = free,
                          .wideShapeDb = free,
                          .heardDb = free,
                          .delay = fold.heldPhaseAtTheirPlaces,
                          .above = free,
                          .beyond = free },
              .eitherSide = true });
    }

    // With the first sample in it, the head is searched with the fine structure held from the start, and puts no more
    // above the Nyquist than the fold taken, nor than the fold it is held to, on any reading: a few taps from
    // 38.69 kHz at 44.1 kHz, which these bins read lighter than the band fold only so, put 0.3 % more there on bins
    // eight times finer.
    Judged searchedWithTheFirst()
    {
        heldAbove = AboveMost { taken.above, finerTaken.above, takenStored.judged.above };

        if (heldTo)
            heldAbove = AboveMost { std::min (taken.above, heldTo->above),
                                    std::min (finerTaken.above, fold.onFiner (heldTo->y).above),
                                    std::min (takenStored.judged.above, asStored (heldTo->y).judged.above) };

        if (eitherSide)
            holdEitherSide();
        else
            holdTheFineStructure (aroundItsOwnDb, aroundItsOwnDelay);

        if (auto held = lightestTaken (true))
            return std::move (*held);

        return original;
    }

    // The head the search finds with every figure held, taken where it keeps the fine structure too; where it does
    // not, the search runs again with the fine structure held in its programme, and that head is taken where every
    // figure is kept and the energy above the Nyquist is no more than the band fold's, by a share under it that no
    // other reading of that energy crosses, or the first head's where that is more; else the first.
    Judged searchedAfterTheFirst()
    {
        auto lightest = lightestTaken (false);

        if (!lightest)
            return original;

        const bool onTheFinestAlone = holdingTheFinest, withinTheMarginAlone = furtherOnTheFinest;

        if (keepsTheFold (lightest->y))
            return std::move (*lightest);

        if (withinTheMarginAlone && !crossing && !fold.freeWithinTheMargin)
            fold.freeWithinTheMargin = *lightest;

        headTakenUnheld = !onTheFinestAlone;

        // A head taken only within the margin on the finest bins is not taken free of the fine structure: held, the
        // search may come to a head a little heavier than it, taken where it is lighter than the fold taken. The long
        // tilted cabinet above came free to 0.98 of the band fold's energy above the Nyquist, 3.4 dB out in a
        // twenty-fourth of an octave and its phase turned 2.1 samples, where the fold taken keeps 0.39 dB and 0.006;
        // held, to 1.094 of it, and from there, on the longer head, under it.
        heldAbove = withinTheMarginAlone
                        ? AboveMost { taken.above, finerTaken.above, takenStored.judged.above }
                        : AboveMost { std::max (heldAboveShare * fold.byBand.above, lightest->above),
                                      std::max (heldAboveShare * finerBand.above, fold.onFiner (lightest->y).above),
                                      std::max (heldAboveShare * asStored (fold.band).judged.above,
                                                asStored (lightest->y).judged.above) };
        holdTheFineStructure (-1, -1);

        if (auto held = lightestTaken (true))
            return std::move (*held);

        // A head found only with the finest bins held is taken where it keeps the fine structure too: the very dark
        // cabinet above, whose head after the first so held turned a band 0.06-0.10 samples where the fold taken
        // turns it 0.015, and which none held finds with it kept, is searched with the first sample in the head,
        // each bin held around its own from the start, and comes to 0.96 of the band fold's energy above the
        // Nyquist, 1.4 dB out in fine structure against the fold taken's 2.8, the phase as that fold's.
        if (onTheFinestAlone || withinTheMarginAlone)
            return original;

        return std::move (*lightest);
    }

    RowFold& fold;
    const std::vector<double> start;
    const Judged original; // the fold taken, as it came
    const bool firstToo, eitherSide, crossing, onTheLongerHead;
    const int M, headLength;
    const Judged* const heldTo;
    const bool closer;
    HeadRun* const came;

    FinerTransform& on;
    const Judged& finerBand;
    const Judged taken;         // its figures the lesser of the fold taken's and heldTo's, on these bins,
    const Judged finerTaken;    // on the finer ones,
    const AsStored takenStored; // and as stored
    // Where the margins on the stored edges count from the fold taken alone: it and the held-to fold, as stored.
    const bool marginsOnTakenAlone;
    const std::optional<AsStored> takenAloneStored, heldToStored;
    const Bins ofStartFiner; // the fold the programme starts from, on the finer bins
    const FineBands fine, fineFiner;
    const FineStructure takenFine, takenFineFiner;
    std::vector<HeadReading> readings;
    const Judged roomyTaken, roomyBand, roomyFinerTaken, roomyFinerBand;
    const bool heardPastTheAim;

    std::unique_ptr<FFTKernel<double>> finest;
    std::unique_ptr<FoldJudge> onFinest;
    std::optional<double> takenFinest;
    std::optional<FineStructure> heldToHeard;
    bool refusedOnTheseBins = false;   // the last head refused, on the fine structure these bins read
    bool turnedOnTheseBins = false;    // and on the phase these bins read alone
    bool turnedOnTheFinerBins = false; // the last head refused on the phase the finer bins read alone
    bool refusedOnTheFinest = false;   // a head refused on the finest bins alone
    bool holdingTheFinest = false;     // whether the programme holds the heard bands on the finest bins
    bool furtherOnTheFinest = false;   // the last head taken, read further out there than the fold taken, in the margin
    bool headTakenUnheld = false;      // whether a head was taken before the finest bins were held
    std::optional<AboveMost> heldAbove;
};

/** The search over the head of `taken`, as above; with the first sample (`kind` not afterTheFirst), over it, never
    brought up, and the longer head after it with the longer head's steps, or, where each timed band may cross its
    time and `taken` puts far more there than the band fold, the longest head (withTheFirstEitherSideLongest). Held on
    sixth-octave bands alone, that head took the energy off with errors that cancel inside each band, 1.3 to 6.5 dB on
    bands of a twenty-fourth of an octave and up to a sample of phase where the response has content (a few taps from
    38.8 kHz at 88.2 kHz, a long tilted cabinet from 38.7 kHz at 48 kHz), so it runs with the fine structure held from
    the start, and its fold is taken where it keeps every figure of `taken` as above, its fine structure too, and puts
    no more above the Nyquist on any reading. Held on either side to another fold and `closer`, the programme also
    holds the phase up to the top of what is heard, and a bin with no room left to a change of next to none. Where
    given, `came` is set to what the search came to, taken or not; and where `from` is given, the programme starts
    from its head, every figure, the fine structure and the acceptance still `taken`'s. */
Judged RowFold::headSearched (Judged taken, Head kind, const Judged* heldTo, bool closer, HeadRun* came,
                              const Judged* from)
{
    if (came)
        *came = {};

    const bool firstToo = kind != Head::afterTheFirst && kind != Head::afterTheFirstEitherSide;
    const bool farOver = taken.above > byBand.above * farthestOver;
    const bool onTheLongerHead = firstToo || farOver || searchingOnTheLongerHead;

    // The longest head is searched only where the longer one is not, or where the longer one came to no head
    // (eitherSideSearched()).
    if (kind == Head::withTheFirstEitherSideLongest && !farOver && !searchingTheLongestInPlace)
        return taken;

    const int M = std::min (kind == Head::withTheFirstEitherSideLongest ? longestHeadSamples
                            : onTheLongerHead                           ? longerHeadSamples
                                                                        : headSamples,
                            judged - 1);

    if ((judged != whole.length && !finerHoldsTheWholeRow()) || judge.cut || judged - 1 <= numCorrected
        || !(byBand.above > 0) || (taken.miss.heardDb > heardMarginDb && !searchingPastTheAim)
        || !(taken.above > byBand.above * (1 + heldToleranceShare))
        || taken.above > byBand.above * farthestOverOnTheLongerHead)
        return taken;

    return HeadSearchRun (*this, std::move (taken), kind, M, onTheLongerHead, heldTo, closer, came, from).searched();
}
} // namespace dsp1d::ResponseFold
