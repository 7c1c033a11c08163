#include "dsp/resampling/RowFoldSteps.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/EdgeFigures.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/LighterAbove.h"
#include "dsp/resampling/StoredTiming.h"

#include <utility>

// The steps against the energy above the Nyquist: where the fold taken still puts more there than the band fold, a
// few constrained steps on its corrected samples that hold every other figure take some of it off, and then more with
// the first sample brought down too, in full steps and then in shorter ones.

namespace dsp1d::ResponseFold
{
namespace
{
// The weights of the change below the highest heard band, against the usual one, that the steps bringing the first
// sample down take again, in turn.
constexpr double shorterStepTrusts[] { 10, 100 };

// The share of what the searches after the steps take off from the fold handed to them that the steps brought back
// onto the held figures must take off themselves for the searches to run again from their fold
// (RowFold::lighterAfterTheSearches()).
constexpr double midwayShare = 0.5;

/** The fine structure of the fold `y` on the bins of `judge`, `fft`'s. */
FineStructure fineOf (const FoldJudge& judge, FFTKernel<double>& fft, const std::vector<double>& y)
{
    return fineStructure (judge, Bins (fft, y.data(), judge.judged));
}
} // namespace

/** Where the fold `taken` keeps every heard band within the margin and still puts more above the Nyquist than the
    band fold, a few constrained steps on its corrected samples may take some of that off, and where it still puts
    more there, steps that move its first sample too, never up (lighterAbove()), and shorter ones of the same
    (shorterStepsFromTheFirst()): taken where these bins and a transform finerTimes finer find every figure of the
    fold taken kept as well, its peak no higher and no more above the highest heard band. Steps held on sixth-octave
    figures alone moved a smooth cabinet from 24.35 kHz at 48 kHz half a dB in one twenty-fourth of an octave, and an
    impulse from 22.05 kHz at 96 kHz that starts with a zero sample a fifth of a sample in phase: where the fold they
    come to moves the fine structure (fineStructure()) further than the fold taken does, or than no one hears, they
    run again with each step halved until it keeps that too, and that fold is taken where it puts no more above the
    Nyquist than the first or the band fold. Only where these bins judge the whole response and it is longer than the
    correction, as for the pressed passes. */
Judged RowFold::lighterAboveNyquist (Judged taken)
{
    const auto fineOfTaken = fineOf (judge, fft, taken.y);
    // The steps read the fold they are handed and, of the row, only what is fixed once they first ask for it (as the
    // searches after them, RowFold::afterTheTiming()), and the held run of the steps most often
    // hands them the fold the first run did: where they have stepped from it, they come to what they came to then.
    auto free = freeStepsFolds (taken, [this] (Judged fold) { return lighterAboveNyquist (std::move (fold), false); });

    if (keepsTheFineStructure (fineOf (judge, fft, free.y), fineOfTaken))
        return free;

    if (!holdingTheFitted)
    {
        fittedMayBeHeld = true;
        return free;
    }

    auto held = heldStepsFolds (std::move (taken),
                                [this] (Judged fold) { return lighterAboveNyquist (std::move (fold), true); });

    if (!(held.above <= std::max (free.above, byBand.above * (1 + heldToleranceShare))))
        return free;

    heldTheFitted = true;
    return held;
}

Judged RowFold::lighterAboveNyquist (Judged taken, bool holdingTheFine)
{
    return lighterAboveNyquist (std::move (taken), holdingTheFine, false);
}

Judged RowFold::lighterAboveNyquist (Judged taken, bool holdingTheFine, bool projecting)
{
    if (judged != whole.length || judged - 1 <= numCorrected || taken.miss.heardDb > heardMarginDb
        || !(taken.above > byBand.above * (1 + heldToleranceShare)))
        return taken;

    auto& shared = finerTransform();
    auto& finer = shared.fft;
    const auto& finerJudge = shared.judge;
    const auto before = taken;
    const auto fineBefore = fineOf (judge, fft, before.y);

    // First on the samples after the first, then, where the fold still puts more above the Nyquist than the band
    // fold, on the first sample too, kept no higher. The first may leave each figure a little worse than the fold
    // before either, as much as a figure counts as kept; the second leaves none worse than the first or the fold
    // before either does, on both transforms, so that the two together leave no figure worse than one may: with a
    // slack of its own, a very dark cabinet from 27.3 kHz at 44.1 kHz kept its shape 1.3e-5 dB worse than before the
    // top bands were corrected, and a bare impulse from 38.7 kHz at 96 kHz 1.6e-5 dB.
    for (const bool firstToo : { false, true })
    {
        if (firstToo && !(taken.above > byBand.above * (1 + heldToleranceShare)))
            break;

        const double tolerance = firstToo ? 0 : keptTolerance;
        const auto keeps = [&] (const Judged& candidate)
        {
            return keepsAsWellAsEither (candidate, taken, before, heardMarginDb, tolerance)
                   && candidate.beyond <= taken.beyond && candidate.above < taken.above
                   && (!holdingTheFine || keepsTheFineStructure (fineOf (judge, fft, candidate.y), fineBefore));
        };

        if (auto found = lighterAbove (judge, fft, finerJudge, finer, taken, numCorrected, firstToo, before, tolerance,
                                       1, projecting, heardMarginDb, keeps))
            taken = std::move (*found);

        if (firstToo)
            taken = shorterStepsFromTheFirst (std::move (taken), holdingTheFine, projecting);
    }

    if (taken.y == before.y)
        return taken;

    return noLaterWhenStored (std::move (taken), before,
                              [&] (const Judged& candidate)
                              {
                                  return keepsAsWellAsEither (candidate, before, before, heardMarginDb)
                                         && candidate.beyond <= before.beyond && candidate.above < before.above;
                              });
}

/** The steps that bring the first sample down run again from the fold `taken` they come to, with the change up to the
    highest heard band weighed shorterStepTrusts times as heavily, in turn: the first steps of a full weight leave the
    heard bands and the shapes too far from their first order for any halving to keep them, where shorter ones keep
    them, so smooth cabinets from 24.2-39 kHz at 44.1 and 48 kHz come to the energy above the Nyquist of the fold
    before the top bands were corrected, or under it. Each run holds every figure of the fold it starts from, on these
    bins and on the finer ones `finerJudge` judges on `finer`, and as both are stored on the finer ones, with no slack,
    so that none is worse than the steps before give it: the rounding of the stored samples moves the level of a few
    taps by a millionth of a dB, as much as such a step does. The steps hold each band's energy on its own bins, and
    where the correction is a good part of the response, as in one no longer than twice it, a single bin moves by as
    much as a band's sum: a bin that a band's edge crosses then moves a band that counts it too, where the judge's
    bands count it in the lower one only, by as much as the step moves the band itself. There the stored fold is also
    held on bands that count those bins whole, in both bands: without that, cabinets cut to 300 samples from 30.7 and
    34.4 kHz at 44.1 and 48 kHz shaped 5.3e-7 and 7.4e-7 dB worse to 16 kHz than the fold they start from and the fold
    before the top bands were corrected, as bands on 2^17 bins that count those bins so read them. */
Judged RowFold::shorterStepsFromTheFirst (Judged taken, bool holdingTheFine)
{
    return shorterStepsFromTheFirst (std::move (taken), holdingTheFine, false);
}

Judged RowFold::shorterStepsFromTheFirst (Judged taken, bool holdingTheFine, bool projecting)
{
    const bool largelyCorrected = judged <= 2 * numCorrected;
    auto& shared = finerTransform();
    auto& finer = shared.fft;
    const auto& finerJudge = shared.judge;
    const double ratio = storedRatio();
    struct Stored
    {
        Judged judged;
        EdgeFigures edges;
    };
    const auto asStored = [&] (const std::vector<double>& y)
    {
        auto s = stored (y, ratio);
        const Bins ofStored (finer, s.data(), finerJudge.judged);
        Stored of { .judged = finerJudge (std::move (s), ofStored), .edges = {} };

        if (largelyCorrected)
            of.edges = withEdges (finerJudge, ofStored, EdgeBins::whole);

        return of;
    };

    for (const double trust : shorterStepTrusts)
    {
        const auto start = asStored (taken.y);
        const auto fineBefore = fineOf (judge, fft, taken.y);
        const auto keeps = [&] (const Judged& candidate)
        {
            if (!(keepsAsWellAsEither (candidate, taken, taken, heardMarginDb, 0) && candidate.beyond <= taken.beyond
                  && candidate.above < taken.above
                  && (!holdingTheFine || keepsTheFineStructure (fineOf (judge, fft, candidate.y), fineBefore))))
                return false;

            const auto asItIs = asStored (candidate.y);
            const auto& of = asItIs.judged;

            if (!(keepsAsWellAsEither (of, start.judged, start.judged, heardMarginDb, 0)
                  && of.beyond <= start.judged.beyond && of.above <= start.judged.above))
                return false;

            return !largelyCorrected || keepsEdgesAsWell (asItIs.edges, start.edges);
        };

        if (auto found = lighterAbove (judge, fft, finerJudge, finer, taken, numCorrected, true, taken, 0, trust,
                                       projecting, heardMarginDb, keeps))
            taken = std::move (*found);
    }

    return taken;
}

/** Where the steps against the energy above the Nyquist found nothing from `nearer`, and the searches after them came
    to `found` from it: the same steps with each brought back onto the held figures before it is judged (lighterAbove()
    with `projecting`), and the searches after them run from the fold those come to, whose fold is taken where it
    comes out lighter above the Nyquist than `found` and keeps every other figure of it (keepsEveryFigureOnBoth()). A
    fold these steps leave lighter is not always lighter once the head search has run from it, as that search takes
    far more off than they do and comes to another fold from another start: a few taps from 38.8 kHz at 44.1 kHz came
    to 0.2 % under `nearer` at these steps, and then to 1.24 times the head search's fold from `nearer`; so such a
    fold is judged where the searches end, against what they come to from `nearer`. Only where `found` still puts more
    above the Nyquist than the band fold, as the steps themselves ask. */
Judged RowFold::lighterAfterTheSearches (const Judged& nearer, Judged found)
{
    if (!(found.above > byBand.above * (1 + heldToleranceShare)))
        return found;

    auto projected = projectedFolds (Judged (nearer), [this] (Judged fold)
                                     { return lighterAboveNyquist (std::move (fold), false, true); });

    // The searches after these steps take far longer than the steps, and from a fold the steps leave only a little
    // lighter they land elsewhere and seldom lighter than from `nearer`: a bare impulse from 30.51 kHz at 44.1 kHz,
    // 0.02 % lighter at the steps, spent 4.5 s on them for nothing, a very dark cabinet cut to 1,000 samples from
    // 38.8 kHz, 2 % lighter where the searches take 12 % off, 7.7 s. So they run only from a fold the steps bring at
    // least midway from `nearer` to what the searches came to from it, as on the rows they bring in (3.5 % and more).
    if (!(projected.above < nearer.above
          && projected.above <= nearer.above - midwayShare * (nearer.above - found.above)))
        return found;

    // Where the searches took nothing off `nearer`, the rows these steps bring in from it come under the band fold at
    // the steps already, and the searches only hand that fold back; from one the steps leave above it, the searches
    // came to a fold that kept some other figure worse: a long tilted cabinet cut to 300 samples from 38.7 kHz at
    // 44.1 kHz, 1.4 % lighter at the steps and still 24 % above the band fold, spent 8 s on them for a fold refused.
    if (found.y == nearer.y && projected.above > byBand.above * (1 + heldToleranceShare))
        return found;

    auto other = searchedAfterTheLighterAbove (projected);

    if (other.y == found.y || !keepsEveryFigureOnBoth (other, found))
        return found;

    return other;
}

/** Whether `candidate` comes out lighter above the Nyquist than `than` on these bins and on the finer ones, and keeps
    every heard band within the margin or as `than` does, the level, the shapes, the delay, the peak, the first sample
    and the energy above the highest heard band no worse than it, on both and as stored on the finer ones, with no
    slack, and the fine structure no worse on either. */
bool RowFold::keepsEveryFigureOnBoth (const Judged& candidate, const Judged& than) const
{
    const auto within = [] (const Judged& a, const Judged& b, double marginDb)
    {
        return keepsAsWellAsEither (a, b, b, std::max (marginDb, b.miss.heardDb), 0) && a.beyond <= b.beyond
               && a.above <= b.above;
    };

    if (!(within (candidate, than, heardMarginDb) && candidate.above < than.above
          && std::abs (candidate.y.front()) <= std::abs (than.y.front())))
        return false;

    const auto finerCandidate = onFiner (candidate.y), finerThan = onFiner (than.y);

    if (!(within (finerCandidate, finerThan, finerLineDb) && finerCandidate.above < finerThan.above
          && within (storedOnFiner (candidate.y), storedOnFiner (than.y), finerLineDb)))
        return false;

    const auto noFurther = [] (const FineStructure& a, const FineStructure& b)
    { return a.magnitudeDb <= b.magnitudeDb && a.delay <= b.delay; };
    return noFurther (fineStructureOf (candidate.y), fineStructureOf (than.y))
           && noFurther (fineOnFiner (candidate.y), fineOnFiner (than.y));
}
} // namespace dsp1d::ResponseFold
