#include "dsp/resampling/RowFoldSteps.h"

#include "dsp/resampling/EdgeFigures.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/StoredTiming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

// The timing search: the held bands keep their energy and not their phase, so a fold the ladder takes may come later
// than the band fold. The ladder runs again with the delay of the latest bands held; where holding it so costs energy
// above the Nyquist, a pressed fold that holds it over twice the correction's span may cost none.

namespace dsp1d::ResponseFold
{
/** The held bands keep their energy, not their phase, so a correction may turn the lowest of them all alike, as a delay
    of up to a thousandth of a sample, which the ladder's check lets by. Where the fold `taken` comes later than the
    band fold, the ladder runs again with the delay of each band that comes near the band fold's worst held too, and
    its fold is taken where it comes earlier and keeps every other figure as well: to hold the timing it may put more
    above the Nyquist than the fold it replaces, but no more than that one or the band fold, whichever puts more there.
    Where that fold will not do, it runs once more with the delay of every band that times a fold held: some bright
    responses, as from 24.2 kHz at 48 kHz, keep their timing so with less above the Nyquist, while a short response has
    too few samples to hold them all. Where neither will do, a longer correction may (timedOverTwiceTheSpan()), and
    where that finds none either, the timed folds with the samples held that rise past the peak (timedUnderThePeak()).
    Each of these is taken only where its stored samples keep the figures of the fold it replaces, or it moves the fine
    structure no further (takenAsStored()).
    The first timed fold with the band fold's timing refused for peaking higher than the fold taken, if no higher than
    the band fold, is kept for timedThroughTheSteps(), whatever it puts above the Nyquist. The fold the search comes to,
    where it still comes later than the band fold, is turned back to it where the least correction can
    (turnedBackToTheBandFold()).
 */
Judged RowFold::timingSearch (Judged taken)
{
    if (!(taken.delay > byBand.delay + keptTolerance))
        return taken;

    return timedFrom (std::move (taken));
}

/** The timing search (timingSearch()) run from the fold `taken`, whether or not it comes later than the band fold on
    these bins. */
Judged RowFold::timedFrom (Judged taken)
{
    std::vector<std::pair<double, Judged>> refused;
    RefusedAsStored worseAsStored;

    if (auto timed = timedOnTheLadder (taken, refused, worseAsStored))
        return turnedBackWhereStillLate (std::move (*timed));

    if (auto timed = timedOverTwiceTheSpan (taken); timed && takenAsStored (*timed, taken, worseAsStored))
        return turnedBackWhereStillLate (std::move (*timed));

    if (auto timed = timedUnderThePeak (taken, refused); timed && takenAsStored (*timed, taken, worseAsStored))
        return turnedBackWhereStillLate (std::move (*timed));

    if (!worseAsStored.keptOnlyFurther)
        return turnedBackWhereStillLate (std::move (taken));

    if (auto between = timedBetween (*worseAsStored.first, *worseAsStored.keptOnlyFurther, taken))
        return turnedBackWhereStillLate (std::move (*between));

    return turnedBackWhereStillLate (std::move (*worseAsStored.first));
}

namespace
{
// What no heard band of a long row's timed fold may miss by over the whole row, in dB: the margin holds these bins,
// which read its start alone.
constexpr double heardOverTheWholeRowDb = 1;
} // namespace

/** The ladder run again from the fold `taken` with the delay of each band near the band fold's worst held, then
    with that of every band that times a fold (timingSearch()): its fold, taken where it comes earlier than `taken`,
    keeps every other figure as well, puts no more above the Nyquist than `taken` or the band fold, misses no heard
    band of a long row over all of it by a decibel where `taken` misses none so (heardOverTheWholeRow()) and keeps the
    stored figures (takenAsStored(), which marks in `worseAsStored` what it refuses). Each fold refused is kept in
    `refused` with its timing slack, for the search under the peak (timedUnderThePeak()), and the first with the band
    fold's timing that keeps every other figure of either fold as timedOverThePeak (timedThroughTheSteps()). */
std::optional<Judged> RowFold::timedOnTheLadder (const Judged& taken, std::vector<std::pair<double, Judged>>& refused,
                                                 RefusedAsStored& worseAsStored)
{
    for (const double slack : { delayTolerance, std::numeric_limits<double>::infinity() })
    {
        auto timed = ladderFold (&taken, slack);

        if (timed.delay < taken.delay && keepsAsWellAs (timed, taken)
            && timed.above <= std::max (taken.above, byBand.above) && heardOverTheWholeRow (timed, taken)
            && takenAsStored (timed, taken, worseAsStored))
            return timed;

        if (!timedOverThePeak && timed.delay <= byBand.delay + keptTolerance
            && keepsAsWellAsEither (timed, byBand, taken, heardMarginDb))
            timedOverThePeak = timed;

        refused.emplace_back (slack, std::move (timed));

        // Nor, where that run refused the pressed fold of the timed ladder, does the ladder run again with every
        // band's delay held, nor the search under the peak from that one's fold: it refused that one's too, 0.39 s
        // more for the same impulse. The fold over twice the span, which that run may still take (a bare impulse from
        // 31 kHz at 48 kHz, its twenty-fourth-octave bands so 0.025 dB off where the first run's are 0.13 dB and the
        // band fold's 0.015 dB), does not start from it.
        if (refusedInTheHeldRun())
            break;
    }

    return std::nullopt;
}

/** Whether the timed fold `timed` of a row longer than these bins, that the finer transform holds whole, misses every
    heard band there by less than a decibel, or its worst by no more than the fold `taken` it replaces misses its
    worst there. These bins time and judge the start of such a row alone: a long very dark cabinet that starts with a
    zero sample, from 22.84 kHz at 48 kHz, timed on the ladder with the delay of its bands held, missed its band at
    11.5 kHz by 0.95 dB here and by 1.09 dB over the whole row, where the ladder's fold missed none by more than
    0.79 dB there. Held to the margin there, from 22.885 and 22.89 kHz at 44.1 and 48 kHz, where the timed folds came
    within 1 dB over the whole row and within 0.11 dB in their twenty-fourth-octave bands, the steps came to folds
    0.44-0.49 dB off in those. */
bool RowFold::heardOverTheWholeRow (const Judged& timed, const Judged& taken) const
{
    if (judged == whole.length || !finerHoldsTheWholeRow())
        return true;

    const double heard = onFiner (timed.y).miss.heardDb;
    return heard < heardOverTheWholeRowDb || heard <= onFiner (taken.y).miss.heardDb;
}

/** Whether the fold `fold` misses every heard band of a long row over all of it by less than a decibel, or its worst
    by no more than the fold `taken` it replaces does, both on the finer bins (heardOverTheWholeRow()) and, stored, on
    their bands with the bins across each edge counted whole. The finer bins count a share of an edge's bin, which
    reads a band narrower than a few of them apart from the whole bins: a long very dark cabinet from 22.846 kHz at
    44.1 kHz, its fold searched inside the first run's figures, missed its band at 11.5 kHz by 0.995 dB on those and
    by 1.07 dB counted whole. */
bool RowFold::heardOverTheWholeRowAsStored (const Judged& fold, const Judged& taken) const
{
    if (!heardOverTheWholeRow (fold, taken))
        return false;

    if (judged == whole.length || !finerHoldsTheWholeRow())
        return true;

    const double heard = wholeEdgesAsStored (fold.y).miss.heardDb;
    return heard < heardOverTheWholeRowDb || heard <= wholeEdgesAsStored (taken.y).miss.heardDb;
}

/** The fold `fold` the timing search comes to, turned back to the band fold where it still comes later than that
    (turnedBackToTheBandFold()). */
Judged RowFold::turnedBackWhereStillLate (Judged fold) const
{
    // A fold that still comes later than the band fold may yet be turned back to it, where the response is longer than
    // the correction: a shorter one's timing is the short-response search's. Not in a held run that refused a pressed
    // fold on its way here (RowFold::pressed()): that run ends after the pressed passes and taken() judges what it
    // hands on against the first run's fold, and the turn cost a bare impulse from 27.25 kHz at 88.2 kHz 0.43 s of
    // the 2.2 s its held run took, against 0.2 s for its first run, for a fold refused in the end.
    if (fold.delay > byBand.delay + keptTolerance && judged - 1 > numCorrected && !refusedInTheHeldRun())
        if (auto turned = turnedBackToTheBandFold (fold))
            return std::move (*turned);

    return fold;
}

/** The first timed fold refused as stored keeps its shape on these bins as the fold `taken` it replaces does, but
    stored, on bins eight times finer, worse than both `taken` and the band fold by more than a figure counts as kept
    to; the later fold that keeps it so moves the fine structure further. The fine structure is not the worse along the
    way between them: a smooth cabinet cut to 1,000 samples from 176.4 kHz at 44.1 kHz, its first timed fold stored
    1.4e-5 dB past the band fold's shape to 8 kHz and 0.29 dB off in a twenty-fourth of an octave, its later one 0.30 dB
    off, came three eighths of the way from the first to 0.14 dB off, its stored shape inside the band fold's; from
    175.77 kHz, five eighths of the way, 0.14 dB where the two read 0.29 and 0.31. Of the folds on the way, the one
    nearest the response in its fine structure is taken, where it comes earlier than `taken` and keeps every other
    figure as well, puts no more above the Nyquist than `taken` or the band fold, comes nearer the response in its fine
    structure than `first` and, stored, keeps its level and delay no worse than `taken` or the band fold by what a
    figure counts as kept to, its shape to 8 kHz, which the first gave up, no worse at all, and the phase of its fine
    structure on the finer bins no further off than the first's, or a millionth of a sample inside the band fold's: read
    on the samples before they are stored, from 175.82 kHz the fold half the way came 1.1e-5 samples further off in a
    twenty-fourth of an octave than the band fold against the response resampled on its own, and there no fold on the
    way keeps it. */
std::optional<Judged> RowFold::timedBetween (const Judged& first, const Judged& later, const Judged& taken) const
{
    constexpr double shares[] { 1.0 / 4, 3.0 / 8, 1.0 / 2, 5.0 / 8, 3.0 / 4 };

    if (first.y.size() != later.y.size())
        return std::nullopt;

    const auto fineOf = [this] (const Judged& f) { return fineStructure (judge, Bins (fft, f.y.data(), judged)); };
    const auto ofFirst = fineOf (first);
    // Storing the samples moves the phase of a twenty-fourth of an octave from one fold on the way to the next by as
    // much as the way itself does, so it is read on the stored samples. Bins four times finer still read a fold there
    // a few tenths of a millionth of a sample apart from these, so one that comes within a millionth of the band
    // fold's phase is held to the first's: from 176.5 and 175.9 kHz the folds five eighths of the way came 1e-7 and
    // 3e-8 samples inside the band fold's here and 2e-7 and 3e-7 past it on those.
    constexpr double roundedPhase = 1.0e-6;
    const double phaseBound = std::max (storedPhaseOnFiner (first.y), storedPhaseOnFiner (band) - roundedPhase);
    constexpr EdgeBins edgeReadings[] { EdgeBins::whole, EdgeBins::byShare };
    double shapeBound[std::size (edgeReadings)];

    for (std::size_t e = 0; e < std::size (edgeReadings); ++e)
        shapeBound[e] = std::max (edgesAsStored (taken.y, edgeReadings[e]).miss.shapeDb,
                                  edgesAsStored (band, edgeReadings[e]).miss.shapeDb);

    const auto shapeKept = [&] (const std::vector<double>& y)
    {
        for (std::size_t e = 0; e < std::size (edgeReadings); ++e)
            if (edgesAsStored (y, edgeReadings[e]).miss.shapeDb > shapeBound[e])
                return false;

        return true;
    };
    std::optional<Judged> nearest;
    double nearestDb = ofFirst.magnitudeDb;

    for (const double share : shares)
    {
        auto y = partWay (first.y, later.y, share);
        const Bins ofBlend (fft, y.data(), judged);
        auto blend = judge (std::move (y), ofBlend);
        const auto fine = fineOf (blend);

        if (!(fine.magnitudeDb < nearestDb)
            || !(blend.delay < taken.delay && keepsAsWellAs (blend, taken)
                 && blend.above <= std::max (taken.above, byBand.above))
            || !keptAsStored (blend.y, taken.y, keptTolerance, keptTolerance) || !shapeKept (blend.y)
            || !(storedPhaseOnFiner (blend.y) <= phaseBound))
            continue;

        nearestDb = fine.magnitudeDb;
        nearest = std::move (blend);
    }

    return nearest;
}

/** A timed fold may keep every figure on these bins and, stored, a shape worse than the fold `taken` it replaces and
    the band fold: a bare impulse from 30.6 kHz at 44.1 kHz, timed over twice the span, 1.5e-5 dB worse to 8 kHz on
    bins eight times finer, where the steps after the search find a fold on time from the untimed one with every
    figure kept as stored. Such a fold is refused where it also moves the fine structure further than `taken`: from
    30.6 kHz at 48 kHz the impulse's timed fold moves it less, and refused, the steps came to a fold 0.3 dB further off
    in a twenty-fourth of an octave. The first so refused is kept in `refused`; where a fold the search finds after it
    keeps the stored figures only by moving the fine structure further than that one, it is refused too and the first
    is taken after all: a smooth cabinet cut to 1,000 samples from 175.77 kHz at 44.1 kHz, timed with every band's
    delay held, came 0.02 dB further off in a twenty-fourth of an octave. The held run's fold is held to the first
    run's as stored by taken() itself: refused there too, a smooth cabinet that starts with a zero sample, from
    38.7 kHz at 44.1 kHz, its timed fold 1.4e-7 dB past that bound, ended on a fold a tenth of a sample off in phase in
    a twenty-fourth of an octave, where the first run's keeps 0.017. Nor where these bins hold only the start of a
    longer response, whose stored samples the finer bins read over more of it: a long very dark cabinet that starts
    with a zero sample, from 22.05 kHz at 44.1 kHz, its timed fold so refused, ended 0.06 dB further off in a
    twenty-fourth of an octave. Where the first is taken after all, a fold on the way between it and the later one may
    be taken in its place (timedBetween()). */
bool RowFold::takenAsStored (const Judged& timed, const Judged& taken, RefusedAsStored& refused) const
{
    if (holdingTheFitted || judged != whole.length)
        return true;

    if (!keptAsStored (timed.y, taken.y, keptTolerance, keptTolerance))
    {
        if (movesTheFineNoFurther (timed, taken))
            return true;

        if (!refused.first)
            refused.first = timed;

        return false;
    }

    if (!refused.first || movesTheFineNoFurther (timed, *refused.first))
        return true;

    if (!refused.keptOnlyFurther)
        refused.keptOnlyFurther = timed;

    return false;
}

/** Whether the fold `fold` keeps the fine structure on these bins (fineStructure()) no further from the response's
    than `than`, in both its figures. */
bool RowFold::movesTheFineNoFurther (const Judged& fold, const Judged& than) const
{
    const auto fineOf = [this] (const Judged& f)
    { return fineStructure (judge, Bins (fft, f.y.data(), judge.judged)); };
    const auto of = fineOf (fold), as = fineOf (than);
    return of.magnitudeDb <= as.magnitudeDb && of.delay <= as.delay;
}

/** A response longer than these bins is timed on its start alone, and the bins eight times finer hold more of it: a
    long very dark cabinet that starts with a zero sample, from 192 kHz at 44.1 kHz, is timed on these 6.7e-9 samples
    earlier than the band fold, and stored on those 1.1e-4 samples later than it. Such a fold is turned back to it as
    a fold late on these bins is (turnedBackToTheBandFold()), where stored it comes later than the band fold so by
    more than a figure counts as kept to, and where the steps after the ladder keep its fold as it is: turned back
    in the timing search, the steps after it came from a long tilted cabinet cut to 1,001 samples from 30.5 kHz at
    48 kHz, after a zero sample, to a fold whose level and shape lay 2e-7 and 1.1e-6 dB past the band fold's. A short
    response may read so too: a few taps from 175.767 kHz at 48 kHz came 9.7e-6 samples later than the band fold here,
    and 1e-5 later than the fold before the top bands were corrected on the finer bins, where its fold timed by a hair
    (timedByAHair()) moves its fine structure further. Where stored it comes no later than the band fold, but a band
    of it comes late as far as the band fold's worst, which comes early, it is turned inside that
    (turnedInsideAnEarlyBandFold()). */
std::optional<Judged> RowFold::turnedBackAsStored (const Judged& fold) const
{
    if (judged - 1 <= numCorrected)
        return std::nullopt;

    if (laterAsStored (fold.y))
        return turnedBackToTheBandFold (fold);

    return lateAgainstAnEarlyBandFold (fold.y) ? turnedInsideAnEarlyBandFold (fold) : std::nullopt;
}

/** Whether the fold `y`, stored, turns a band later than the response's to within twice what a figure counts as kept
    to of the band fold's worst delay so, where the band fold's worst band comes earlier than the response's and none
    of its bands comes that late. The judge's reading is blind to the sign of a band's delay, but a reading against a
    copy of the response timed a little apart moves every band alike, and so moves a band that comes late and one
    that comes early apart: the resampler's rounding of its phase times a row from 22.1 or 27.25 kHz at 48 or
    44.1 kHz 8.5e-6 and 1.4e-5 samples apart from the row resampled after zeros enough that nothing rings ahead of
    it, from 30.51 kHz at 96 kHz 1.8e-4, alike from 80 Hz to 8 kHz. A long very dark cabinet that starts with a zero
    sample, from 27.25 kHz at 44.1 kHz, its fold 1.0e-5 samples earlier than the band fold stored, its latest band
    late where the band fold's worst is early, read 1.5e-5 later than the band fold against such a copy. */
bool RowFold::lateAgainstAnEarlyBandFold (const std::vector<double>& y) const
{
    auto& on = finerTransform();
    const double worst = storedBandDelay(), near = worst - 2 * keptTolerance;
    const auto ofBand = storedBandDelays (on.judge, on.fft, band, storedRatio());

    if (!(std::ranges::max (ofBand) < near && -std::ranges::min (ofBand) >= worst))
        return false;

    return std::ranges::max (storedBandDelays (on.judge, on.fft, y, storedRatio())) > near;
}

/** One turn of the late fold `taken` back to the band fold, or inside its worst band (turnedBackToTheBandFold(),
    turnedInsideAnEarlyBandFold()): what a turn is held to (judgedTurn()), no later on these bins than `latestJudged`,
    and the turns tried in turn, each the last turn kept where it keeps one. */
class RowFold::TurnBackRun
{
public:
    TurnBackRun (const RowFold& fold, const Judged& taken, double latestJudged)
        : fold (fold),
          on (fold.finerTransform()),
          bounds { .taken = taken,
                   .takenStored = fold.storedOnFiner (taken.y),
                   .bandStored = fold.storedOnFiner (fold.band),
                   .latestJudged = latestJudged }
    {}

    /** The late bands, stored, turned back to `earlier` inside the band fold's latest, stored, the bands near it held,
        and then the latest alone (noLaterThan()). */
    std::optional<Judged> aimedInside (double earlier)
    {
        for (const bool latestAlone : { false, true })
            if (turnedTo (earlier, latestAlone, false))
                return turned;

        return std::nullopt;
    }

    /** Where no turn above will do, the bands a turn leaves later are held too, and the stored level and shapes kept
        to within the rounding of the solve. The rounding of the store moves those by a millionth of a dB or so from
        one aim to the next, so where the fold so turned is kept only by that slack, one aimed a further tolerance
        earlier that keeps them outright is taken in its place. */
    std::optional<Judged> withTheLaterBandsHeld()
    {
        if (auto held = heldTo (keptTolerance, heldToleranceDb))
        {
            if (slackTaken)
                if (auto earlier = heldTo (2 * keptTolerance, 0))
                    return earlier;

            return held;
        }

        return std::nullopt;
    }

    /** The first of the turns with the later bands held that keeps each stored figure only within what a figure
        counts as kept to of the band fold's. */
    const std::optional<Judged>& withinTheBandFold() const noexcept { return withinTheBandFolds; }

private:
    const RowFold& fold;
    FinerTransform& on;
    const TurnBounds bounds;
    std::optional<Judged> turned, withinTheBandFolds;
    double slackDb = 0;
    bool slackTaken = false;

    std::optional<Judged> heldTo (double earlier, double slack)
    {
        slackDb = slack;
        return turnedTo (earlier, false, true) ? turned : std::nullopt;
    }

    bool turnedTo (double earlier, bool latestAlone, bool holdingWhatItTurns)
    {
        return noLaterThan (
                   on.judge, on.fft, bounds.taken.y, fold.numCorrected, fold.storedRatio(),
                   fold.storedBandDelay() - earlier, [this] (const std::vector<double>& y) { return keeps (y); },
                   latestAlone, holdingWhatItTurns)
            .has_value();
    }

    bool keeps (const std::vector<double>& y)
    {
        auto turn = fold.judgedTurn (y, bounds, slackDb);

        if (turn.kept == TurnKept::withinTheBandFold && slackDb > 0 && !withinTheBandFolds)
            withinTheBandFolds = std::move (turn.fold);

        if (turn.kept != TurnKept::kept && turn.kept != TurnKept::keptBySlack)
            return false;

        turned = std::move (turn.fold);
        slackTaken = turn.kept == TurnKept::keptBySlack;
        return true;
    }
};

/** The fold `taken`, late against an early band fold (lateAgainstAnEarlyBandFold()), with its bands turned back,
    stored, to twice what a figure counts as kept to inside the band fold's worst delay so, the bands near that held,
    and then the latest alone (noLaterThan()), where the turn keeps every figure on these bins as well as `taken`, no
    more above the Nyquist and the highest heard band to within the rounding of the solve and, stored, its level and
    shapes no worse than `taken` or the band fold keep them so: the long very dark cabinet from 27.25 kHz at
    44.1 kHz so turned reads 5e-6 samples later than the band fold against the copy timed apart, where it read
    1.5e-5 later, and keeps every other figure against it as well. */
std::optional<Judged> RowFold::turnedInsideAnEarlyBandFold (const Judged& taken) const
{
    return TurnBackRun (*this, taken, std::max (taken.delay, byBand.delay)).aimedInside (2 * keptTolerance);
}

/** Whether a transform finerTimes finer than these bins times the fold `y`, stored, later than the band fold so by
    more than a figure counts as kept to. */
bool RowFold::laterAsStored (const std::vector<double>& y) const
{
    auto& on = finerTransform();
    return storedDelay (on.judge, on.fft, y, storedRatio()) > storedBandDelay() + keptTolerance;
}

/** The timing search looks only at a fold later than the band fold by more than a figure counts as kept to, and the
    delay of a fold on these bins is that far from its reading on finer ones: a tilted cabinet cut to 300 samples from
    120 and 120.05 kHz at 48 kHz came 9.2e-6 samples later than the band fold here and 1.1e-5 to 1.2e-5 later than the
    fold before the top bands were corrected on bins eight times finer. Where the steps after the ladder keep its fold
    `taken` as it is, later than the band fold by more than the rounding of the solve but no more than that, the ladder
    runs again with its timing held, and that fold is taken where it comes earlier, keeps every other figure as well as
    `taken` or the band fold to within that rounding and its peak no higher than `taken`'s, puts no more above the
    Nyquist than `taken` and keeps the fine structure no worse than it: without that, a few taps from 69.5 kHz at 44.1
    kHz so timed moved a twenty-fourth of an octave 0.07 dB further. Its delay is held on these bins alone: a long very
    dark cabinet from 38 kHz at 96 kHz, 1.7e-6 samples late here, so timed comes 4.1e-6 later on the finer bins, yet no
    later there than the fold before the top bands were corrected, with a tenth more above its highest heard band, and
    its twenty-fourth of an octave at 14.9 kHz within 0.03 dB of the response's instead of 0.32 dB. The steps after the
    ladder are not run again from it: with the timing search itself started at the rounding, they came to other folds of
    many responses, a steep cabinet cut to 300 samples from 38.8 kHz at 48 kHz a tenth heavier above the Nyquist, a
    smooth one cut so from 29.9 kHz moved by 1.7 dB in a twenty-fourth of an octave. */
std::optional<Judged> RowFold::timedByAHair (const Judged& taken)
{
    if (!(taken.delay > byBand.delay + laterThanTheBandFold) || taken.delay > byBand.delay + keptTolerance)
        return std::nullopt;

    // Where its fold is refused, the run goes on from `taken` as it was: a pressed fold the ladder refused on the way
    // to it (RowFold::pressed()) is none the run parts from the first on. Left marked so, a smooth cabinet that starts
    // with a zero sample, from 22.05 kHz at 96 kHz, had its held run judged against the first run's figures and kept
    // that run's fold, 0.185 samples off in phase in a twenty-fourth of an octave at 8.8 kHz where the held fold keeps
    // 0.032 and the band fold 0.032.
    const bool heldBefore = heldTheFitted, refusedBefore = refusedTheUnheld;
    const auto refused = [&]
    {
        heldTheFitted = heldBefore;
        refusedTheUnheld = refusedBefore;
        return std::optional<Judged> {};
    };
    auto timed = ladderFold (&taken, delayTolerance);

    if (!(timed.delay < taken.delay && keepsAsWellAsEither (timed, taken, byBand, heardMarginDb, heldToleranceDb)
          && timed.above <= taken.above))
        return refused();

    if (!movesTheFineNoFurther (timed, taken))
        return refused();

    return timed;
}

/** The held bands keep their energy, not their phase, and the correction that brings the top bands to the response's
    magnitude may turn every band below it later alike, as a delay: few taps from 86-176 kHz at 44.1 and 48 kHz, whole,
    cut or with a leading zero, came 1.2e-4 to 2.3e-4 samples later than the band fold in each band from 80 Hz to
    8 kHz, where every timed fold that brings their top bands within the margin peaks over the fold taken, from
    140 kHz at 44.1 kHz 2.5 times over it with the ladder's timing held, 1.6 times over twice the span. A delay alike
    in every band is what the least correction of the fold `taken`, with every energy held, can take back, where the
    response is longer than its correction (a shorter one's timing is the short-response search's). Its late bands,
    stored, are turned back to a little earlier than the band fold's latest, stored, by what a figure counts as kept
    to, so that readings on other bins find it no later either, the bands near it held, and then the latest alone,
    the others left to move with it, where holding those near it keeps them from moving together (noLaterThan()); a
    fold either turns is taken where it comes no later than the band fold on these bins, keeps every other figure as
    well as `taken`, no more above the Nyquist and the highest heard band to within the rounding of the solve and,
    stored, its level and shapes no worse than `taken` or the band fold keep them so. Where neither does, its late
    bands are turned back to the band fold's latest itself, as the pressed passes turn theirs (noLaterWhenStored()),
    which on other bins may leave it later than the band fold by the rounding: few taps that start with a zero sample
    from 160.9 and 168.2 kHz at 48 kHz, so turned, came within 3e-7 samples of the band fold on these bins, where
    aimed earlier they come 1e-5 samples earlier than it. Few taps from
    140 kHz at 44.1 kHz, turned alone, come 2.3e-5 samples earlier than the band fold, their level, shapes and heard
    bands a few ten-millionths of a dB nearer than the fold taken; bare impulses from 145, 150 and 192 kHz at 48 kHz
    that start with a zero sample, 8.6e-5, 8.4e-5 and 4.6e-5 samples later, are no later than it. Few taps so from
    79-154 kHz at 48 kHz, 1.1e-4 to 1.7e-4 samples later, found no turn: turning their latest bands, near 1.2 kHz,
    turned the band above them later than those had been, as from 94.7 kHz by 5.8e-4 samples. Where no turn above
    will do, the late bands are turned once more with each band that a turn leaves later held too, and the fold kept,
    stored, to within the rounding of the solve: the few taps from 94.7 kHz so turned keep their wide shape 9e-7 dB
    further from the response's than the fold taken, stored, where the judge's bins find it as near; from 103-123 kHz
    it raised the peak sample by 3e-6 of itself, and it is held where it is. An impulse so from 176.4 kHz, 4.8e-5
    samples later, had every turn refused for 3e-8 and 5e-7 dB of its stored level and shape, and one from 160 kHz
    so turned kept its shape only to within that rounding; the rounding moves the stored figures so from one aim to
    the next, and where the fold so turned is kept only by it, one aimed a further tolerance earlier is taken where it
    keeps them outright, as both these do, 2e-5 samples earlier than the band fold. Where none keeps them even so, a
    turn that keeps each stored figure within what a figure counts as kept to of the band fold's is taken, where
    these bins hold the whole response: the fold taken may keep them only so well itself. Few taps so from 90.6 kHz
    find none: the turn leaves their stored wide shape 1.2e-6 dB further from the response's than the fold taken,
    and every band turned alike leaves the level some 2e-5 dB further.
 */
std::optional<Judged> RowFold::turnedBackToTheBandFold (const Judged& taken) const
{
    // On these bins, a fold later than the band fold only by the rounding of the solve, as the steps keep it, may stay
    // so once turned back as stored: a long very dark cabinet that starts with a zero sample, from 22.05 kHz at 96 kHz,
    // came 1.3e-7 samples later than the band fold here and 1.8e-5 later stored, and every turn that brought it earlier
    // than the band fold stored moved these bins' reading by 2e-11 samples or less.
    TurnBackRun run (*this, taken,
                     byBand.delay + (taken.delay <= byBand.delay + laterThanTheBandFold ? laterThanTheBandFold : 0));

    if (auto turned = run.aimedInside (keptTolerance))
        return turned;

    if (auto asStored =
            noLaterWhenStored (taken, taken, [&] (const Judged& fold) { return keepsAsWellAs (fold, taken); });
        asStored.y != taken.y)
        return asStored;

    if (auto held = run.withTheLaterBandsHeld())
        return held;

    // Where none keeps them so, the first of those turns that keeps each within what a figure counts as kept to of the
    // band fold's, as the fold taken already may, is taken: a bare impulse that starts with a zero sample, from
    // 175.77 kHz at 48 kHz, its timed fold 4.8e-5 samples later than the band fold, had every turn refused for 1.3e-6
    // dB of its stored level and 1.7e-6 dB of its wide shape past the fold taken's, which lie 8.2e-6 and 7.6e-6 dB
    // past the band fold's. Not where these bins hold only the start of a longer response: a long very dark cabinet
    // from 23 kHz at 48 kHz, 1.1e-6 samples later than the fold before the top bands were corrected on the whole of
    // it, was so turned 1e-5 samples earlier than that fold, its phase in a twenty-fourth of an octave 0.006 samples
    // further off.
    if (judged != whole.length)
        return std::nullopt;

    return run.withinTheBandFold();
}

/** How the turn `y` of a late fold keeps what `bounds` holds it to: refused where, on these bins, it comes later than
    the latest it may, keeps a figure worse than the fold turned, or puts more above the Nyquist or the highest heard
    band than it past the rounding of the solve; else by how its stored level and shapes lie against the worse of
    the fold turned's and the band fold's, stored: within them, within them only by `slackDb` past them, or, past that,
    within what a figure counts as kept to of the band fold's alone. */
RowFold::JudgedTurn RowFold::judgedTurn (const std::vector<double>& y, const TurnBounds& bounds, double slackDb) const
{
    const auto& [taken, ofTaken, ofBand, latestJudged] = bounds;
    const Bins ofFold (fft, y.data(), judged);
    JudgedTurn turn { judge (y, ofFold), TurnKept::refused };
    const auto& fold = turn.fold;

    if (!(fold.delay <= latestJudged) || !keepsAsWellAs (fold, taken)
        || !(fold.above <= taken.above * (1 + heldToleranceShare))
        || !(fold.beyond <= taken.beyond * (1 + heldToleranceShare)))
        return turn;

    const auto ofStored = storedOnFiner (y);
    const double level = std::abs (ofStored.miss.levelDb), levelOfTaken = std::abs (ofTaken.miss.levelDb),
                 levelOfBand = std::abs (ofBand.miss.levelDb);
    const std::array<std::array<double, 3>, 3> figures {
        { { level, levelOfTaken, levelOfBand },
          { ofStored.miss.shapeDb, ofTaken.miss.shapeDb, ofBand.miss.shapeDb },
          { ofStored.miss.wideShapeDb, ofTaken.miss.wideShapeDb, ofBand.miss.wideShapeDb } }
    };
    const auto all = [&] (auto within)
    { return std::ranges::all_of (figures, [&] (const auto& f) { return within (f[0], f[1], f[2]); }); };

    if (all ([&] (double figure, double a, double b) { return figure <= std::max (a, b) + slackDb; }))
        turn.kept = all ([] (double figure, double a, double b) { return figure <= std::max (a, b); })
                        ? TurnKept::kept
                        : TurnKept::keptBySlack;
    else if (all ([] (double figure, double a, double b) { return figure <= std::max (a, b + keptTolerance); }))
        turn.kept = TurnKept::withinTheBandFold;

    return turn;
}

/** The timed fold that has the band fold's timing and keeps every other figure of the later fold `taken` as well, as
    the timing search takes one, but peaks higher than it, if no higher than the band fold, is refused, and so is one
    that puts more above the Nyquist than it and the band fold, which the steps after the timing search may bring
    down: the later fold may yet come to a fold that those steps find on time, as a smooth cabinet that starts with a
    zero sample, from 38.8 kHz at 44.1 kHz, does, 6e-3 samples earlier than the band fold. Where the fold those steps
    come to, `taken`, is still later than the band fold, the refused fold is taken through them in its place, and its
    fold is taken where it has the band fold's timing, keeps every other figure as well as `taken` or the band fold,
    where that keeps one worse, peaks no higher than the band fold and puts no more above the Nyquist than `taken`:
    the same cabinet from 38.9 kHz came 0.011 samples later than the band fold with 1.13 of its energy there, its
    timed fold peaking 1.8e-4 of the later fold's peak over it, and that fold comes through the search with every
    figure held 5e-4 samples earlier than the band fold with 0.86 of it. From 38.91 kHz the timed fold also put 1.07
    of what the later fold put there; through the steps it comes 6e-4 samples earlier than the band fold with 0.83 of
    the band fold's energy there, where the later fold came 0.011 samples later with 1.05. */
std::optional<Judged> RowFold::timedThroughTheSteps (const Judged& taken)
{
    // A held run that refused a pressed fold on its way ends after the pressed passes (afterTheTiming()), and so does
    // it for the refused timed fold: it takes no fold through the steps in its place.
    if (!timedOverThePeak || !(taken.delay > byBand.delay + keptTolerance) || refusedInTheHeldRun())
        return std::nullopt;

    auto timed = afterTheTiming (*std::exchange (timedOverThePeak, std::nullopt));

    if (timed.delay <= byBand.delay + keptTolerance && keepsAsWellAsEither (timed, byBand, taken, heardMarginDb)
        && timed.above <= taken.above)
        return timed;

    return std::nullopt;
}

/** Holding the delay leaves the first samples of the sparsest responses free to rise past the peak of the fold taken,
    which no fold may: a few taps from 176.4 kHz at 44.1 kHz, whose untimed fold comes 5.5e-5 samples later than the
    band fold, keep the band fold's timing and every other figure with the ladder's timing held, but their 23rd sample
    rises 14 % past the first, which is the peak. The sample of a refused timed fold `refused` (its timing slack and
    the fold) that rises furthest past the fold taken's peak is then held at the fold taken's, which lies under it, and
    the timed ladder runs again, up to peakRounds times while a sample not yet held rises past it; its fold is taken on
    the timing search's terms: where it comes earlier than the fold taken and keeps every other figure as well. One
    sample a round, as each sample held takes a degree of freedom from the correction: with all six that rise held at
    once, the few taps came 1.0e-4 samples earlier than the fold before the top bands were corrected but their level
    and shape 5.7e-6 and 4.7e-6 dB further from the response's; with the highest alone, 3.7e-5 samples earlier, the
    level 2.0e-6 dB further and the shape nearer. */
std::optional<Judged> RowFold::timedUnderThePeak (const Judged& taken,
                                                  const std::vector<std::pair<double, Judged>>& refused)
{
    constexpr int peakRounds = 4;

    for (const auto& [slack, first] : refused)
    {
        std::vector<std::pair<int, double>> held;
        const Judged* timed = &first;
        Judged again;

        for (int round = 0; round < peakRounds; ++round)
        {
            int highest = 0;
            double highestRise = taken.peak;

            for (int n = 1; n <= numCorrected && n < static_cast<int> (timed->y.size()); ++n)
                if (const double rise = std::abs (timed->y[static_cast<std::size_t> (n)]);
                    rise > highestRise && std::ranges::find (held, n, &std::pair<int, double>::first) == held.end())
                {
                    highest = n;
                    highestRise = rise;
                }

            if (highest == 0)
                break;

            held.emplace_back (highest, taken.y[static_cast<std::size_t> (highest)]);

            again = ladderFold (&taken, slack, held);
            timed = &again;

            if (again.delay < taken.delay && keepsAsWellAs (again, taken)
                && again.above <= std::max (taken.above, byBand.above))
                return again;
        }
    }

    return std::nullopt;
}

/** Whether `candidate` has the band fold's timing and keeps every other figure of the fold `taken` as well, every
    heard band within `marginDb`: no more above the Nyquist than it, and no more above the highest heard band than
    `beyondBound`. */
bool RowFold::timedAsWellAs (const Judged& candidate, const Judged& taken, double marginDb, double beyondBound) const
{
    return candidate.delay <= byBand.delay + keptTolerance && keepsAsWellAsEither (candidate, taken, taken, marginDb)
           && candidate.above <= taken.above && candidate.beyond <= beyondBound;
}

/** Holding the energy of the bands below as well as their delay leaves a correction of the usual span too few samples
    to keep the top bands within the margin at no cost above the Nyquist: a bare impulse from 30.5 kHz at 44.1 kHz
    then puts 0.46 % more there than the fold that comes a three-thousandth of a sample later, and one from 34.3 kHz
    at 48 kHz 0.02 % more. Over twice the span a pressed fold that holds both may put less there than the later fold,
    pressed to the margin, or, as from 30.5 kHz at 44.1 kHz, nearer the line, where a finer transform finds every
    heard band within it too (heardFinerWithinTheLine()). Such a fold is taken where it has the band fold's timing and
    keeps every other figure of the later fold (timedAsWellAs()); only where these bins judge the whole response, as
    for the pressed passes, and where it is longer than the correction: a shorter one's timing is the short-response
    search's, and then shortTimed()'s. It puts no more above the highest heard band than the later fold; where no
    such fold will do, it may put up to twice the band fold's energy there, as the pressed passes may, or as much as
    the later fold where that puts more: a bare impulse from 38.9 or 39 kHz at 48 kHz keeps the band fold's timing so,
    with less above the Nyquist than the later fold and a quarter to a third more above the highest heard band. */
std::optional<Judged> RowFold::timedOverTwiceTheSpan (const Judged& taken)
{
    if (judged != whole.length || judged - 1 <= numCorrected)
        return std::nullopt;

    const double pressedBeyond = std::max (heavierBeyondShare * byBand.beyond, taken.beyond);
    const int span = std::min (2 * numCorrected, judged - 1);
    Held both { span, heldBandRows (ofBand, binHz, bands.shapedTop, span, fft) };

    for (auto& timing : heldTimingRows (ofBand, reference, bands, delayTolerance, span, fft))
        both.rows.push_back (std::move (timing));

    const auto within = [&] (double beyondBound) -> std::optional<Judged>
    {
        for (const double marginDb : { heardMarginDb, nearLineDb })
            if (auto found = pressed (
                    both, marginDb, true,
                    [&] (const Judged& candidate, bool)
                    { return timedAsWellAs (candidate, taken, marginDb, beyondBound); },
                    beyondBound);
                found && timedAsWellAs (found->fold, taken, marginDb, beyondBound)
                && (marginDb <= heardMarginDb || heardFinerWithinTheLine (found->fold.y)))
                return std::move (found->fold);

        return std::nullopt;
    };

    if (auto found = within (taken.beyond))
        return found;

    return pressedBeyond > taken.beyond ? within (pressedBeyond) : std::nullopt;
}
} // namespace dsp1d::ResponseFold

namespace dsp1d::ResponseFold
{
/** The resampler steps each new sample's place along in floats, and the places drift from where they lie, so the row
    every step judges a fold against is not quite the response resampled with nothing folded: a long very dark cabinet
    cut to 1,000 samples, from 24.25 kHz at 48 kHz, read so its band at 80 Hz 4.2e-5 samples later than the row read at
    each sample's own place does, which hid a band at 7.2 kHz that its fold turned 1.3e-3 samples earlier, 2.0e-5
    past the band fold's latest there; a long very dark cabinet that starts with a zero sample, from 30.51 kHz at
    44.1 kHz, its fold's band at 1.28 kHz read 3.5e-5 samples earlier so and 1.6e-5 past the band fold's latest there.
    The fold `y`, stored, is timed on the finer transform against the row `atTheirPlaces`, read so; where it comes later
    there than the band fold, by more than a figure counts as kept to, its late bands are turned back to the band fold's
    latest (noLaterThan()), then with the bands the turn leaves later held too, and the first turn taken that keeps
    every figure of `y` on these bins, puts no more above the Nyquist or the highest heard band and, stored, keeps its
    level and shapes on the finer transform no worse than `y` or the band fold past the rounding of the solve, and its
    delay there to within what a figure counts as kept to; where none does and `y` comes late there, the first that
    keeps them with its delay on these bins and its largest sample no further out than the band fold's, and its fine
    structure held (keepingTheFineOf()). Elsewhere `y` as it is. */
std::vector<double> RowFold::timedAtTheirPlaces (std::vector<double> y, const Row& atTheirPlaces) const
{
    if (judged - 1 < 1)
        return y;

    // A row longer than these bins is timed again on bins four times finer still: a long tilted cabinet that starts
    // with a zero sample, from 39 kHz at 48 kHz, whose fold the finer transform times 7e-7 samples earlier than the
    // band fold, comes 1.6e-5 samples later than it there, in its band at 1.44 kHz.
    constexpr int finestTimes = 4;
    auto& finer = finerTransform().fft;
    y = turnedBackAtTheirPlaces (std::move (y), atTheirPlaces, finer);

    if (judged < whole.length)
    {
        FFTKernel<double> finest (finestTimes * finer.size());
        y = turnedBackAtTheirPlaces (std::move (y), atTheirPlaces, finest);
    }

    return y;
}

/** The fold `y`, stored, timed on the transform `on` against the row `atTheirPlaces` and turned back there where it
    comes later than the band fold (timedAtTheirPlaces()). */
std::vector<double> RowFold::turnedBackAtTheirPlaces (std::vector<double> y, const Row& atTheirPlaces,
                                                      FFTKernel<double>& on) const
{
    const FoldJudge placed (atTheirPlaces, atTheirPlaces, bands, on, CutMeasure::onTheStart);
    const double target = storedDelay (placed, on, band, storedRatio());
    const auto onWholeEdges = [&] (const std::vector<double>& of)
    {
        const auto s = stored (of, storedRatio());
        return withEdges (placed, Bins (on, s.data(), placed.judged), EdgeBins::whole).delay;
    };
    const Timing timing { target, onWholeEdges (band) };
    const bool late = storedDelay (placed, on, y, storedRatio()) > target + keptTolerance;

    if (!late && !(onWholeEdges (y) > timing.onWholeEdges + keptTolerance))
        return y;

    const auto judgedHere = [this] (const std::vector<double>& of)
    { return judge (of, Bins (fft, of.data(), judged)); };
    const auto ofY = judgedHere (y);
    const auto keepsWithin = [&] (double delay, double peak)
    {
        const Judged bound {
            .y = {}, .miss = ofY.miss, .delay = delay, .above = ofY.above, .beyond = ofY.beyond, .peak = peak
        };
        return [&, bound] (const std::vector<double>& turned)
        {
            const auto of = judgedHere (turned);
            return keepsEveryFigureOf (of, bound, heardMarginDb) && of.above <= ofY.above * (1 + heldToleranceShare)
                   && of.beyond <= ofY.beyond * (1 + heldToleranceShare)
                   && keptAsStored (turned, y, heldToleranceDb, keptTolerance);
        };
    };
    const auto turnedBack = [&] (const std::function<bool (const std::vector<double>&)>& keeps)
    {
        if (late)
            for (const bool holdingWhatItTurns : { false, true })
                if (auto turned = noLaterThan (placed, on, y, std::min (numCorrected, judged - 1), storedRatio(),
                                               target, keeps, false, holdingWhatItTurns))
                    return turned;

        return turnedBackWithItsEnergies (y, placed, on, timing, onWholeEdges, keeps);
    };

    if (auto turned = turnedBack (keepsWithin (ofY.delay, ofY.peak)))
        return std::move (*turned);

    // A turn of the latest bands at each sample's own place moves them on these bins too, and the samples it changes
    // with them: a long very dark cabinet that starts with a zero sample, from 38.622 kHz at 44.1 kHz, timed here
    // 2.0e-5 samples earlier than the band fold and at its places 2.1e-5 later, came on time there only with its delay
    // here 4e-6 to 1.1e-5 samples later than its own, or its largest sample 8e-6 higher, each still inside the band
    // fold's, or with 1.7e-6 of its energy above the Nyquist more. Where no turn keeps every figure of `y`, the first
    // that keeps them but its delay here and its largest sample, each no further out than the band fold's, is taken,
    // its fine structure held too (keepingTheFineOf()).
    if (!late)
        return y;

    if (auto turned = turnedBack (
            keepingTheFineOf (y, keepsWithin (std::max (ofY.delay, byBand.delay), std::max (ofY.peak, byBand.peak)))))
        return std::move (*turned);

    return y;
}

/** `keeps`, where a turn of the fold `y` also keeps its fine structure on these bins and at each sample's own place no
    further from the response than `y` or the band fold does, or, where `y`'s lies past the band fold's, within what
    no one hears of `y`'s (turnedBackAtTheirPlaces()). A turn moves the bands of a twenty-fourth of an octave as it
    moves the level and the shapes: the turns that bring that cabinet on time at its places move its worst one 0.013
    to 0.017 dB further off, from 0.153 dB, where the band fold's lies at 0.02 dB. */
std::function<bool (const std::vector<double>&)>
RowFold::keepingTheFineOf (const std::vector<double>& y, std::function<bool (const std::vector<double>&)> keeps) const
{
    const auto placedOf = [this] (const std::vector<double>& of)
    { return fineAtTheirPlaces (of).value_or (fineStructureOf (of)); };
    const auto noFurther = [] (const FineStructure& of, const FineStructure& ofY, const FineStructure& ofBand)
    {
        const auto most = withinWhatNoOneHears (ofY);
        return of.magnitudeDb <= (ofY.magnitudeDb > ofBand.magnitudeDb ? most.magnitudeDb : ofBand.magnitudeDb)
               && of.delay <= (ofY.delay > ofBand.delay ? most.delay : ofBand.delay);
    };

    return [this, keeps = std::move (keeps), placedOf, noFurther, here = fineStructureOf (y), placed = placedOf (y),
            hereBand = fineStructureOf (band), placedBand = placedOf (band)] (const std::vector<double>& turned)
    {
        return keeps (turned) && noFurther (fineStructureOf (turned), here, hereBand)
               && noFurther (placedOf (turned), placed, placedBand);
    };
}

/** A turn holds the energies of the bands to first order only, and each rises by the energy of the correction in
    it: a bare impulse that starts with a zero sample, from 24.25 kHz at 44.1 kHz, whose heard-band correction turned
    every band 0.0122 samples earlier, to 7.4e-5 past the band fold's latest at 1.28 kHz, had its turn back raise the
    level 2.3e-5 dB and the shape 4.2e-5 dB, past what a figure counts as kept to, where every band brought back to
    the energy it had left the level and the shapes as they were. The band fold's latest is its band at 80 Hz, a few
    bins wide on these bins, and read on bands that count the bins their edges cross whole it comes 1.4e-5 samples
    earlier than on the judge's: from 24.255 kHz the fold came 3.8e-6 samples later than the band fold on the one and
    1.7e-5 on the other. So each turn of the fold `y`, stored, aimed inside the band fold's latest on both countings
    `timing` by what a figure counts as kept to, on `placed`'s bins `on`, is brought back to `y`'s energies on those
    bins and on the judge's in turn (withTheEnergiesOf()), and the first that `keeps` takes and that comes no later
    than the band fold on either counting (`onWholeEdges` reads the other) is the fold. None where no turn so brought
    back is taken. */
std::optional<std::vector<double>>
RowFold::turnedBackWithItsEnergies (const std::vector<double>& y, const FoldJudge& placed, FFTKernel<double>& on,
                                    const Timing& timing,
                                    const std::function<double (const std::vector<double>&)>& onWholeEdges,
                                    const std::function<bool (const std::vector<double>&)>& keeps) const
{
    // The energies are brought back on the finer bins and on the judge's, and where that leaves a figure worse on
    // bands that count the bins their edges cross whole, on those too, in turn, this many times over.
    constexpr int bringings = 2;
    const int M = std::min (numCorrected, judged - 1);
    const double aim = std::min (timing.asJudged, timing.onWholeEdges) - keptTolerance;

    const auto broughtBackOnce = [&] (const std::vector<double>& turned, bool onWholeEdgesToo)
    {
        auto brought = std::optional<std::vector<double>> (turned);

        for (int bringing = 0; bringing < bringings && brought; ++bringing)
        {
            brought = withTheEnergiesOf (placed, on, *brought, y, M);

            if (brought)
                brought = withTheEnergiesOf (judge, fft, *brought, y, M);

            if (brought && onWholeEdgesToo)
                brought = withTheEnergiesOf (placed, on, *brought, y, M, true);
        }

        return brought;
    };
    const auto takes = [&] (const std::vector<double>& brought)
    {
        return storedDelay (placed, on, brought, storedRatio()) <= timing.asJudged
               && onWholeEdges (brought) <= timing.onWholeEdges && keeps (brought);
    };

    std::optional<std::vector<double>> found;
    const auto broughtBack = [&] (const std::vector<double>& turned)
    {
        for (const bool onWholeEdgesToo : { false, true })
            if (auto brought = broughtBackOnce (turned, onWholeEdgesToo); brought && takes (*brought))
            {
                found = std::move (brought);
                return true;
            }

        return false;
    };

    for (const bool holdingWhatItTurns : { false, true })
        if (noLaterThan (placed, on, y, M, storedRatio(), aim, broughtBack, false, holdingWhatItTurns))
            return found;

    return std::nullopt;
}

/** Of the folds a few shares of the way from the fold `found`, on time over the whole row, back toward the late fold
    `kept` it would replace, the first that `holds` takes (timedEarlierOverTheWholeRow()): a quarter of the way first,
    then three-eighths and an eighth. The steps after the timing search come to a fold on time whose phase in a bin
    may lie a hair past the band fold's, or whose stored shapes may lie a hair past both folds', where the fold it
    replaces keeps its phase there and its shapes and comes late by thousandths of a sample: a long very dark cabinet
    from 39.122 kHz at 176.4 kHz, timed with every band held, came on time with its phase in a twenty-fourth of an
    octave at 0.0212031 samples, 3.2e-6 past the band fold's, and its stored shapes past both. From an eighth to
    thirteen thirty-seconds of the way back it keeps that phase at 0.0211995 to 0.0211914 and its shapes within both
    folds', and comes on time over the whole row; from seven-sixteenths it comes late again. */
std::optional<Judged> RowFold::onTheWayBackToTheReplaced (const Judged& found, const Judged& kept,
                                                          const std::function<bool (const Judged&)>& holds) const
{
    for (const double share : { 1.0 / 4, 3.0 / 8, 1.0 / 8 })
    {
        auto y = partWay (found.y, kept.y, share);
        const Bins ofBlend (fft, y.data(), judged);

        if (auto blend = judge (std::move (y), ofBlend); holds (blend))
            return blend;
    }

    return std::nullopt;
}

/** The fold `step` comes to, where it takes one; where it takes none, the row's steps as they were before it ran: every
    member that a step sets for the steps after it (the held run's flags, the fold the pressed passes start from, the
    timing search's fold over the peak, the folds the head searches replaced, left and came to no head from, the states
    of those searches) is set back, so that the steps after it come to what they would have come to had it not run.
    What is left as the step leaves it: the memories of folds tried (the pressed folds', the ladders', the steps'), each
    of which gives a fold again only as the same search from the same start would find it; and the log of the pressed
    folds the first run asked for, in their order, which the held run takes them from: that run comes to this step as
    the first did, and asks for the same ones in it. */
std::optional<Judged> RowFold::setBackWhereRefused (const std::function<std::optional<Judged>()>& step)
{
    const auto memories = [this]
    {
        return std::tie (searchingPastTheAim, searchingWithinTheMargin, headRefusedFurtherOnTheFinest,
                         freeWithinTheMargin, searchingOnTheLongerHead, heldFineMost, heldPhaseAtTheirPlaces,
                         placedBinsHeldToo, searchingBeforeEachBinsPhase, holdingEachBinsPhase, headTurnedOnTheseBins,
                         holdingEachFinerBinsPhase, crossingHeadLeft, longestFromTakenLeft, holdingTheFitted,
                         heldTheFitted, refusedTheUnheld, fittedMayBeHeld, unheldPassesFrom, timedOverThePeak,
                         eitherSideReplaced, storedSearchReplaced, turnedOverReplaced, heldMendingTheFine, noHeadFrom);
    };
    const auto before = std::apply ([] (const auto&... member) { return std::make_tuple (member...); }, memories());
    auto found = step();

    if (!found)
        memories() = before;

    return found;
}
} // namespace dsp1d::ResponseFold
