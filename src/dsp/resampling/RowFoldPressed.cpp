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
#include <numbers>
#include <optional>
#include <utility>

// The pressed passes: where the fold taken puts as much above the file's Nyquist as the band fold, each top band
// pressed a little inside the margin may put well under it, and where it still puts more there, pressed nearer the
// line may bring it down to the band fold's. A fold these passes or the steps after them take that its stored samples
// would time later than the fold it replaces or the band fold has its late bands turned back.

namespace dsp1d::ResponseFold
{
namespace
{
// The pressed passes press the top bands to this margin, hold the delay of every band within this many samples of
// the latest, and must put this share less above the Nyquist than the fold they replace.
constexpr double pressedBoundDb = 0.9, everyDelay = 1, evenShare = 1.0e-3;

// Storing a fold's samples in single precision alone moves its delay by up to a few millionths of a sample (1.8e-6
// to 2.7e-6 for the band folds of tilted and smooth cabinets from 26-38 kHz): a fold stored no later than this past
// another is as timely as its samples can tell.
constexpr double roundedDelay = 3.0e-6;

// A fold that holds the bins the band fold fits is searched inside the bounds taken() holds it to on the samples of
// its head after the first, in a few steps of the search on the exact forms (headSearch()). On these bins, which
// read it as it comes out, each figure is aimed inside its bound by the rounding of the forms; as stored, by more
// than storing the samples in single precision moves a figure: up to 7e-7 dB and 1.5e-6 samples on the folds of a
// few taps from 44.1 kHz at 48 kHz and of a steep cabinet from 44.1 kHz at 96 kHz, and 1.8e-6 to 2.7e-6 samples on
// band folds (roundedDelay).
constexpr int insideHeadSamples = 64, insideSteps = 20;
constexpr double formsInside = 1.0e-7, storedInsideDb = 2.0e-6, storedInsideDelay = 2 * roundedDelay;

// Finer bins still read the shapes up to 1.2e-5 dB and the delay up to 7e-5 samples past what these find (a few taps
// from 32.81 kHz at 44.1 kHz, a steep cabinet cut to 1,000 samples from 38 kHz at 176.4 kHz): the level and the shapes
// are aimed this much further inside, and the delay this much, as the search on the head aims them.
constexpr double finerInsideDb = 2.0e-5, finerInsideDelay = 1.0e-4;
constexpr double levelTopHz = 8001, wideShapeTopHz = 16001;

/** The power of two that brings the peak of the samples of `row`, those ahead of it too, nearest to unit level. */
int exponentNearestUnitLevel (const Row& row)
{
    float peak = 0;

    for (int i = 0; i < row.numAhead + row.length; ++i)
        peak = std::max (peak, std::abs (row.samples[i]));

    if (!(peak > 0 && std::isfinite (peak)))
        return 0;

    int exponent = 0;
    const double mantissa = std::frexp (static_cast<double> (peak), &exponent);
    return mantissa < std::numbers::sqrt2 / 2 ? exponent - 1 : exponent;
}

/** The bounds `b` aimed `byDb` and `byDelay` samples inside. */
HeadBounds inside (HeadBounds b, double byDb, double byDelay)
{
    b.levelDb = std::max (b.levelDb - byDb, 0.0);
    b.shapeDb -= byDb;
    b.wideShapeDb -= byDb;
    b.heardDb -= byDb;
    b.delay = std::max (b.delay - byDelay, 0.0);
    return b;
}

/** Whether the fold `a` keeps its level and shapes no worse than `b` to within `toleranceDb`, its peak no higher,
    and no more above the Nyquist and the highest heard band to within `share` (RowFold::noLaterWhenStored()). */
bool noWorse (const Judged& a, const Judged& b, double toleranceDb, double share)
{
    return std::abs (a.miss.levelDb) <= std::abs (b.miss.levelDb) + toleranceDb
           && a.miss.shapeDb <= b.miss.shapeDb + toleranceDb && a.miss.wideShapeDb <= b.miss.wideShapeDb + toleranceDb
           && a.peak <= b.peak && a.above <= b.above * (1 + share) && a.beyond <= b.beyond * (1 + share);
}

/** Whether the stored fold `a` keeps its level and shapes no worse than both `ofFound` and `ofBand` keep them, and
    no more above the Nyquist and the highest heard band than `ofFound`, to within the rounding of the solve. */
bool storedAsWell (const Judged& a, const Judged& ofFound, const Judged& ofBand)
{
    const auto within = [] (double figure, double x, double y) { return figure <= std::max (x, y); };
    return within (std::abs (a.miss.levelDb), std::abs (ofFound.miss.levelDb), std::abs (ofBand.miss.levelDb))
           && within (a.miss.shapeDb, ofFound.miss.shapeDb, ofBand.miss.shapeDb)
           && within (a.miss.wideShapeDb, ofFound.miss.wideShapeDb, ofBand.miss.wideShapeDb)
           && a.above <= ofFound.above * (1 + heldToleranceShare)
           && a.beyond <= ofFound.beyond * (1 + heldToleranceShare);
}

/** Whether the stored fold `a` keeps its level and shapes no worse than `ofFound`. */
bool storedAsFound (const Judged& a, const Judged& ofFound)
{
    return std::abs (a.miss.levelDb) <= std::abs (ofFound.miss.levelDb) && a.miss.shapeDb <= ofFound.miss.shapeDb
           && a.miss.wideShapeDb <= ofFound.miss.wideShapeDb;
}
/** The samples of the row `of`, those ahead of it with them, scaled by the power of two 2^-exponent, exactly. */
std::vector<float> scaledSamples (const Row& of, int exponent)
{
    std::vector<float> samples (of.samples, of.samples + of.numAhead + of.length);

    for (auto& sample : samples)
        sample = std::ldexp (sample, -exponent);

    return samples;
}

/** The readings, as stored, of a search inside the first run's figures `asStored` (whole edges, then by share), on
    the finer judge `finer` and its transform `fft`, each aimed inside by more than storing moves it: the bands the
    level and the shapes are read on, below `timingTop`; every heard band above them is these bins'. */
void readAsStored (std::vector<HeadReading>& readings, const FoldJudge& finer, FFTKernel<double>& fft,
                   const std::array<HeadBounds, 2>& asStored, double timingTop)
{
    for (const auto edges : { EdgeBins::whole, EdgeBins::byShare })
    {
        auto [heard, timed] = edgeBands (finer, edges);
        const double shapedAsStored = std::max (levelTopHz, std::min (wideShapeTopHz, timingTop));
        std::erase_if (heard, [&] (const HeardBins& b) { return !(b.hz < shapedAsStored); });
        auto b = inside (asStored[edges == EdgeBins::whole ? 0 : 1], storedInsideDb + finerInsideDb,
                         storedInsideDelay + finerInsideDelay);
        b.heardDb = std::max (b.shapeDb, b.wideShapeDb);
        readings.push_back ({ &finer, &fft, std::move (heard), std::move (timed), b });
    }
}
} // namespace

bool RowFold::keptAsStored (const std::vector<double>& y, const std::vector<double>& than, double toleranceDb,
                            double delayTolerance) const
{
    const auto within = [] (double figure, double a, double b, double tolerance)
    { return figure <= std::max (a, b) + tolerance; };

    for (const auto edges : { EdgeBins::whole, EdgeBins::byShare })
    {
        const auto of = edgesAsStored (y, edges), as = edgesAsStored (than, edges);
        const auto asBand = edges == EdgeBins::whole ? wholeBandAsStored() : edgesAsStored (band, edges);

        if (!(within (std::abs (of.miss.levelDb), std::abs (as.miss.levelDb), std::abs (asBand.miss.levelDb),
                      toleranceDb)
              && within (of.miss.shapeDb, as.miss.shapeDb, asBand.miss.shapeDb, toleranceDb)
              && within (of.miss.wideShapeDb, as.miss.wideShapeDb, asBand.miss.wideShapeDb, toleranceDb)
              && within (of.delay, as.delay, asBand.delay, delayTolerance)))
            return false;
    }

    return true;
}

RowFold::PressedHeld RowFold::pressedHeld() const
{
    PressedHeld held { .timedToo = { numCorrected, heldBandRows (ofBand, binHz, bands.shapedTop, numCorrected, fft) },
                       .energiesOnly = {} };
    held.energiesOnly = held.timedToo;

    for (auto& timing : heldTimingRows (ofBand, reference, bands, everyDelay, numCorrected, fft))
        held.timedToo.rows.push_back (std::move (timing));

    return held;
}

/** Where the fold `taken` puts no less above the Nyquist than the band fold, as one of the ladder's sets that hold all
    there does on these bins (measured finer, it may put a little more), or as where no pressed fold kept every figure,
    pressing each top band a little inside the margin may put well under it. Such a fold is taken where it keeps every
    figure as well as the fold taken itself: with the delay of every timed band held too, as these bins time the lowest
    bands coarsely and lighter weights there may turn them unseen, and, in place of a fold that holds all above the
    Nyquist, where that finds none, with their energy alone held. It presses to a margin a twentieth of a dB inside the
    usual one, as these bins may judge the top bands of the steepest responses several hundredths of a dB under what
    finer ones find; and only where these bins judge the whole response. A fold that a pressed search keeps only as
    within the bound above the heard band, its least being over it (PressedFound::onlyWithinBound), is taken where no
    held set finds another. Where `heldAsStored`, such a fold's stored samples must also keep the level, both shapes
    and the delay no worse than the fold taken or the band fold so, to within the rounding of the solve and of the
    stored samples (keptAsStored()), as taken() asks where the fold these passes come to ends worse so. */
Judged RowFold::pressedPasses (Judged taken, bool heldAsStored)
{
    if (judged == whole.length && taken.miss.heardDb <= heardMarginDb
        && !(taken.above < (1 - evenShare) * byBand.above))
    {
        const auto [timedToo, energiesOnly] = pressedHeld();
        const bool heldAbove = taken.above <= byBand.above * (1 + heldToleranceShare);
        // As for every pressed fold, the fold it replaces is the one taken; and as that one keeps every figure, no
        // fold that puts more above the highest heard band than the bound is found at all.
        const double pressedBeyond = std::max (heavierBeyondShare * byBand.beyond, taken.beyond);
        // A fold that holds the bins of the top bands the band fold fits (RowFold::pressed()) need put no more above
        // the Nyquist than the band fold, which pressed() asks of it, in place of less than the fold taken.
        const auto keepsBut = [&] (const Judged& candidate, bool holdsTheFitted)
        {
            return candidate.miss.heardDb <= pressedBoundDb
                   && keepsAsWellAsEither (candidate, taken, taken, heardMarginDb)
                   && (holdsTheFitted || candidate.above < (1 - evenShare) * taken.above)
                   && (!heldAsStored || keptAsStored (candidate.y, taken.y, heldToleranceDb, roundedDelay));
        };
        const auto keeps = [&] (const Judged& candidate) { return keepsBut (candidate, false); };
        // A fold that still puts more above the Nyquist than the band fold goes on to the last steps against it as
        // it is, and theirs is turned back where it needs to be, so that those steps start from the same fold.
        const auto stored = [&] (PressedFound found)
        {
            if (found.fold.above > byBand.above * (1 + heldToleranceShare))
                return std::move (found.fold);

            return noLaterWhenStored (std::move (found.fold), taken,
                                      [&] (const Judged& turned) {
                                          return keepsBut (turned, found.heldWhereFitted)
                                                 && turned.beyond <= pressedBeyond;
                                      });
        };
        std::optional<PressedFound> onlyWithinBound;

        for (const auto* held : { &timedToo, heldAbove ? &energiesOnly : nullptr })
            if (held != nullptr)
                if (auto found = pressed (
                        *held, pressedBoundDb, true, [&] (const Judged& candidate, bool) { return keeps (candidate); },
                        pressedBeyond, [&] (const Judged& candidate, bool) { return keepsBut (candidate, true); }))
                {
                    if (!found->onlyWithinBound)
                        return stored (std::move (*found));

                    if (!onlyWithinBound || found->fold.above < onlyWithinBound->fold.above)
                        onlyWithinBound = std::move (found);
                }

        if (onlyWithinBound)
            return stored (std::move (*onlyWithinBound));
    }

    return taken;
}

/** Where the fold `taken` keeps every figure but still puts more above the Nyquist than the band fold, as for the
    darkest and the brightest responses from rates between the usual ones, pressing the top bands to nearLineDb, with
    the energy and the delay of every band below held as in the pressed passes, may bring it down to the band fold's.
    Such a fold is taken only where it does, keeping every other figure of the fold taken as well and no more above the
    highest heard band than the pressed passes allow, and every heard band within the line on a finer transform too
    (heardFinerWithinTheLine()); elsewhere the usual margin is kept. Only where these bins judge
    the whole response, as for the pressed passes, and where it is longer than the correction: a shorter one is the
    short-response search's. */
Judged RowFold::nearTheLine (Judged taken)
{
    if (judged == whole.length && judged - 1 > numCorrected && taken.miss.heardDb <= heardMarginDb
        && taken.above > byBand.above * (1 + heldToleranceShare) && taken.above <= byBand.above * nearLineShare)
    {
        const auto [timedToo, energiesOnly] = pressedHeld();
        const double pressedBeyond = std::max (heavierBeyondShare * byBand.beyond, taken.beyond);

        for (const auto* held : { &timedToo, &energiesOnly })
            if (auto found = pressed (
                    *held, nearLineDb, true,
                    [&] (const Judged& candidate, bool) {
                        return keepsAsWellAsEither (candidate, taken, taken, nearLineDb)
                               && candidate.above <= byBand.above;
                    },
                    pressedBeyond);
                found && found->fold.beyond <= pressedBeyond && found->fold.above <= byBand.above
                && heardFinerWithinTheLine (found->fold.y))
                return std::move (found->fold);
    }

    return taken;
}

/** The pressed passes hold each band's delay on these bins, where the lowest bands, all but alike to a correction this
    short, are held only as far as the ridge of its constraints lets them, and the stored samples' rounding moves them
    a few millionths of a sample again: so the fold `found`, which comes in place of `taken`, may be stored later than
    it or the band fold by a hundred-thousandth of a sample, as a tilted cabinet from 34.4 kHz at 48 kHz is. Where it
    is, by more than the rounding alone moves a delay, on a transform finerTimes finer, its late bands are turned back
    (noLaterThan()), and the fold so turned is taken where it still keeps what `keeps` asks of it and every figure of
    `found` to within the rounding of the solve, a millionth of a dB or of the energy; and, as both are stored, its
    level and shapes no worse than both `found` and the band fold keep them, and no more above the Nyquist and the
    highest heard band than `found`, to within that rounding. Each aim rounds the stored samples afresh, so where
    one does not keep them, the next may. Where the fold so turned keeps its stored level or a shape worse than
    `found` does, though no worse than the band fold, a later aim may keep them no worse than `found`: that one is
    taken where, as stored, it is no later than the first and no worse in any other figure, as a few taps from 37.6 kHz
    at 44.1 kHz and tilted cabinets from 30.5 and 38.5 kHz at 48 kHz are. Else `found` stays. */
Judged RowFold::noLaterWhenStored (Judged found, const Judged& taken,
                                   const std::function<bool (const Judged&)>& keeps) const
{
    auto& shared = finerTransform();
    auto& finer = shared.fft;
    const auto& finerJudge = shared.judge;
    const double ratio = storedRatio();
    const double target = std::min (storedDelay (finerJudge, finer, taken.y, ratio), storedBandDelay());

    if (storedDelay (finerJudge, finer, found.y, ratio) <= target + roundedDelay)
        return found;

    const auto ofFound = storedOnFiner (found.y), ofBand = storedOnFiner (band);
    // The aims run once: the first turn that keeps all that is asked but not `found`'s stored level and shapes is
    // held as `first`, and the aims go on for one that keeps those too.
    std::optional<Judged> turned, first;
    const auto kept = [&] (const std::vector<double>& y)
    {
        const Bins ofTurned (fft, y.data(), judged);
        turned = judge (y, ofTurned);
        const auto ofStored = storedOnFiner (y);

        if (!noWorse (*turned, found, heldToleranceDb, heldToleranceShare) || !keeps (*turned)
            || !storedAsWell (ofStored, ofFound, ofBand))
            return false;

        if (storedAsFound (ofStored, ofFound))
            return true;

        if (!first)
            first = *turned;

        return false;
    };
    const bool asFound = noLaterThan (finerJudge, finer, found.y, numCorrected, ratio, target, kept).has_value();

    if (!first)
        return asFound ? std::move (*turned) : std::move (found);

    if (!asFound)
        return std::move (*first);

    const bool noWorseThanTheFirst =
        noWorse (storedOnFiner (turned->y), storedOnFiner (first->y), 0, 0)
        && storedDelay (finerJudge, finer, turned->y, ratio) <= storedDelay (finerJudge, finer, first->y, ratio)
        && turned->above <= first->above && turned->beyond <= first->beyond;
    return noWorseThanTheFirst ? std::move (*turned) : std::move (*first);
}

/** Where the fold `held`, pressed holding the bins of the top bands the band fold fits, keeps a figure a hair past
    the first run's as stored, as a few taps from 44.1 kHz at 48 kHz keep the wide shape 8.5e-8 dB past it, and no
    fold on the way from it to the first run's keeps them all: the fold whose samples 1 .. 64 the search on the exact
    forms finds with each figure of `bounds` held, on these bins and as stored, each aimed inside by more than storing
    moves it, its fine structure held on these bins no further out than `bounds` allows, and less above the Nyquist
    than `held`. Of the folds it comes to, the lightest that `keeps`, as taken() judges every fold; none where none
    does. */
std::optional<Judged> RowFold::searchedInsideTheFirstRun (const Judged& held, const FirstRunBounds& bounds,
                                                          const std::function<bool (const Judged&)>& keeps)
{
    const int M = std::min (insideHeadSamples, judged - 1);

    if (M < 1 || !(held.peak <= bounds.peak))
        return std::nullopt;

    // The search's programme is sized for unit level. The fold takes every response at a peak from 1 up to 2, but
    // the row as resampled, with the samples ahead of it, peaks near that over the ratio of the rates (a few taps from
    // 38.8 kHz at 88.2 kHz at 2.29): it searches the row, and the held fold, scaled by the power of two that brings the
    // row's peak nearest to unit level, exactly, and scales the heads it finds back.
    const int exponent = exponentNearestUnitLevel (row);
    const auto rowSamples = exponent != 0 ? scaledSamples (row, exponent) : std::vector<float> {};
    const auto wholeSamples = exponent != 0 && &whole != &row ? scaledSamples (whole, exponent) : std::vector<float> {};
    const Row scaledRow { exponent != 0 ? rowSamples.data() : row.samples, row.numAhead, row.length };
    const Row scaledWhole { exponent == 0    ? whole.samples
                            : &whole != &row ? wholeSamples.data()
                                             : rowSamples.data(),
                            whole.numAhead, whole.length };
    auto& on = finerTransform();
    std::optional<FoldJudge> scaledJudge, scaledFiner;

    if (exponent != 0)
    {
        scaledJudge.emplace (scaledRow, scaledWhole, bands, fft, measure);
        scaledFiner.emplace (scaledRow, scaledWhole, bands, on.fft);
    }

    const auto& these = scaledJudge ? *scaledJudge : judge;
    const auto& finer = scaledFiner ? *scaledFiner : on.judge;
    auto start = held.y;

    for (auto& sample : start)
        sample = std::ldexp (sample, -exponent);

    const auto readings = readingsInsideTheFirstRun (these, finer, on.fft, start, M, bounds, exponent);
    constexpr std::size_t lightened = 0; // these bins, which taken() reads the energy above the Nyquist on
    const auto heads = headSearch (start, M, insideSteps, std::ldexp (bounds.peak, -exponent), readings, lightened);
    return lightestThatKeeps (heads, held, exponent, keeps);
}

/** What the search inside the first run's figures reads each fold on, the row scaled by 2^-exponent: these bins,
    `these`, with each figure of `bounds` aimed inside by the rounding of the forms, the level, the shapes and the
    delay by what finer bins read past them as well, and the fine structure's phases held from `start`; the stored
    samples on the finer bins, `finer` on `finerFft`; and the fine structure's magnitudes on these bins. */
std::vector<HeadReading> RowFold::readingsInsideTheFirstRun (const FoldJudge& these, const FoldJudge& finer,
                                                             FFTKernel<double>& finerFft,
                                                             const std::vector<double>& start, int M,
                                                             const FirstRunBounds& bounds, int exponent)
{
    auto onThese = inside (bounds.onThese, formsInside + finerInsideDb, finerInsideDelay);
    onThese.heardDb = bounds.onThese.heardDb - formsInside;
    onThese.above = std::ldexp (onThese.above, -2 * exponent);
    onThese.beyond = std::ldexp (onThese.beyond, -2 * exponent);
    std::vector<HeadReading> readings;
    readings.push_back (
        { &these, &fft, heardBins (bands.heardTop, binHz, bins), timedBands (bands, bins), std::move (onThese) });

    readAsStored (readings, finer, finerFft, bounds.asStored, bands.timingTop);
    const auto fine = fineBands (these);
    readings.front().held = finePhases (these, Bins (fft, start.data(), judged), M, fine, bounds.fine.delay);
    readings.push_back (fineMagnitudes (these, fft, fine, bounds.fine.magnitudeDb - formsInside));
    return readings;
}

/** Of the folds that are `held` with its samples from 1 on those of a head of `heads`, scaled back by 2^exponent,
    the lightest that `keeps`: the heads are tried from the search's last, its lightest. None where none does. */
std::optional<Judged> RowFold::lightestThatKeeps (const std::vector<std::vector<double>>& heads, const Judged& held,
                                                  int exponent, const std::function<bool (const Judged&)>& keeps)
{
    for (auto head = heads.rbegin(); head != heads.rend(); ++head)
    {
        auto y = held.y;

        for (std::size_t n = 0; n < head->size(); ++n)
            y[n + 1] = std::ldexp ((*head)[n], exponent);

        const Bins ofFold (fft, y.data(), judged);

        if (auto candidate = judge (std::move (y), ofFold); keeps (candidate))
            return candidate;
    }

    return std::nullopt;
}
} // namespace dsp1d::ResponseFold
