#include "dsp/resampling/RowFold.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/RowFoldSteps.h"
#include "dsp/resampling/ShortFold.h"
#include "dsp/resampling/StoredTiming.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <utility>

// A row's fold runs in these steps, in this order; each comes out as the fold where it does, else hands its fold on.
//
// 1. The band fold holds the response over the lower 80 % of the band. It is the fold where every heard band keeps
//    its level within the margin, as it does for all but the brightest responses.
// 2. The ladder (ladderFold()) corrects the band fold's first samples to bring the top bands to the response's
//    magnitude, by least squares weighed against the energy in each bin, held to keep the energy of the bands below
//    them; it takes the lightest weight of the top bands that keeps every figure, set of constraints by set. Where
//    that fold does not keep every figure, a correction that presses each top band down on its own weight
//    (pressedDown()) may; where the fold it comes to moves the fine structure (fineStructure()) past the band fold's,
//    in a second run of the steps it is pressed again holding the lower part of the top bands, that the band fold
//    still fits, as the bands below are held (RowFold::pressed(), taken()). Where the steps after it keep the ladder's
//    fold as it is, and that fold puts more above the file's Nyquist than the band fold with the bin across the Nyquist
//    counted by its share, not whole, or on a finer transform, the ladder runs once more holding that energy so
//    counted, its fold, or the fold on the way to it or a little past it that both readings put as far inside the
//    band fold's energy there as they put the ladder's fold past it, taken where it keeps every figure and misses no
//    heard band further than the ladder's first fold or the band fold (ladderHeldByShare()); where they keep it later
//    than the band fold by less than the timing search looks at, the ladder's fold with its timing held may come in
//    its place first (timedByAHair()), and where only a finer transform reads it later, the least correction that
//    turns it back (turnedBackAsStored()).
// 3. The timing search (timingSearch()): the held bands keep their energy and not their phase, so where the fold taken
//    comes later than the band fold, the ladder runs again with the delay of the latest bands held too; where holding
//    it so costs energy above the Nyquist, a pressed fold that holds it over twice the correction's span may cost none
//    (timedOverTwiceTheSpan()). A timed fold on time refused for peaking over the fold taken, under the band fold's
//    peak, is taken through step 4 in its place where the fold step 4 comes to is still later than the band fold
//    (timedThroughTheSteps()). A fold the search still leaves later than the band fold, of a response longer than its
//    correction, is turned back to it by the least correction that holds every energy, where that keeps every other
//    figure (turnedBackToTheBandFold()); so is one that the steps after it keep as it is and that only a finer
//    transform reads later, stored (turnedBackAsStored()). Where these bins hold only the start of a longer row and
//    the fold those steps come to from the ladder's still comes later than the band fold over the whole row, the
//    search runs from the ladder's fold after all (timedOverTheWholeRow()).
// 4. The pressed passes (pressedPasses()): where the fold taken puts as much above the file's Nyquist as the band
//    fold, pressing each top band a little inside the margin may put well under it; and where it still puts more
//    there than the band fold, pressing them nearer the line may bring it down to the band fold's (nearTheLine()),
//    where a finer transform finds them within the line too; where it still puts more there, a few constrained steps
//    on the corrected samples that hold every other figure may take some of that off, and then more with the first
//    sample brought down too (lighterAboveNyquist()); where those find nothing and the searches after them still leave
//    more there than the band fold, the same steps each brought back onto the held figures before it is judged, and
//    the searches after them run from their fold too, whose fold is taken where it keeps every figure of the other and
//    puts less there (lighterAfterTheSearches()). A fold these passes or steps take that its stored samples would
//    time later than the fold it replaces or the band fold has its late bands turned back (noLaterWhenStored()).
//    Where the steps end, from a fold the pressed passes take, on one whose stored samples keep a figure worse than
//    both the fold before the passes and the band fold by what it counts as kept to, they run again from the passes
//    with those samples held too.
//    Every pressed fold of these passes, as of the ladder's fallback and the timing search, presses each top band on
//    its energy, which lets the bins of its lower part that the band fold still fits, up to 16 kHz or 80 % of the
//    file's Nyquist, go where they cancel one another inside it. So where the fold steps 2-4 come to moves the fine
//    structure past the band fold's, or past what no one hears, they run again, each pressed fold that moves it held
//    at those bins as the band fold has them and each step against the energy above the Nyquist halved until it keeps
//    it; that fold is taken where it keeps the fine structure no worse than the first run's fold, every heard band
//    within the margin or as the first run's, the energy above the Nyquist, the peak and the first sample no worse than
//    the first run's or the band fold, no more above the highest heard band than the first run's or twice the band
//    fold's, and its level, shapes and delay no worse than the first run's or the worse of the band fold and the fold
//    the passes start from, on these bins to within what a figure counts as kept to and as stored on finer ones not at
//    all (taken()). What it gives back is only what the first run gained past both. Where it keeps one of those worse,
//    the first of a few folds on the way from it to the first run's that keeps them all is taken in its place; where
//    none does, as where the held fold keeps a shape as stored a ten-millionth of a dB past the first run's, the fold
//    the search on the exact forms finds from it with the level, the shapes and the delay held no worse than the first
//    run's, or where it finds none so, than the first run's or the band fold's, aimed inside by more than storing the
//    samples moves them, and its fine structure held near its own (searchedInsideTheFirstRun()), taken on the same
//    terms; else the first run's. Where that keeps a first run's fold whose fine structure lies far past the band
//    fold's and the held fold brings it back near it, the held fold (or one a little of the way from it to the first
//    run's) that misses those bounds only by what a figure counts as kept to as stored, or, in a run that refused a
//    pressed fold, keeps each figure no worse than the band fold, is kept aside (mendingTheFine()); the steps after
//    taken() run from it too where those from the first run's fold leave the fine structure far past, and its fold is
//    taken where it comes nearer the response (mendedInItsFineStructure()). Where the first run of a long row ends on
//    the fold the search on its stored figures brought it to and none is taken against it, the same is judged against
//    the fold it came to without that search, taken where it keeps the fine structure nearer the response than the
//    first run's by more than what no one hears, on these bins and on the finer ones. Where the first run ends on a
//    head held on either side and none is taken against it, the same is judged against the fold that head replaced,
//    taken where it keeps the fine structure within what no one hears of the band fold's; where that fold still puts
//    more above the Nyquist than the band fold, the heads with the first sample are searched from it, the fine
//    structure held, and the lightest that keeps every figure and the fine structure is taken
//    (headSearchedWithTheFineHeld()). Where the fold taken still misses a heard band, or keeps the level, a shape or
//    the timing worse than the band fold, on these bins or, as stored, on finer ones, or puts more above the Nyquist
//    than it where the band fold's first sample puts little there, a search over the corrected samples with every
//    figure held as a penalty may find one that keeps them all (searchedWithEveryFigureHeld()), and where it misses one
//    by more than a decibel, or past the margin and peaks higher than the band fold, and that finds none, the same
//    search with each figure held by a multiplier too; where it keeps the level or a shape worse than the band fold
//    only by about as much as a figure counts as kept to, a search from the fold taken itself may find one that keeps
//    them no worse than either, with no more above the Nyquist than the fold taken; and where it keeps every figure and
//    only puts a little more there than the band fold, a search from it with each band free within the bounds may find
//    one that keeps them all better and puts less there. Where its stored samples, on bands that count the bins their
//    edges cross whole, keep the level or a shape worse than the band fold so stored, the search runs from it once
//    more, each of those held too (searchedWithWholeEdgesAsStored()). Where the fold taken still puts more above the
//    Nyquist than the band fold, a search over its head on the exact forms of its figures, every one held on the
//    judge's bins and on finer ones as stored, may take some of that off (headSearched()). Where the search with every
//    figure held turns the start's worst timed band, early, over to come the latest, it runs once more with the bands
//    near the delay bound held on their side of their time; the steps after it then run from both folds, and the one
//    held on its side is taken where it comes out with the phase of the bins with content no further turned than the
//    other, on these bins and on finer ones. Where the search with every figure held took a fold and the steps after it
//    still leave more above the Nyquist than the band fold, they run from the fold handed to that search as well, and
//    their fold is taken where it puts less there and keeps every figure of the other or of the band fold
//    (lighterFromTheFoldHanded()); where it is refused on its fine structure alone, the head is searched from the fold
//    handed to that search held to the other, and taken on the same terms (headHeldToTheFoldFound()).
// 5. The short-response search (shortFold()): a response no longer than its correction whose every fold still misses,
//    or comes later than the band fold, is searched over all its samples, every sample within the band fold's peak
//    (a fold of more than 64 samples searched again aimed further inside where finer bins read a figure past both
//    folds, the first taken where none reads within); where that finds no fold that keeps every figure and the fold
//    taken peaks lower, again within the fold taken's; and where the fold taken still misses a heard band by more than
//    a decibel, once more with the energy above the highest heard band free, its fold taken where it puts no more there
//    than the response itself has; where that finds none either, aimed nearer the line with that energy bounded again,
//    its fold taken where a finer transform finds every heard band within the line and every other figure kept, as it
//    comes out and as it is stored. Where the fold it finds moves the response inside its bands, on bands of a
//    twenty-fourth of an octave or in the phase of the bins with content, by more than no one hears past the band fold,
//    the search runs again with those held too, on terms no looser than those that found it.
// 6. Where the fold of such a response still comes later than the band fold, here or only as stored, a fold with the
//    band fold's timing, or part of the way to it, may yet keep every other figure of it (shortTimed()).
// 7. Where a response longer than the judge's transform, whose band cut at the top of what is heard is measured over
//    all of it, still misses the margin, the fold that steps 2-4 take with that band measured on the start is taken
//    instead where it misses by less, and then the fold of the start brought down smoothly to its end, which the cut at
//    the end of the judge's transform does not dilute (nearerThanTheStartsFold()).
// 8. Where the fold those steps come to, stored, comes later than the band fold against the row read at each sample's
//    own place, on the finer transform, its late bands are turned back to the band fold's there, where that keeps
//    every other figure of it, or, where no turn does, every other but its delay on the judge's bins and its largest
//    sample, each no further out than the band fold's, with its fine structure held (timedAtTheirPlaces()); a row
//    longer than the judge's transform, on one four times finer still as well. Where every such turn raises the level
//    or a shape past the fold's, or where the fold comes later than the band fold there only on bands that count the
//    bins their edges cross whole, each turn aimed a little inside the band fold's timing on both countings and
//    brought back to the fold's energies band by band may keep them (turnedBackWithItsEnergies()).
// 9. Where these bins hold only the start of a row that the finer transform holds whole, and the fold steps 2-8 come
//    to, stored, puts more above the file's Nyquist than the band fold there or on bins four times finer still, the
//    first step against the energy above the highest heard band on the finer transform (or, where none is taken, above
//    the Nyquist, or, where no whole step of either keeps every figure, the first whose least share does, or, where
//    none does, the way back to the band fold) is taken part of the way, the least share that brings it under the band
//    fold on both, where that keeps every other figure and the fine structure, or, where none keeps the fine
//    magnitude, once taken towards the band fold by what brings that back (lighterAboveOverTheWholeRow()).
// 10. Where the fold steps 2-9 come to still puts more above the file's Nyquist than the band fold, by no more than a
//    wider margin takes off there, the row is folded again with every heard band held to that margin, and that fold
//    taken where every heard band of it lies under the line on these bins and the finer ones, it keeps every other
//    figure and the fine structure, and it puts less above the Nyquist on both (lighterWithinTheLine()).
//
// Every fold is judged on one transform of the row's start (FoldJudge), the band cut at the top of what is heard of a
// longer row over all of it (CutBand), against the row with nothing folded, and each step takes a fold only where it
// keeps every figure at least as well as the band fold and the fold it replaces; a fold pressed nearer the line has its
// heard bands judged again on a finer one.
//
// The band fold is in BandFold.cpp, the judge and its figures in FoldJudge.cpp and BandMeasures.cpp, a correction's
// least-squares solve under the constraints it holds in HeldCorrection.cpp (on the Toeplitz solves of
// LinearSolves.cpp), the pressed correction in PressedFold.cpp, the last steps against the energy above the Nyquist in
// LighterAbove.cpp, the timing of the stored samples in StoredTiming.cpp, the search with every figure held in
// PenaltySearch.cpp and the short-response search in ShortFold.cpp. The steps themselves are RowFold's
// (RowFoldSteps.h), a file to a step: the ladder in RowFoldLadder.cpp (step 2), the timing search in RowFoldTiming.cpp
// (3), the pressed passes, the pass near the line and the turn of late stored folds in RowFoldPressed.cpp, the steps
// against the energy above the Nyquist in RowFoldLighterAbove.cpp, the search with every figure held and its gates in
// RowFoldEveryFigureHeld.cpp (4), with the figures on bands that count the bins their edges cross whole that it and
// the shorter steps hold in EdgeFigures.cpp, the search over the head on its forms in HeadSearch.cpp and its step in
// RowFoldHeadSearch.cpp (4), and the short-response search and its timing in RowFoldShort.cpp (5, 6).
// What every step shares, the band fold, the weights of the bins, the judge and the finer transform with the band
// fold's figures on it, and the last step are here.

namespace dsp1d::ResponseFold
{
namespace
{
constexpr int bandFoldSamples = 32; // the samples the band fold spans

// The weights of the bins against the energy there: far more below the top bands than in them, and above the file's
// Nyquist (of the band fold's energy there); no weight is taken against less than a share of the level.
constexpr double lowWeight = 1.0e8, aboveWeight = 1000, faintestShare = 1.0e-6;

// The shares of the way from a fold that holds the bins the band fold fits towards the one the steps come to without
// such folds that taken() tries, in turn, where the held fold itself keeps a figure a little worse than either.
constexpr double towardsTheUnheld[] { 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4 };
// The shares of the way from the held fold to the fold searched from it that taken() tries, nearest the searched first.
constexpr double towardsTheSearched[] { 7.0 / 8, 3.0 / 4, 5.0 / 8, 1.0 / 2, 3.0 / 8, 1.0 / 4, 1.0 / 8 };

// Where none of those keeps them, the held fold searched inside them (searchedInsideTheFirstRun()) may move its fine
// structure past its own or the band fold's by this, a tenth of what no one hears.
constexpr double fineSearchedDb = 0.01, fineSearchedDelay = 0.005;

/** The delay the search from the held fold holds a fold to as stored, against the figures `as`: the earliest of the
    bands that lie within twice readingsApart of the latest. A reading against another reference moves each band by an
    amount of its own, and may find any of those the latest; it moves a band of two folds apart by a little, so each is
    aimed inside its own, not only the latest band's: a steep cabinet cut to 1,000 samples from 38 kHz at 176.4 kHz,
    its band at 200 Hz 7.6e-5 samples inside the latest at 80 Hz and held only to that, read 6.8e-5 later on finer bins
    against the tests' reference than the finer bins read it. */
double nearestTheLatest (const EdgeFigures& as)
{
    double delay = as.delay;

    for (const double d : as.delays)
        if (std::abs (d) >= as.delay - 2 * readingsApart)
            delay = std::min (delay, std::abs (d));

    return delay;
}

// The correction spans 5.8 ms, and at rates above 48 kHz as many samples as that is at 48 kHz: it stays where the
// fold's error is, near time zero, and the wider top bands of higher rates need no more samples to move. One that
// holds all above the file's Nyquist too may span twice as many, where fewer cannot move the top bands so far.
constexpr double correctionSeconds = 256 / 44100.0, longestCorrectionRate = 48000;

// The search over every sample reaches every response no longer than the longest correction and its first sample.
static_assert (shortFoldSamples == static_cast<int> (correctionSeconds * longestCorrectionRate) + 1);

/** The mean of the sixth-octave means `means` at the centres of the bands from 80 Hz to 8 kHz. */
double meanLevel (const std::vector<double>& means, double binHz)
{
    double level = 0;
    int count = 0;

    for (double hz = 80; hz < 8001; hz *= FoldBands::sixth, ++count)
        level += means[std::min (static_cast<std::size_t> (std::lround (hz / binHz)), means.size() - 1)];

    return level / count;
}
} // namespace

RowFold::RowFold (const Row& row, const Row& whole, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft,
                  double heardMarginDb, CutMeasure measure)
    : row (row),
      whole (whole),
      bands (bands),
      fft (fft),
      bandEdge (bandEdge),
      heardMarginDb (heardMarginDb),
      measure (measure),
      judge (row, whole, bands, fft, measure),
      size (judge.size),
      judged (judge.judged),
      binHz (judge.binHz),
      reference (judge.reference),
      power (judge.power),
      bins (judge.bins()),
      band (folded (row,
                    ResponseFold::bandFold (row.samples, row.numAhead, std::min (bandFoldSamples, row.length),
                                            2 * std::numbers::pi * bandEdge / bands.targetRate),
                    row.length)),
      ofBand (fft, band.data(), judged),
      byBand (judge (band, ofBand)),
      numCorrected (std::min (static_cast<int> (correctionSeconds * std::min (bands.targetRate, longestCorrectionRate)),
                              judged - 1)),
      firstAbove (static_cast<int> (std::ceil (bands.fileNyquist / binHz))),
      responseMeans (sixthOctaveMeans (power, binHz)),
      level (meanLevel (responseMeans, binHz)),
      gain (std::pow (10.0, byBand.miss.levelDb / 20)),
      weights (bins),
      top (bins),
      re (bins),
      im (bins),
      inverse (static_cast<std::size_t> (size))
{
    weighTheBins();
}

/** The weights against the energy: of the response up to the top of the heard band, and of the band fold above the
    file's Nyquist; and which bins are the top bands'. */
void RowFold::weighTheBins()
{
    const auto bandMeans = sixthOctaveMeans (energies (ofBand), binHz);
    const double floor = faintestShare * level;

    for (std::size_t k = 0; k < bins; ++k)
    {
        const double hz = judge.hzOf (k);
        top[k] = hz >= bands.shapedTop && hz <= bands.fitTop;

        if (hz < bands.shapedTop)
            weights[k] = lowWeight * level / std::max (responseMeans[k], floor);
        else if (top[k])
            weights[k] = level / std::max (responseMeans[k], floor);
        else if (hz < bands.fileNyquist)
            weights[k] = gapWeight;
        else
            weights[k] = aboveWeight * level / std::max (bandMeans[k], floor);
    }
}

/** Pressing each top band on its energy alone lets the bins of its lower part that the band fold still fits go where
    they cancel one another inside it, a few taps from 44.1 kHz at 48 kHz 2.8 dB off in the twenty-fourth of an octave
    at 15.8 kHz and a third of a sample in phase, where the band fold keeps it within a hundredth of a dB. So where
    the fold so pressed moves the fine structure (fineStructure()) further than the band fold does, or than no one
    hears, the search runs again with those bins held as the bands below are, and its fold is taken where it keeps the
    fine structure so, every figure that `heldKeeps` (or, where it is empty, `keeps`) asks, and no more above the
    Nyquist than the band fold: what it gives up there is only what the first put under the band fold. Where none so
    held keeps them, the first fold is refused in the held run, which goes on from the fold it would have replaced:
    taking it there, as before, left that run the first over again, and a bare impulse that starts with a zero sample,
    from 27 kHz at 96 kHz, 2.4 dB off in the twenty-fourth of an octave at 10.5 kHz and half a sample in phase, where
    the fold the pressed passes start from keeps 0.2 dB and a twentieth of a sample. taken() still judges what that run
    comes to against the first run's fold. */
std::optional<PressedFound> RowFold::pressed (const Held& held, double marginDb, bool throughout,
                                              const std::function<bool (const Judged&, bool)>& keeps,
                                              double beyondBound,
                                              const std::function<bool (const Judged&, bool)>& heldKeeps)
{
    auto found = pressedAsInTheFirstRun (held, marginDb, throughout, keeps, beyondBound);
    const auto fineOfBand = fineStructure (judge, ofBand);

    if (found && keepsTheFineStructure (fineStructureOf (found->fold.y), fineOfBand))
        return found;

    if (!holdingTheFitted)
    {
        fittedMayBeHeld = true;
        return found;
    }

    return pressedHoldingTheFitted (found, fineOfBand, held, marginDb, throughout, heldKeeps ? heldKeeps : keeps,
                                    beyondBound);
}

/** Until a step of the held run takes a fold that holds the bins the band fold fits, that run is the first over
    again, bit for bit, and asks for the first run's pressed folds in the same order: it takes each as that run found
    it. */
std::optional<PressedFound> RowFold::pressedAsInTheFirstRun (const Held& held, double marginDb, bool throughout,
                                                             const std::function<bool (const Judged&, bool)>& keeps,
                                                             double beyondBound)
{
    const auto asked = pressedAsked++;
    const bool asInTheFirstRun = holdingTheFitted && !heldTheFitted && asked < pressedInTheFirstRun.size();
    auto found = asInTheFirstRun
                     ? pressedInTheFirstRun[asked]
                     : pressedDown ({ judge, fft, band, ofBand, byBand.above, level, weights, 0, heardMarginDb }, held,
                                    marginDb, throughout, keeps, beyondBound, pressedMemory);

    if (!holdingTheFitted)
        pressedInTheFirstRun.push_back (found);

    return found;
}

/** The held run's pressed fold in place of `found`, which moves the fine structure past the band fold's
    (`fineOfBand`) or is none: pressed again with the bins the band fold fits held, kept as stored within keptTolerance
    of `found` (or of the band fold), and taken where `asks` keeps it, where it puts at most heldToleranceShare more
    above the Nyquist than the band fold and keeps the fine structure. */
std::optional<PressedFound> RowFold::pressedHoldingTheFitted (const std::optional<PressedFound>& found,
                                                              const FineStructure& fineOfBand, const Held& held,
                                                              double marginDb, bool throughout,
                                                              const std::function<bool (const Judged&, bool)>& asks,
                                                              double beyondBound)
{
    auto fitted = pressedDown (
        { judge, fft, band, ofBand, byBand.above, level, weights, lowWeight, heardMarginDb }, held, marginDb,
        throughout,
        [&] (const Judged& candidate, bool asWellAsTaken)
        {
            return asks (candidate, asWellAsTaken)
                   && keptAsStored (candidate.y, found ? found->fold.y : band, keptTolerance, keptTolerance);
        },
        beyondBound, heldPressedMemory);

    if (fitted && fitted->fold.above <= byBand.above * (1 + heldToleranceShare)
        && keepsTheFineStructure (fineStructureOf (fitted->fold.y), fineOfBand))
    {
        fitted->heldWhereFitted = true;
        heldTheFitted = true;
        return fitted;
    }

    if (!found)
        return std::nullopt;

    // No fold so held keeps the fine structure: the one that moves it is refused, and from here the held run parts
    // from the first.
    heldTheFitted = true;
    refusedTheUnheld = true;
    return std::nullopt;
}

std::vector<double> partWay (const std::vector<double>& from, const std::vector<double>& to, double share)
{
    std::vector<double> y (from.size());

    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = from[i] + share * (to[i] - from[i]);

    return y;
}

/** Whether a transform finerTimes finer than these bins finds every heard band of the fold `y` within finerLineDb. */
bool RowFold::heardFinerWithinTheLine (const std::vector<double>& y) const
{
    return onFiner (y).miss.heardDb <= finerLineDb;
}

RowFold::FinerTransform& RowFold::finerTransform() const
{
    if (!onTheFiner)
        onTheFiner = std::make_unique<FinerTransform> (*this);

    return *onTheFiner;
}

const Bins& RowFold::bandBinsOnFiner() const
{
    auto& on = finerTransform();

    if (!on.bandBins)
        on.bandBins.emplace (on.fft, band.data(), on.judge.judged);

    return *on.bandBins;
}

Judged RowFold::onFiner (const std::vector<double>& y) const
{
    auto& on = finerTransform();
    return on.judge (y, Bins (on.fft, y.data(), on.judge.judged));
}

Judged RowFold::storedOnFiner (const std::vector<double>& y) const
{
    auto& on = finerTransform();
    auto s = stored (y, storedRatio());
    const Bins ofStored (on.fft, s.data(), on.judge.judged);
    return on.judge (std::move (s), ofStored);
}

const Judged& RowFold::bandOnFiner() const
{
    auto& on = finerTransform();

    if (!on.band)
        on.band = onFiner (band);

    return *on.band;
}

EdgeFigures RowFold::edgesAsStored (const std::vector<double>& y, EdgeBins edges) const
{
    auto& on = finerTransform();
    const auto s = stored (y, storedRatio());
    return withEdges (on.judge, Bins (on.fft, s.data(), on.judge.judged), edges);
}

const EdgeFigures& RowFold::wholeBandAsStored() const
{
    auto& on = finerTransform();

    if (!on.wholeBand)
        on.wholeBand = wholeEdgesAsStored (band);

    return *on.wholeBand;
}

double RowFold::storedBandDelay() const
{
    auto& on = finerTransform();

    if (!on.bandDelay)
        on.bandDelay = storedDelay (on.judge, on.fft, band, storedRatio());

    return *on.bandDelay;
}

bool StepFolds::sameBits (const Judged& a, const Judged& b)
{
    // Bound member by member, so that a figure added to a fold or to its miss cannot be left out of the match: the
    // bindings then no longer compile.
    const auto same = [] (double x, double y)
    { return std::bit_cast<std::uint64_t> (x) == std::bit_cast<std::uint64_t> (y); };
    const auto& [ay, aMiss, aDelay, aAbove, aBeyond, aPeak] = a;
    const auto& [by, bMiss, bDelay, bAbove, bBeyond, bPeak] = b;
    const auto& [aHeard, aLevel, aShape, aWide] = aMiss;
    const auto& [bHeard, bLevel, bShape, bWide] = bMiss;
    return std::ranges::equal (ay, by, same) && same (aHeard, bHeard) && same (aLevel, bLevel) && same (aShape, bShape)
           && same (aWide, bWide) && same (aDelay, bDelay) && same (aAbove, bAbove) && same (aBeyond, bBeyond)
           && same (aPeak, bPeak);
}

/** The fold that steps 2-4 come to, in turn: the ladder, the timing search, the pressed passes, the pass near the
    line, the steps against the energy above the Nyquist, the search with every figure held and the search over the
    head on its forms; where that fold still comes later than the band fold, the timed fold that the timing search
    refused for its peak may come through the same steps on time (timedThroughTheSteps()); where they keep the ladder's
    fold as it is, it may be held by its share of the bin across the Nyquist (ladderHeldByShare()). */
Judged RowFold::taken()
{
    // The steps run first without folds that hold the bins the band fold fits; only where the fold they come to moves
    // the fine structure further than the band fold does, or than no one hears, do they run again holding them.
    holdingTheFitted = false;
    fittedMayBeHeld = false;
    pressedInTheFirstRun.clear();
    pressedAsked = 0;
    heldMendingTheFine.reset();
    auto asBefore = stepped();
    holdingTheFitted = true;

    if (keepsTheFineStructure (fineStructureOf (asBefore.y), fineStructureOf (band)))
        return asBefore;

    // Until a step takes a fold that holds them, the held run is the first run over again, bit for bit: where no step
    // of the first run came to where it would try such a fold, none of the held run can, and it comes to theirs.
    if (!fittedMayBeHeld)
        return asBefore;

    heldTheFitted = false;
    refusedTheUnheld = false;
    timedOverThePeak.reset();
    pressedAsked = 0;
    auto held = stepped();

    if (!heldTheFitted)
        return asBefore;

    auto taken = heldOrFirst (asBefore, held);

    if (taken.y != asBefore.y)
        return taken;

    taken = heldAgainstTheUnsearched (asBefore, held, std::move (taken));

    if (taken.y != asBefore.y)
        return taken;

    taken = heldAgainstTheReplaced (asBefore, held, std::move (taken));

    if (taken.y == asBefore.y && farPast (fineStructureOf (asBefore.y), fineStructureOf (band)))
        heldMendingTheFine = mendingTheFine (asBefore, held);

    return taken;
}

/** Where the first run of a long row ends on a fold that the search on its stored figures brought it to (`asBefore`)
    and no held fold is taken against it (`taken`): what heldOrFirst() takes of the held run's fold `held` judged
    against the fold that run came to without that search, where it keeps the fine structure nearer the response than
    `asBefore` by more than what no one hears, on these bins and on the finer ones; else `taken`. That search gains the
    first run's fold what a figure counts as kept to, and moves the fine structure it starts from by a hair, from a
    fold that moves it past the band fold's: the held run's fold no longer kept those gains, and a long very dark
    cabinet from 34.27 kHz at 44.1 kHz that starts with a zero sample came 1.58 dB off in a twenty-fourth of an octave
    at 13.3 kHz, where the held run's fold, taken without that search, came 0.89 dB off. */
Judged RowFold::heldAgainstTheUnsearched (const Judged& asBefore, const Judged& held, Judged taken)
{
    const auto searched = std::ranges::find (storedSearchReplaced, asBefore.y, &StoredSearched::found);

    if (searched == storedSearchReplaced.end())
        return taken;

    auto against = heldOrFirst (searched->without, held);

    if (against.y == searched->without.y)
        return taken;

    if (nearerByWhatOneHears (fineStructureOf (against.y), fineStructureOf (asBefore.y))
        && nearerByWhatOneHears (fineOnFiner (against.y), fineOnFiner (asBefore.y)))
        return against;

    return taken;
}

/** The fine structure of the fold `y` on the judge's bins. */
FineStructure RowFold::fineStructureOf (const std::vector<double>& y) const
{
    return fineStructure (judge, Bins (fft, y.data(), judge.judged));
}

/** Where the first run ends on a head held on either side (`asBefore`) and no held fold is taken against it
    (`taken`): what heldOrFirst() takes of the held run's fold `held` judged against the fold that head replaced, where
    it keeps the fine structure within what no one hears of the band fold's; else `taken`. Such a head may end the
    first run lighter above the Nyquist than the fold it replaced, yet with the fine structure past that, where the
    held run keeps it within: a few taps from 38.8 kHz at 44.1 kHz, whose head came to 0.87 of the fold before the top
    bands were corrected and read 0.42 dB, where the held run, judged against the fold that head replaced, came to
    0.03 dB at 1.05 of it. Judged against the head alone, no held fold comes under it there. That held fold is then
    searched over its head with the fine structure held (headSearchedWithTheFineHeld()). */
Judged RowFold::heldAgainstTheReplaced (const Judged& asBefore, const Judged& held, Judged taken)
{
    const auto replaced = std::ranges::find (eitherSideReplaced, asBefore.y, &EitherSideHead::head);

    if (replaced == eitherSideReplaced.end())
        return taken;

    auto againstTheReplaced = heldOrFirst (replaced->replaced, held);

    if (againstTheReplaced.y != replaced->replaced.y
        && keepsTheFineStructure (fineStructureOf (againstTheReplaced.y), fineStructureOf (band)))
        return headSearchedWithTheFineHeld (std::move (againstTheReplaced));

    return taken;
}

/** The held fold `held` that heldAgainstTheReplaced() takes comes out of heldOrFirst(), after every step of the held
    run, and no head search runs from it: a few taps from 38.8 kHz at 44.1 kHz keep it at 1.046 times the band fold's
    energy above the Nyquist. The head search as the steps run it takes the head after the first sample there, which
    comes to 0.975 of it 0.44 dB off in a twenty-fourth of an octave, the fine structure that fold was taken to bring
    back; the head with the first sample in it, whose programme holds the fine structure from the start, comes to 0.979
    with its bands no further off (0.028 dB) and its phase nearer. So where `held` still puts more above the Nyquist
    than the band fold, the heads with the first sample, each timed band held on its side and free to cross its time,
    are searched from it, and the lighter of those taken where it puts less there than `held` on these bins and on the
    finer ones, keeps every figure of `held` or of the band fold (keepsAsWellAsTheFoldFound()), and keeps the fine
    structure on either no further off than `held` or the band fold, or within what no one hears of the band fold's:
    the terms on which `held` itself was taken. Held only to `held`'s, the head would hang on how near the response
    the held run happened to come: nudged a tenth of a millionth of a sample later, that row's held fold reads 0.030 dB
    and its head with the first sample 0.050 dB at 0.98 of the band fold; else `held`. */
Judged RowFold::headSearchedWithTheFineHeld (Judged held)
{
    if (!(held.above > byBand.above * (1 + heldToleranceShare)))
        return held;

    const auto finerHeld = onFiner (held.y);
    const auto noFurther = [] (const FineStructure& of, const FineStructure& ofHeld, const FineStructure& ofBand)
    {
        return keepsTheFineStructure (of, ofBand)
               || (of.magnitudeDb <= std::max (ofHeld.magnitudeDb, ofBand.magnitudeDb)
                   && of.delay <= std::max (ofHeld.delay, ofBand.delay));
    };

    std::optional<Judged> lightest;

    for (const auto kind : { Head::withTheFirst, Head::withTheFirstEitherSide })
    {
        auto head = headSearched (Judged (held), kind);

        if (head.y == held.y || !(head.above < (lightest ? lightest->above : held.above)))
            continue;

        const auto finerHead = onFiner (head.y);

        if (finerHead.above < finerHeld.above && keepsAsWellAsTheFoldFound (head, held, finerHead, finerHeld)
            && noFurther (fineStructureOf (head.y), fineStructureOf (held.y), fineStructureOf (band))
            && noFurther (fineOnFiner (head.y), fineOnFiner (held.y), fineOnFiner (band)))
            lightest = std::move (head);
    }

    return lightest ? std::move (*lightest) : std::move (held);
}

/** What taken() takes of the held run's fold, judged against the first run's, as it describes: the rule, the folds on
    the way from the held fold to the first run's, and the held fold searched inside the rule's bounds. */
class RowFold::HeldOrFirst
{
public:
    HeldOrFirst (RowFold& fold, const Judged& asBefore, const Judged& held)
        : fold (fold),
          asBefore (asBefore),
          held (held),
          fineAsBefore (fold.fineStructureOf (asBefore.y)),
          fineOfBandFold (fold.fineStructureOf (fold.band)),
          fineOfHeld (fold.fineStructureOf (held.y)),
          fineOfBand (withinWhatNoOneHears (fineOfBandFold)),
          unheld { fold.edgesAsStored (asBefore.y, EdgeBins::whole),
                   fold.edgesAsStored (asBefore.y, EdgeBins::byShare) },
          banded { worse (fold.wholeBandAsStored(), fold.wholeEdgesAsStored (fold.unheldPassesFrom->y)),
                   worse (fold.edgesAsStored (fold.band, EdgeBins::byShare),
                          fold.edgesAsStored (fold.unheldPassesFrom->y, EdgeBins::byShare)) }
    {}

    // Where a step took a fold that holds the bins the band fold fits, that fold is taken where it keeps the fine
    // structure no worse than the first run's, every heard band within the margin, no more above the Nyquist than the
    // first run's or, to within a millionth, the band fold, no more above the highest heard band than the first run's
    // or twice the band fold's, as the pressed passes allow, no higher a peak or first sample than either; its level,
    // its shapes and its timing no worse than the first run's or the worse of the band fold and the fold the pressed
    // passes start from, on these bins to within what a figure counts as kept to, and as stored no worse at all. What
    // it gives up is only what the steps gained past both. Where it keeps one of those a little worse, the first of a
    // few folds on the way from it to the first run's that keeps them all, and the fine structure within what no one
    // hears past the band fold, or as the held fold does, is taken in its place; where none does, the held fold
    // searched inside every one of those bounds, taken on the same terms. Where that finds none either, and the first
    // run's fold moves the fine structure past what no one hears of the band fold's that the held fold keeps within,
    // the held fold, or the first of those folds on the way that does so, is taken with its figures as stored within
    // their scatter (broughtBackInTheFine()); else the first run's.
    Judged taken() const
    {
        if (keeps (held))
            return held;

        if (held.y.size() != asBefore.y.size())
            return asBefore;

        if (auto blend = onTheWayToTheFirstRuns())
            return std::move (*blend);

        if (auto inside = searchedInsideTheRule())
            return std::move (*inside);

        if (auto back = broughtBackInTheFine())
            return std::move (*back);

        return asBefore;
    }

    // Where the first run's fold leaves the fine structure far past the band fold's (farPast()) and the held fold
    // brings it back near it, not far past: the held fold, where the rule keeps it with its figures as stored no
    // further past the rule's bounds than what a figure counts as kept to, as on these bins (judgedWithin()), and,
    // where the held run refused a pressed fold, each figure past the first run's no worse than the band fold's
    // (keepsTheFirstRuns()); else the first of the folds a few shares of the way from it to the first run's that
    // keeps the fine structure near the band fold's and that the rule keeps on the same terms. A dark cabinet cut to
    // 300 samples from 27.25 kHz at 44.1 kHz came out of the first run 5.2 dB off in a twenty-fourth of an octave and
    // with the phase of a bin with content turned 2.2 samples, where the held run's fold read the band fold's 0.03 dB
    // and 0.04 samples and was refused for its level and wide shape as stored, 1.4e-7 and 7.9e-6 dB past the first
    // run's and the band fold's; a bright one that starts with a zero sample, from 27.25 kHz at 48 kHz, 3.7 dB and
    // 2.4 samples, where the held fold peaked past both and a sixty-fourth of the way from it did not.
    std::optional<Judged> mendingTheFine() const
    {
        if (!farPast (fineAsBefore, fineOfBandFold) || farPast (fineOfHeld, fineOfBandFold))
            return std::nullopt;

        if (keeps (held, keptTolerance, true))
            return held;

        if (held.y.size() != asBefore.y.size())
            return std::nullopt;

        return firstOnTheWay (asBefore.y, towardsTheUnheld,
                              [this] (const Judged& blend) {
                                  return !farPast (fold.fineStructureOf (blend.y), fineOfBandFold)
                                         && keeps (blend, keptTolerance, true);
                              });
    }

private:
    using AsStored = std::array<EdgeFigures, 2>; // on bands that count their edges' bins whole, then by share

    /** The held fold, or the first of a few folds on the way from it to the first run's, that brings back the fine
        structure the first run's fold moves (bringsBackTheFine()); none where none does. */
    std::optional<Judged> broughtBackInTheFine() const
    {
        if (bringsBackTheFine (held))
            return held;

        if (held.y.size() != asBefore.y.size())
            return std::nullopt;

        return firstOnTheWay (asBefore.y, towardsTheUnheld,
                              [this] (const Judged& blend) { return bringsBackTheFine (blend); });
    }

    // Where the first run's fold moves the fine structure past what no one hears of the band fold's, on these bins and
    // on the finer ones, and `candidate` keeps it within on both: whether the rule keeps `candidate` with its level,
    // shapes and delay as stored within storedScatter past its bounds, and its fine structure, stored and read against
    // the row at each sample's own place, within what no one hears of the band fold's so read, with its phase no later
    // than either fold's there. Storing the samples moves those figures by about as much, and the rule holds them at
    // no slack: a long very dark cabinet that starts with a zero sample, from 22.847 kHz at 44.1 kHz, came out of the
    // first run 0.46 dB off in a twenty-fourth of an octave, where the held run's fold kept the band fold's 0.017 dB
    // with every heard band within the margin and was refused for its level stored on bands that count their edges'
    // bins whole, 6.7e-8 dB past the band fold's. Against the row these bins judge on, stepped to its places in
    // floats, the phase reads apart from the response by more than the held fold moves it: held there no later than
    // either fold by what a figure counts as kept to, the fold taken from 22.847 kHz came out 9e-7 samples later than
    // an earlier design's, and from long tilted cabinets at 32.3 to 32.52 kHz at 44.1 and 48 kHz up to 5.4e-6 later. A
    // long very dark cabinet cut to 1,000 samples from 37.88 kHz at 48 kHz, whose held fold brings 2.2 dB back to 0.04,
    // turns a bin's phase 0.011 samples later than both folds: it keeps the first run's.
    bool bringsBackTheFine (const Judged& candidate) const
    {
        const auto finerBefore = fold.fineOnFiner (asBefore.y), finerBand = fold.fineOnFiner (fold.band);
        const auto fine = fold.fineStructureOf (candidate.y), finer = fold.fineOnFiner (candidate.y);
        if (keepsTheFineStructure (fineAsBefore, fineOfBandFold) || keepsTheFineStructure (finerBefore, finerBand)
            || !keepsTheFineStructure (fine, fineOfBandFold) || !keepsTheFineStructure (finer, finerBand)
            || !keeps (candidate, storedScatter))
            return false;

        if (!placedBefore)
            placedBefore = { fold.fineAtTheirPlaces (asBefore.y), fold.fineAtTheirPlaces (fold.band) };

        const auto& [before, ofBand] = *placedBefore;
        const auto placed = fold.fineAtTheirPlaces (candidate.y);
        return placed && before && ofBand && placed->delay <= std::max (before->delay, ofBand->delay)
               && keepsTheFineStructure (*placed, *ofBand);
    }

    // The figures of the fold `y` as stored on bands that count their edges' bins whole (`e` 0) or by share (1).
    EdgeFigures storedOn (const std::vector<double>& y, int e) const
    {
        return fold.edgesAsStored (y, e == 0 ? EdgeBins::whole : EdgeBins::byShare);
    }

    // The bound the steps hold a fold to: the worse of the band fold and the fold the pressed passes start from.
    static EdgeFigures worse (EdgeFigures a, const EdgeFigures& b)
    {
        a.miss.levelDb = std::max (std::abs (a.miss.levelDb), std::abs (b.miss.levelDb));
        a.miss.shapeDb = std::max (a.miss.shapeDb, b.miss.shapeDb);
        a.miss.wideShapeDb = std::max (a.miss.wideShapeDb, b.miss.wideShapeDb);
        a.delay = std::max (a.delay, b.delay);
        return a;
    }

    static bool noMore (double figure, double a, double b, double tolerance = 0)
    {
        return figure <= std::max (a, b) + tolerance;
    }

    // What the held run comes to is taken where it keeps what the first run's fold keeps, on these bins and as stored,
    // and, whether or not that run refused a pressed fold, puts no more above the Nyquist on finer bins than the first
    // run's fold or the band fold: these bins may read a fold lighter there than finer ones do. Nor, of a long row,
    // may it miss a heard band over all of it by a decibel where the first run's misses none so, on the finer bins
    // nor, stored, on their bands with the bins across each edge counted whole (heardOverTheWholeRowAsStored()).
    bool keeps (const Judged& candidate, double asStored = 0, bool orTheBandFolds = false) const
    {
        return keepsOnTheFinerBins (candidate, asStored, orTheBandFolds)
               && fold.heardOverTheWholeRowAsStored (candidate, asBefore);
    }

    // The same, with the heard bands over the whole row read on the finer bins alone (heardOverTheWholeRow()).
    bool keepsOnTheFinerBins (const Judged& candidate, double asStored = 0, bool orTheBandFolds = false) const
    {
        const auto& byBand = fold.byBand;
        return keepsTheFirstRuns (candidate, orTheBandFolds)
               && candidate.miss.heardDb <= std::max (asBefore.miss.heardDb, fold.heardMarginDb)
               && noMore (candidate.above, asBefore.above, byBand.above * (1 + heldToleranceShare))
               && noMore (candidate.beyond, asBefore.beyond, heavierBeyondShare * byBand.beyond)
               && noMore (candidate.peak, asBefore.peak, byBand.peak)
               && noMore (std::abs (candidate.y.front()), std::abs (asBefore.y.front()), std::abs (fold.band.front()))
               && judgedWithin (candidate) && keepsTheFine (fold.fineStructureOf (candidate.y))
               && storedWithin (candidate.y, asStored)
               && noMore (fold.onFiner (candidate.y).above, fold.onFiner (asBefore.y).above,
                          fold.bandOnFiner().above * (1 + heldToleranceShare))
               && fold.heardOverTheWholeRow (candidate, asBefore);
    }

    bool keepsTheFine (const FineStructure& fine) const
    {
        return keepsTheFineStructure (fine, fineAsBefore)
               && fine.magnitudeDb <= std::max (fineOfHeld.magnitudeDb, fineOfBand.magnitudeDb)
               && fine.delay <= std::max (fineOfHeld.delay, fineOfBand.delay);
    }

    // As stored, no worse than the first run's fold or the bound the steps hold a fold to, by more than `tolerance`.
    bool storedWithin (const std::vector<double>& y, double tolerance) const
    {
        const auto within = [tolerance] (double figure, double ofUnheld, double ofBound)
        { return figure <= std::max (ofUnheld, ofBound) + tolerance; };

        for (const int e : { 0, 1 })
        {
            const auto of = storedOn (y, e);
            const auto &a = unheld[e].miss, &b = banded[e].miss;

            if (!(within (std::abs (of.miss.levelDb), std::abs (a.levelDb), std::abs (b.levelDb))
                  && within (of.miss.shapeDb, a.shapeDb, b.shapeDb)
                  && within (of.miss.wideShapeDb, a.wideShapeDb, b.wideShapeDb)
                  && within (of.delay, unheld[e].delay, banded[e].delay)))
                return false;
        }

        return true;
    }

    // On these bins, to within what the steps count a figure as kept to.
    bool judgedWithin (const Judged& candidate) const
    {
        const auto& start = *fold.unheldPassesFrom;
        const auto& byBand = fold.byBand;
        const auto within = [] (double figure, double a, double b, double c) {
            return figure <= std::max ({ a, b, c }) + keptTolerance;
        };
        return within (std::abs (candidate.miss.levelDb), std::abs (asBefore.miss.levelDb),
                       std::abs (byBand.miss.levelDb), std::abs (start.miss.levelDb))
               && within (candidate.miss.shapeDb, asBefore.miss.shapeDb, byBand.miss.shapeDb, start.miss.shapeDb)
               && within (candidate.miss.wideShapeDb, asBefore.miss.wideShapeDb, byBand.miss.wideShapeDb,
                          start.miss.wideShapeDb)
               && within (candidate.delay, asBefore.delay, byBand.delay, start.delay);
    }

    // A run that refused a pressed fold goes on from folds the first run did not take, and what it comes to gives
    // back nothing of the first run's level, shapes and delay, on these bins to within what a figure counts as kept
    // to and as stored not at all, and its fine structure on finer bins no worse: a smooth cabinet from 28 kHz at
    // 88.2 kHz came so 2e-8 dB and 2.9e-6 samples past it as stored, a few taps from 38.69 kHz at 44.1 kHz 4e-5 dB in
    // level, and a long very dark cabinet from 38.7 kHz at 44.1 kHz, within it on these bins, read 4e-3 samples
    // later in phase on finer ones. Where the fold mends a fine structure the first run's fold leaves far off
    // (mendingTheFine()), `orTheBandFolds`: each figure may lie past the first run's, as stored too by what a figure
    // counts as kept to, where it is no worse than the band fold's.
    bool keepsTheFirstRuns (const Judged& candidate, bool orTheBandFolds = false) const
    {
        if (!fold.refusedTheUnheld)
            return true;

        const auto& byBand = fold.byBand;
        const auto within = [orTheBandFolds] (double figure, double of, double ofBand)
        { return figure <= of + keptTolerance || (orTheBandFolds && figure <= ofBand); };

        if (!(within (std::abs (candidate.miss.levelDb), std::abs (asBefore.miss.levelDb),
                      std::abs (byBand.miss.levelDb))
              && within (candidate.miss.shapeDb, asBefore.miss.shapeDb, byBand.miss.shapeDb)
              && within (candidate.miss.wideShapeDb, asBefore.miss.wideShapeDb, byBand.miss.wideShapeDb)
              && within (candidate.delay, asBefore.delay, byBand.delay)))
            return false;

        auto& on = fold.finerTransform();
        const auto finerFine = [&] (const std::vector<double>& y)
        { return fineStructure (on.judge, Bins (on.fft, y.data(), on.judge.judged)); };
        const auto fine = finerFine (candidate.y), firstFine = finerFine (asBefore.y);

        if (!(fine.magnitudeDb <= firstFine.magnitudeDb && fine.delay <= firstFine.delay))
            return false;

        const double asStored = orTheBandFolds ? keptTolerance : 0;
        const auto storedWithin = [orTheBandFolds, asStored] (double figure, double of, double ofBand)
        { return figure <= of + asStored || (orTheBandFolds && figure <= ofBand); };

        for (const int e : { 0, 1 })
        {
            const auto of = storedOn (candidate.y, e), ofBand = orTheBandFolds ? storedOn (fold.band, e) : of;
            const auto& a = unheld[e];

            if (!(storedWithin (std::abs (of.miss.levelDb), std::abs (a.miss.levelDb), std::abs (ofBand.miss.levelDb))
                  && storedWithin (of.miss.shapeDb, a.miss.shapeDb, ofBand.miss.shapeDb)
                  && storedWithin (of.miss.wideShapeDb, a.miss.wideShapeDb, ofBand.miss.wideShapeDb)
                  && storedWithin (of.delay, a.delay, ofBand.delay)))
                return false;
        }

        return true;
    }

    /** The first of the folds a few shares of the way from the held fold to the first run's that the rule keeps. */
    std::optional<Judged> onTheWayToTheFirstRuns() const
    {
        return firstOnTheWay (asBefore.y, towardsTheUnheld, [this] (const Judged& blend) { return keeps (blend); });
    }

    /** The first of the folds the `shares` of the way from the held fold to `to`, in their order, that `kept` keeps. */
    template <typename Kept>
    std::optional<Judged> firstOnTheWay (const std::vector<double>& to, std::span<const double> shares,
                                         const Kept& kept) const
    {
        for (const double share : shares)
        {
            auto y = partWay (held.y, to, share);
            const Bins ofBlend (fold.fft, y.data(), fold.judged);

            if (auto blend = fold.judge (std::move (y), ofBlend); kept (blend))
                return blend;
        }

        return std::nullopt;
    }

    /** The held fold searched inside the rule's bounds, first as the first run's fold keeps them, then as it or the
        band fold does; each fold found taken on the rule's terms. The search reads the heard bands on the start
        alone, so where the fold it finds misses one over the whole row as the rule does not let it
        (heardOverTheWholeRowAsStored()), the nearest of a few folds on the way from the held fold to it that the rule
        keeps is taken in its place (onTheWayToTheSearched()). */
    std::optional<Judged> searchedInsideTheRule() const
    {
        const AsStored bandAsStored { fold.wholeBandAsStored(), fold.edgesAsStored (fold.band, EdgeBins::byShare) };
        const auto mostOfBefore = mostThatKeeps (fineAsBefore);

        for (const bool orTheBandFold : { false, true })
        {
            if (auto inside = fold.searchedInsideTheFirstRun (
                    held, boundsOf (orTheBandFold, bandAsStored, mostOfBefore),
                    [&] (const Judged& candidate) {
                        return keepsOnTheFinerBins (candidate)
                               && keepsEachTime (candidate.y, orTheBandFold, bandAsStored);
                    }))
            {
                if (fold.heardOverTheWholeRowAsStored (*inside, asBefore))
                    return inside;

                if (auto between = onTheWayToTheSearched (*inside))
                    return between;
            }
        }

        return std::nullopt;
    }

    /** The held fold and the fold `searched` the search finds from it miss a band near the top of what is heard on
        either side of the response's, so the way between them may miss it less than both: a long very dark cabinet
        from 22.846 kHz at 44.1 kHz, its held fold 0.95 dB off at 11.5 kHz over the whole row and 2.3e-8 dB past the
        first run's level as stored, its searched fold 1.07 dB off there with its edges whole, came seven eighths of
        the way 0.91 dB off and a half of the way 0.87 dB, its fine structure within the two's. The fold nearest
        `searched` of a few on that way that the rule keeps; none where none does. */
    std::optional<Judged> onTheWayToTheSearched (const Judged& searched) const
    {
        if (held.y.size() != searched.y.size())
            return std::nullopt;

        return firstOnTheWay (searched.y, towardsTheSearched, [this] (const Judged& blend) { return keeps (blend); });
    }

    // The bounds of the rule, for the search from the held fold, no looser than it: the level, the shapes and the
    // delay no worse than the first run's, on these bins and as stored, so that the fold it finds gives back none of
    // them; where it finds none so, the level, the shape and the delay no worse than the first run's or the band
    // fold's, so that it gives back only what the first run gained past the band fold, and the wide shape still no
    // worse than the first run's: the band fold's may lie well past it, and a few taps from 28.74 kHz at 44.1 kHz,
    // held to that, came 1.5e-4 dB worse in shape to 16 kHz than before any of it. Every heard band and the energy
    // above the highest no further out than the held fold or the first run's, where the rule allows that; its fine
    // structure no further past its own or the band fold's than a tenth of what no one hears, and within what keeps the
    // first run's.
    FirstRunBounds boundsOf (bool orTheBandFold, const AsStored& bandAsStored, const FineStructure& mostOfBefore) const
    {
        constexpr double free = std::numeric_limits<double>::infinity();
        const auto& byBand = fold.byBand;
        const auto most = [orTheBandFold] (double ofFirst, double ofBand)
        { return orTheBandFold ? std::max (ofFirst, ofBand) : ofFirst; };
        const auto asStored = [&] (int e)
        {
            const auto &a = unheld[e], &b = bandAsStored[e];
            return HeadBounds { .levelDb = most (std::abs (a.miss.levelDb), std::abs (b.miss.levelDb)),
                                .shapeDb = most (a.miss.shapeDb, b.miss.shapeDb),
                                .wideShapeDb = a.miss.wideShapeDb,
                                .heardDb = free,
                                .delay = most (nearestTheLatest (a), nearestTheLatest (b)),
                                .above = free,
                                .beyond = free };
        };
        return FirstRunBounds {
            .onThese = { .levelDb = most (std::abs (asBefore.miss.levelDb), std::abs (byBand.miss.levelDb)),
                         .shapeDb = most (asBefore.miss.shapeDb, byBand.miss.shapeDb),
                         .wideShapeDb = asBefore.miss.wideShapeDb,
                         .heardDb = std::min (std::max (asBefore.miss.heardDb, fold.heardMarginDb),
                                              std::max (asBefore.miss.heardDb, held.miss.heardDb)),
                         .delay = most (asBefore.delay, byBand.delay),
                         .above = std::max (asBefore.above, byBand.above * (1 + heldToleranceShare)),
                         .beyond = std::min (std::max (asBefore.beyond, heavierBeyondShare * byBand.beyond),
                                             std::max (asBefore.beyond, held.beyond)) },
            .asStored = { asStored (0), asStored (1) },
            .fine = { std::min (mostOfBefore.magnitudeDb,
                                std::max (fineOfHeld.magnitudeDb, fineOfBandFold.magnitudeDb) + fineSearchedDb),
                      std::min (mostOfBefore.delay,
                                std::max (fineOfHeld.delay, fineOfBandFold.delay) + fineSearchedDelay) },
            .peak = std::max (asBefore.peak, byBand.peak)
        };
    }

    // As stored, each band to 8 kHz of a fold the search finds keeps its time as the first run's has it
    // (keepsEachBandsTime()), or as the band fold's does where the search is held to those, so that a reading against
    // another reference, which moves each band by its own amount, cannot find a band turned to its other side the
    // latest.
    bool keepsEachTime (const std::vector<double>& y, bool orTheBandFold, const AsStored& bandAsStored) const
    {
        for (const int e : { 0, 1 })
        {
            const auto of = storedOn (y, e);

            if (!keepsEachBandsTime (of, unheld[e]) && !(orTheBandFold && keepsEachBandsTime (of, bandAsStored[e])))
                return false;
        }

        return true;
    }

    RowFold& fold;
    const Judged &asBefore, &held;
    const FineStructure fineAsBefore, fineOfBandFold, fineOfHeld, fineOfBand;
    // The first run's fold and the band fold read against the row at each sample's own place, the first time a fold
    // is judged on them (bringsBackTheFine()).
    mutable std::optional<std::pair<std::optional<FineStructure>, std::optional<FineStructure>>> placedBefore;
    const AsStored unheld, banded; // the first run's fold as stored, and the bound the steps hold a fold to
};

/** What taken() takes of the held run's fold `held`, judged against the first run's `asBefore`, as it describes. */
Judged RowFold::heldOrFirst (const Judged& asBefore, const Judged& held)
{
    return HeldOrFirst (*this, asBefore, held).taken();
}

/** The held run's fold `held` where it mends the fine structure that the first run's fold `asBefore` leaves far past
    the band fold's (RowFold::HeldOrFirst::mendingTheFine()). */
std::optional<Judged> RowFold::mendingTheFine (const Judged& asBefore, const Judged& held)
{
    return HeldOrFirst (*this, asBefore, held).mendingTheFine();
}

/** The fold that steps 2-4 come to, as taken() describes, holding the bins the band fold fits where `holdingTheFitted`
    and a fold so held is needed. */
Judged RowFold::stepped()
{
    auto ladder = ladderFold (nullptr, 0);

    // Where the held run refused the ladder's pressed fold, the timing search does not run on it: the timed ladder
    // and the searches over twice the span refused their pressed folds in turn there, at up to twice the first run's
    // time (a bare impulse from 38.9 and 39 kHz at 48 kHz), and taken() still judges the fold it hands on against the
    // first run's.
    auto timed = refusedInTheHeldRun() ? ladder : timingSearch (ladder);

    if (!holdingTheFitted)
        unheldPassesFrom = timed;

    auto fold = afterTheTiming (timed);

    if (auto onTime = timedThroughTheSteps (fold))
        return std::move (*onTime);

    if (fold.y == ladder.y)
    {
        auto kept = timedByAHair (fold);

        if (!kept)
            kept = turnedBackAsStored (fold);

        // A fold turned back keeps the wide shape as stored as the ladder's fold did: from 40.009 to 40.2 kHz at
        // 192 kHz, a long very dark cabinet that starts with a zero sample came 1.6e-5 to 4.9e-5 dB past the fold of
        // an earlier design so. The ladder's steps that keep it are read there against the row at each sample's own
        // place alone: against the stepped row, from 40.013 kHz, one turned its worst bin, at 129 Hz, 5.8e-6 samples
        // further than the fold turned back, as the fine figures read it.
        if (!kept)
            kept = ladderKeptAsStored (fold);
        else if (keptPastAsStored (kept->y))
            if (auto asStored = ladderKeptAsStored (fold, true))
                kept = std::move (asStored);

        // A fold turned back, as the ladder's, may put more above the Nyquist on the finer transform than the band
        // fold where these bins read it lighter: a whole long very dark cabinet from 22.992 kHz at 48 kHz, turned back
        // as stored, came 7.7e-6 of it heavier there. The ladder held there, turned back where it is late, may not.
        if (kept && onFiner (kept->y).above > bandOnFiner().above)
            if (auto lighter = heldOnFinerAndTurned (fold, *kept))
                kept = std::move (lighter);

        if (!kept)
            kept = ladderHeldByShare (fold);

        if (timed.y == ladder.y && !refusedInTheHeldRun())
            if (auto onTime = timedOverTheWholeRow (ladder, kept ? *kept : fold))
                return std::move (*onTime);

        if (kept)
            return std::move (*kept);
    }
    else if (fold.y == timed.y)
    {
        // The timing search's fold, where the steps after it keep it as it is, may come on time on these bins and late
        // as stored, as the ladder's may: a bare impulse that starts with a zero sample, from 111.77 and 138.78 kHz
        // at 44.1 kHz, and a few taps so from 111.77 kHz, timed a millionth of a sample earlier than the band fold
        // here, came 1.0e-5 to 1.2e-5 samples later than it stored. It is turned back as the ladder's is.
        if (auto onTime = turnedBackAsStored (fold))
            return std::move (*onTime);
    }

    return fold;
}

/** Where these bins hold only the start of a longer row and the fold `kept` that the steps after the ladder's fold
    `ladder` come to, where they keep that one as it is, comes later than the band fold over the whole row, stored on
    the finer bins, by more than a figure counts as kept to (laterAsStored()), the fold the timing search comes to
    from `ladder` and the steps after that; none where that search keeps the ladder's fold. On the start alone the
    lowest band of a long row reads apart from its reading over the whole row, and the band fold's worst delay with
    it: a long very dark cabinet from 23 kHz at 48 kHz has its band at 80 Hz 3.02e-3 samples early here and 2.71e-3
    over the whole row, and the ladder, timed on these bins within the first, turned its bands from 1.4 to 5 kHz
    2e-4 samples later, to 2.78e-3 at 2.9 kHz over the whole row: 1.3e-6 samples later than the band fold here,
    6.6e-5 later there. Turned back (turnedBackToTheBandFold()), it came 1.1e-5 samples earlier than the band fold
    there only with its stored level 3e-6 dB further off and its phase in a twenty-fourth of an octave 0.005 samples
    further, and was refused; timed with every band held, it comes no later than the band fold there and puts less
    above the Nyquist. Only after the steps that keep the ladder's fold have had their turn: a long very dark cabinet
    that starts with a zero sample, from 192 kHz at 44.1 kHz, turned back, keeps the band fold's delay, where the
    timing search's fold came 3.8e-7 samples later than it against the response resampled with each new sample at
    its own time; from 22.985 kHz at 48 kHz, held by its share of the bin across the Nyquist (ladderHeldByShare()),
    the ladder's fold keeps the band fold's delay and its twenty-fourth-octave bands within 0.033 dB of the
    response's, where timed with every band held they came 0.105 dB off. */
std::optional<Judged> RowFold::timedOverTheWholeRow (const Judged& ladder, const Judged& kept)
{
    if (judged == whole.length || !laterAsStored (kept.y))
        return std::nullopt;

    auto timed = timedFrom (ladder);

    if (timed.y == ladder.y)
        return timedEarlierOverTheWholeRow (ladder, kept);

    return afterTheWholeRowTiming (timed);
}

/** The fold the steps after the timing search come to from the fold `timed` it took over the whole row
    (timedOverTheWholeRow()). */
Judged RowFold::afterTheWholeRowTiming (const Judged& timed)
{
    if (!holdingTheFitted)
        unheldPassesFrom = timed;

    auto again = afterTheTiming (timed);

    if (auto onTime = timedThroughTheSteps (again))
        return std::move (*onTime);

    if (again.y == timed.y)
        if (auto onTime = turnedBackAsStored (again))
            return std::move (*onTime);

    return again;
}

/** Where the timing search keeps the ladder's fold `ladder` of a long row that the finer transform holds whole, the
    ladder run again from it with the delay of each band near the band fold's worst held, then with that of every band
    held (timedOnTheLadder()), and each fold that comes here no later than the band fold, to what a figure counts as
    kept to, and over the whole row, stored on the finer bins, earlier than the fold `kept` it replaces, and misses no
    heard band there by a decibel (heardOverTheWholeRow()), handed on to the steps after the timing search. The first
    fold they come to is taken where it comes no later than the band fold stored, keeps every figure as well as `kept`
    or the band fold, its peak no higher than either, puts no more above the Nyquist than either, keeps its level and
    shapes stored no worse than either's past the scatter of stored figures (keptAsStored()), and keeps its fine
    structure there within what no one hears of `kept`'s, its phase no further off than `kept`'s or the band fold's.
    These bins hold only the start of such a row, and the search judges "earlier" on them: a long very dark cabinet from
    39.244 kHz at 176.4 kHz, which the ladder turned 3.3e-3 samples later at 4.56 kHz over the whole row, reads on them
    8.9e-5 samples earlier than the band fold at 80 Hz, its worst band, and each timed fold, held to the band fold
    there, read no earlier than the ladder's; the search kept the ladder's fold, 1.5e-3 samples later than the band fold
    over the whole row, and the turns at each sample's place, read to a hair, spent 45 s refusing it. Timed with the
    bands near the worst held, it comes on time over the whole row, and the steps after the timing search bring it to
    0.0014 samples there with 0.92 of the band fold's energy above the Nyquist; from 39.1 kHz at 192 kHz, where that
    timed fold put 5.2e-3 of the band fold's share more there than the band fold, to under four-fifths of it. Timed with
    every band held, from 39.244 kHz, those steps came to a fold on time whose phase in a bin came 2.4e-6 samples
    further off than the band fold's: this one is tried only after it. From 39.144 kHz the first came on time with its
    shape to 8 kHz on the finer bins 1.1e-5 dB worse than the band fold's. Where neither fold they come to is taken,
    each that comes on time is tried a few shares of the way back toward `kept` (onTheWayBackToTheReplaced()), and the
    steps' memories are set back where none is taken (setBackWhereRefused()). */
std::optional<Judged> RowFold::timedEarlierOverTheWholeRow (const Judged& ladder, const Judged& kept)
{
    if (!finerHoldsTheWholeRow())
        return std::nullopt;

    auto& on = finerTransform();
    const auto storedOf = [&] (const std::vector<double>& y)
    { return storedDelay (on.judge, on.fft, y, storedRatio()); };
    const auto ofKept = fineOnFiner (kept.y), ofTheBand = fineOnFiner (band);
    const auto earlier = [&] (const Judged& timed)
    {
        return timed.delay <= byBand.delay + keptTolerance && storedOf (timed.y) < storedOf (kept.y)
               && heardOverTheWholeRow (timed, ladder);
    };
    const auto holds = [&] (const Judged& found)
    {
        const auto fine = fineOnFiner (found.y);
        return !laterAsStored (found.y) && fine.delay <= std::max (ofKept.delay, ofTheBand.delay)
               && keepsTheFineStructure (fine, ofKept)
               && (keepsAsWellAs (found, kept) || keepsAsWellAsEither (found, byBand, kept, heardMarginDb))
               && found.above <= std::max (kept.above, byBand.above) && heardOverTheWholeRow (found, kept)
               && keptAsStored (found.y, kept.y, storedScatter, keptTolerance);
    };

    return setBackWhereRefused (
        [&]() -> std::optional<Judged>
        {
            std::vector<Judged> onTime;

            for (const double slack : { delayTolerance, std::numeric_limits<double>::infinity() })
            {
                auto timed = ladderFold (&ladder, slack);

                if (!earlier (timed))
                    continue;

                auto found = afterTheWholeRowTiming (turnedBackWhereStillLate (std::move (timed)));

                if (holds (found))
                    return found;

                if (!laterAsStored (found.y))
                    onTime.push_back (std::move (found));
            }

            for (const auto& found : onTime)
                if (auto back = onTheWayBackToTheReplaced (found, kept, holds))
                    return back;

            return std::nullopt;
        });
}

/** The fold that the steps after the timing search come to from `timed`. The pressed passes hold the figures of the
    fold they replace on these bins alone, to what a figure counts as kept to, where its stored samples may read worse
    on finer bands, and no step after them may mend that: a few taps cut to 1,000 samples from 32.45 and 33.1 kHz at
    176.4 kHz kept the wide shape 1.8e-5 and 2.6e-5 dB worse than the fold before them and the band fold, stored on
    bands that count their edges' bins whole and by share, a long tilted cabinet cut so from 38.15 kHz the shape to
    8 kHz 6.3e-6 dB worse and the delay 4.8e-6 samples later, by share 1.0e-5 dB worse to 16 kHz. Where the passes take
    a fold and the steps end on one that keeps a figure so worse than both by what it counts as kept to or more
    (keptAsStored()), they run again with the passes holding the stored samples too, to within the rounding, and that
    fold is taken where it keeps them; a fold the passes take that the steps after them bring back within both, or
    nearer than that, stays. */
Judged RowFold::afterTheTiming (const Judged& timed)
{
    // The searches read the fold they are handed and, of the row, only what is fixed once they first ask for it (the
    // band fold and its figures, the weights, the finer transform); never which run of the steps this is or what a
    // step before them took. So where they are handed one they have searched from, in either run of the steps, they
    // come to what they came to then.
    auto pressed = pressedPasses (timed);
    const bool pressedTook = pressed.y != timed.y;
    auto found = afterThePressedPasses (std::move (pressed));

    if (pressedTook && !keptAsStored (found.y, timed.y, keptTolerance, keptTolerance))
        if (auto again = afterThePressedPasses (pressedPasses (timed, true));
            keptAsStored (again.y, timed.y, keptTolerance, keptTolerance))
            return again;

    return found;
}

/** The fold the steps after the pressed passes come to from `pressed`: the pass near the line, the steps against the
    energy above the Nyquist, the search with every figure held and the steps after it. */
Judged RowFold::afterThePressedPasses (Judged pressed)
{
    auto nearer = nearTheLine (std::move (pressed));
    auto handed = lighterAboveNyquist (Judged (nearer));

    // Where the held run refused a pressed fold before these steps (the ladder's, the timing search's or the
    // pressed passes'), it hands on a fold that does not keep the figures they ask: a bare impulse from 27.25 kHz
    // at 88.2 kHz and from 30.6 kHz at 96 kHz spent ten seconds there for a fold taken() refused. The searches
    // after these steps spent 8-28 s a row on it (a very dark cabinet from 38.9 kHz at 48 kHz, a few taps from 31
    // kHz at 48 kHz, a steep one from 38.8 kHz at 48 kHz) for a fold that taken() then refused, each on another
    // figure of the first run's a hair past. So that run ends here, and taken() blends its fold towards the first
    // run's and searches inside that one's figures, as for any held fold. What that gives up: a dark cabinet
    // from 38.5 kHz at 48 kHz, which those searches brought from 7.05 to 0.17 dB in a twenty-fourth of an octave at
    // twenty times the time, keeps the first run's fold.
    if (refusedInTheHeldRun())
        return handed;

    auto found = searchedAfterTheLighterAbove (handed);

    // Where the steps against the energy above the Nyquist found nothing, the same steps brought back onto the held
    // figures may, judged where the searches after them end (lighterAfterTheSearches()).
    if (handed.y == nearer.y)
        return lighterAfterTheSearches (nearer, std::move (found));

    return found;
}

/** The fold that the search with every figure held and the steps after it come to from `handed`. */
Judged RowFold::searchedAfterTheLighterAbove (const Judged& handed)
{
    const auto rest = [this] (Judged fold) { return searchedOnWholeEdgesThenAtTheHead (std::move (fold)); };
    auto held = everyFigureHeldFolds (Judged (handed),
                                      [this] (Judged fold) { return searchedWithEveryFigureHeld (std::move (fold)); });
    const auto onItsSide = held.y;
    auto found = searchedPastTheFine (rest (std::move (held)), handed, rest);
    found = heldOnItsSideOrTurnedOver (onItsSide, std::move (found), handed, rest);

    if (onItsSide == handed.y)
        return searchedWhereNoHeadCame (std::move (found));

    return searchedWhereNoHeadCame (lighterFromTheFoldHanded (std::move (found), handed, rest));
}

/** The fold that the steps after the search with every figure held come to from `fold`: the search on whole edges as
    stored, then the head search. */
Judged RowFold::searchedOnWholeEdgesThenAtTheHead (Judged fold)
{
    const auto head = [this] (Judged f) { return headSearched (std::move (f)); };
    auto searched =
        wholeEdgesFolds (Judged (fold), [this] (Judged f) { return searchedWithWholeEdgesAsStored (std::move (f)); });

    if (judged == whole.length || searched.y == fold.y)
        return headFolds (std::move (searched), head);

    // Of a row longer than these bins the search's fold keeps the fine structure of the fold it starts from, but
    // the head search after it may leave it further off than it leaves that fold: a whole long tilted cabinet
    // from 34.3 kHz at 48 kHz came 0.25 dB further off in a twenty-fourth of an octave at 13.3 kHz, on the finer
    // transform, which holds the whole row. The fold the head search comes to without it is taken there, unless
    // the search's keeps its fine structure or stays within what no one hears (keepsTheFineStructure()), or
    // within a hair of it (movedByAHair()), as a fold a little of the way to the search's may.
    auto found = headFolds (std::move (searched), head);
    auto without = headFolds (std::move (fold), head);
    const auto ofFound = fineOnFiner (found.y), ofWithout = fineOnFiner (without.y);

    if (!keepsTheFineStructure (ofFound, ofWithout) && !movedByAHair (ofFound, ofWithout))
        return without;

    if (!holdingTheFitted)
        storedSearchReplaced.push_back ({ found.y, std::move (without) });

    return found;
}

/** The bands the search with every figure held holds on their side of their time are taken for the timing, and the
    steps after it hold the fine structure only against the fold they start from: a very dark cabinet that starts with
    a zero sample, from 24.3 kHz at 48 kHz, came out of them with the phase of the bins with content turned 0.0595
    samples, where the fold turned over came out with 0.0454. So where that search handed on a fold `held` it took so,
    the steps after it (`rest`, then searchedPastTheFine()) run from the fold turned over it replaced too, and theirs
    is taken unless `found`, what they came to from `held`, comes out with that phase no further turned on these bins
    and the finer ones; else `found`. */
Judged RowFold::heldOnItsSideOrTurnedOver (const std::vector<double>& held, Judged found, const Judged& handed,
                                           const std::function<Judged (Judged)>& rest)
{
    const auto replaced = std::ranges::find (turnedOverReplaced, held, &HeldOnItsSide::found);

    if (replaced == turnedOverReplaced.end())
        return found;

    auto turned = searchedPastTheFine (rest (Judged (replaced->turnedOver)), handed, rest);

    if (fineStructureOf (found.y).delay <= fineStructureOf (turned.y).delay
        && fineOnFiner (found.y).delay <= fineOnFiner (turned.y).delay)
        return found;

    return turned;
}

/** The search with every figure held may take a fold that keeps the fine structure only as loosely as its other
    figures leave room for, where with it held it finds none: a steep cabinet from 38.6-38.8 kHz at 44.1 and 48 kHz, a
    smooth one from 39 kHz at 44.1 kHz and very dark ones from 38.8 kHz at 44.1 kHz came with the phase of the bins
    with content turned by 1.3-1.9 samples and twenty-fourth-octave bands moved by 1.3-4.1 dB, where the fold handed
    to it kept 0.01-0.12 samples and 0.4 dB; the steps after it, holding the fine structure, then bring the fold
    handed to it under the band fold's energy above the Nyquist on most of them. So where the fold `found` the steps
    come to through that search moves the fine structure past what no one hears from the fold `handed` to it and the
    band fold, the steps after it (`rest`) run from `handed` as well, and their fold is taken where it keeps the fine
    structure better than `found`, every heard band within the margin, the level, the shapes, the delay, the peak and
    the first sample no worse than `found` or the band fold, on these bins, on the finer ones and as stored, and puts
    no more above the Nyquist on either than `found` or, to within a millionth, the band fold. */
Judged RowFold::searchedPastTheFine (Judged found, const Judged& handed, const std::function<Judged (Judged)>& rest)
{
    const auto ofBand = fineStructureOf (band), ofHanded = fineStructureOf (handed.y),
               ofFound = fineStructureOf (found.y);
    const auto bound = withinWhatNoOneHears (
        FineStructure { std::max (ofBand.magnitudeDb, ofHanded.magnitudeDb), std::max (ofBand.delay, ofHanded.delay) });

    // A fold the search leaves more than a hundredth over the band fold's energy above the Nyquist is kept: from the
    // fold handed to it the steps after it came heavier there still (a steep cabinet from 38.7 kHz and a very dark one
    // from 38.8 kHz at 44.1 kHz, 1.08-1.09 times the band fold's), at twice the time.
    if (found.y == handed.y || keepsTheFineStructure (ofFound, bound) || found.above > byBand.above * nearLineShare)
        return found;

    auto other = rest (Judged (handed));
    const auto ofOther = fineStructureOf (other.y);

    if (!(ofOther.magnitudeDb <= ofFound.magnitudeDb && ofOther.delay <= ofFound.delay)
        || !(ofOther.magnitudeDb < ofFound.magnitudeDb || ofOther.delay < ofFound.delay))
        return found;

    const auto finerOther = onFiner (other.y), finerFound = onFiner (found.y);
    const auto noHeavier = [] (const Judged& candidate, const Judged& than, const Judged& ofBandFold)
    { return candidate.above <= std::max (than.above, ofBandFold.above * (1 + heldToleranceShare)); };

    if (noHeavier (other, found, byBand) && noHeavier (finerOther, finerFound, bandOnFiner())
        && keepsAsWellAsTheFoldFound (other, found, finerOther, finerFound))
        return other;

    return found;
}

/** Whether `other` (read on the finer bins as `finerOther`) keeps every heard band within the margin (the line on the
    finer bins), the level, the shapes, the delay, the peak and the first sample no worse than `found` or the band fold,
    on these bins, on the finer ones and as stored, and puts no more above the highest heard band than `found` or
    twice the band fold: what a fold searched from the one handed to the search with every figure held must keep to
    replace the one that search came to. */
bool RowFold::keepsAsWellAsTheFoldFound (const Judged& other, const Judged& found, const Judged& finerOther,
                                         const Judged& finerFound) const
{
    const auto beyondKept = [] (const Judged& candidate, const Judged& than, const Judged& ofBandFold)
    { return candidate.beyond <= std::max (than.beyond, heavierBeyondShare * ofBandFold.beyond); };

    return keepsAsWellAsEither (other, found, byBand, heardMarginDb, 0) && beyondKept (other, found, byBand)
           && keepsAsWellAsEither (finerOther, finerFound, bandOnFiner(), finerLineDb, 0)
           && beyondKept (finerOther, finerFound, bandOnFiner())
           && std::abs (other.y.front()) <= std::max (std::abs (found.y.front()), std::abs (band.front()))
           && keptAsStored (other.y, found.y, 0, 0);
}

/** The search with every figure held takes its fold where it puts less above the Nyquist than the fold handed to it,
    and the steps after it search from that fold alone, where the search over the head may find nothing to take off: a
    very dark cabinet cut to 300 samples from 38.7 kHz at 44.1 kHz came out of that search at 1.118 times the band
    fold's energy there and stayed there, where the search over the head brings the fold handed to it, at 1.262 times,
    to 0.969, every figure kept. So where the steps after that search leave its fold `found` over the band fold's
    energy above the Nyquist, the steps after it (`rest`) run from `handed` as well, and their fold is taken where it
    puts less there than `found` on these bins and on the finer ones, keeps every heard band within the margin (the
    line on the finer ones), the level, the shapes, the delay, the peak and the first sample no worse than `found` or
    the band fold, on these bins, on the finer ones and as stored, no more above the highest heard band than `found` or
    twice the band fold, and the fine structure no further off than `found` or the band fold on either, or its phase
    nearer than `found`'s by more than what no one hears with its bands no further off than that; else `found`. */
Judged RowFold::lighterFromTheFoldHanded (Judged found, const Judged& handed,
                                          const std::function<Judged (Judged)>& rest)
{
    if (!(found.above > byBand.above * (1 + heldToleranceShare)))
        return found;

    auto other = rest (Judged (handed));

    if (!(other.above < found.above))
        return found;

    const auto finerOther = onFiner (other.y), finerFound = onFiner (found.y);

    if (!(finerOther.above < finerFound.above) || !keepsAsWellAsTheFoldFound (other, found, finerOther, finerFound))
        return found;

    // The phase may come nearer by more than what no one hears for bands moved by less than that: a long very dark
    // cabinet cut to 1,000 samples from 38.45 kHz at 44.1 kHz turns the bins with content by 0.035 samples in place of
    // 1.45, its twenty-fourth-octave bands 0.009 dB further off (0.049 on the finer bins).
    const auto noFurther = [] (const FineStructure& of, const FineStructure& ofFound, const FineStructure& ofBand)
    {
        const FineStructure most { std::max (ofFound.magnitudeDb, ofBand.magnitudeDb),
                                   std::max (ofFound.delay, ofBand.delay) };
        const auto noOneHears = withinWhatNoOneHears ({});
        return keepsTheFineStructure (of, most)
               || (of.delay + noOneHears.delay < ofFound.delay
                   && keepsTheFineStructure (of,
                                             FineStructure { most.magnitudeDb + noOneHears.magnitudeDb, most.delay }));
    };

    if (!noFurther (fineStructureOf (other.y), fineStructureOf (found.y), fineStructureOf (band))
        || !noFurther (fineOnFiner (other.y), fineOnFiner (found.y), fineOnFiner (band)))
        return headHeldToTheFoldFound (std::move (found), handed, noFurther);

    return other;
}

/** The steps from the fold handed on hold the twenty-fourth-octave bands only to their own start's, and that start
    may lie further off there than the fold `found`: a long very dark cabinet cut to 300 samples from 38.505 kHz at
    44.1 kHz came from the ladder's fold, 2.00 dB off, to 0.963 of the band fold's energy above the Nyquist with its
    bands 1.85 dB off, where `found`, at 1.017, kept 1.62 dB with the phase of the bins with content turned 1.31
    samples. So where lighterFromTheFoldHanded() refuses their fold on its fine structure, the head with the first
    sample is searched from `handed` held on either side to `found`, and its fold taken on the same terms, `noFurther`
    unchanged: that cabinet comes to 0.890 with its bands 1.28 dB off and its phase 0.038 samples; else `found`. */
template <typename NoFurther>
Judged RowFold::headHeldToTheFoldFound (Judged found, const Judged& handed, const NoFurther& noFurther)
{
    auto head = headSearched (Judged (handed), Head::withTheFirstEitherSide, &found);

    if (head.y == handed.y || !(head.above < found.above))
        return found;

    const auto finerHead = onFiner (head.y), finerFound = onFiner (found.y);

    if (finerHead.above < finerFound.above && keepsAsWellAsTheFoldFound (head, found, finerHead, finerFound)
        && noFurther (fineStructureOf (head.y), fineStructureOf (found.y), fineStructureOf (band))
        && noFurther (fineOnFiner (head.y), fineOnFiner (found.y), fineOnFiner (band)))
        return head;

    return found;
}

/** Where the band cut at the top of what is heard of a long row is measured over the whole row and the fold taken still
    misses the margin, as from a long cabinet cut at 65,536 samples of 96 kHz at 44.1 kHz, every correction is aimed on
    the start's bins, and the ladder may find no step within it and keep the band fold, 14.6 dB off, where the fold
    that the start's measure takes misses the whole row's band by 1.5 dB: that fold, where the whole row's measure
    finds it nearer. The start cut short where the judge's transform ends steps there, and of a dark cabinet that step
    (falling 6 dB an octave, where the cabinet falls 36) is most of what the bins hold at 18-20 kHz: it dilutes the
    fold's error in those bands and aims every correction at the cut's spectrum. The fold of the start brought down
    smoothly to its end (taperedStartsFold()) sees those bands as the whole row has them, and brings that cabinet to
    0.79 dB at 18 kHz and 0.38 dB at 20 kHz: that fold, where the whole row's measure finds it nearer still. */
std::vector<double> RowFold::nearerThanTheStartsFold (Judged taken) const
{
    if (!judge.cut || taken.miss.heardDb <= heardMarginDb)
        return std::move (taken.y);

    const auto nearer = [&] (std::vector<double> y)
    {
        const Bins ofFold (fft, y.data(), judged);
        auto found = judge (std::move (y), ofFold);

        if (found.miss.heardDb < taken.miss.heardDb)
            taken = std::move (found);
    };

    RowFold onTheStart (row, whole, bands, bandEdge, fft, heardMarginDb, CutMeasure::onTheStart);

    if (onTheStart.bandFoldWillDo())
        return std::move (taken.y);

    nearer (onTheStart.taken().y);
    nearer (taperedStartsFold());
    return std::move (taken.y);
}

/** The fold of the judged start of a long row with its last eighth brought down to nothing along a raised cosine, its
    band cut at the top of what is heard measured over the whole row, put on the whole row: it changes only the first
    samples, as every fold does, and the rest is the row's own. */
std::vector<double> RowFold::taperedStartsFold() const
{
    constexpr int taperShare = 8; // the taper spans this share of the judged samples
    const int taper = judged / taperShare;
    std::vector<float> start (row.samples, row.samples + row.numAhead + judged);

    for (int i = 0; i < taper; ++i)
        start[static_cast<std::size_t> (row.numAhead + judged - 1 - i)] *=
            static_cast<float> (0.5 - 0.5 * std::cos (std::numbers::pi * (i + 0.5) / taper));

    const Row tapered { start.data(), row.numAhead, judged };
    RowFold fold (tapered, row, bands, bandEdge, fft, heardMarginDb);
    auto y = fold.bandFoldWillDo() ? fold.bandFold() : fold.taken().y;
    std::vector<double> out (row.kept(), row.kept() + row.length);

    for (int n = 0; n < judged; ++n)
        out[static_cast<std::size_t> (n)] += y[static_cast<std::size_t> (n)] - tapered.kept()[n];

    return out;
}

std::vector<double> foldRow (const Row& row, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft,
                             const float* atTheirPlaces)
{
    // Where nothing rings ahead of time zero, as in a silent channel, there is nothing to fold.
    if (std::all_of (row.samples, row.kept(), [] (float sample) { return sample == 0; }))
        return { row.kept(), row.kept() + row.length };

    const Row placed { atTheirPlaces, row.numAhead, row.length };
    const auto stepsOf = [&placed] (RowFold& fold)
    {
        fold.readTheFineAgainst (placed);
        return fold.lighterAboveOverTheWholeRow (
            fold.timedAtTheirPlaces (fold.mendedInItsFineStructure (fold.stepsAfterTaken (fold.taken())), placed));
    };

    RowFold fold (row, row, bands, bandEdge, fft, heardBoundDb);

    if (fold.bandFoldWillDo())
        return fold.bandFold();

    return fold.lighterWithinTheLine (stepsOf (fold),
                                      [&]
                                      {
                                          RowFold wider (row, row, bands, bandEdge, fft, widenedHeardDb);
                                          return wider.bandFoldWillDo() ? wider.bandFold() : stepsOf (wider);
                                      });
}

/** Where the fold the steps come to, `y`, still puts more above the file's Nyquist than the band fold, by more than the
    millionth a step held to the band fold's energy there comes back within, the margin they hold every heard band to
    can be what keeps it there: the steps may find a lighter head only past it. A cabinet of few taps from 27.5 kHz at
    48 kHz came to 1.027 of an earlier design's energy there with its 12.9 kHz band at the margin, 0.9499 dB, and folded
    again with the margin at widenedHeardDb comes to 0.9985 of it, its bands 0.9968 dB off and 0.9977 on the finer
    transform, every other figure under that design's. Widening the margin for every row instead moves rows that are
    lighter than the band fold already, a lead of few taps there to 1.28 dB in a twenty-fourth of an octave. So the row
    is folded again with that margin (`refolded`), and that fold taken where every heard band of it lies under the line,
    heardLineDb, on these bins and on the finer ones, it keeps the level, the shapes, the timing and the peak as well as
    `y` or the band fold on both, its fine structure within what no one hears of `y`'s on both and at each sample's
    place, puts no more above the highest heard band than `y` or the band fold, and puts less above the Nyquist than `y`
    on both; else `y`.

    The wider margin takes at most 4.4 % off the energy there (0.956-0.996 of `y`'s on the rows folded again), and an
    impulse from 38.69-38.8 kHz at 44.1 and 48 kHz, 1.06-1.11 times the band fold's there, is each time taken by it to
    the wider margin itself, 1.299 dB, past the line, and refused, where the few taps stop at 0.9977 dB, under it. A
    fold further over the band fold than widenedReachShare, which a cut that deep leaves over it, is not folded again:
    each of those impulses was folded twice for nothing. Nearer the band fold that share does not tell them apart: an
    impulse from 38.85-38.9 kHz at 48 kHz, 1.02-1.05 times the band fold's there, is folded again at three and a half
    times the cost and refused, its heard bands taken to 1.003 dB from 38.88 kHz up and to the wider margin at 38.85. */
std::vector<double> RowFold::lighterWithinTheLine (std::vector<double> y,
                                                   const std::function<std::vector<double>()>& refolded) const
{
    const auto judgedHere = [this] (std::vector<double> of)
    {
        const Bins ofFold (fft, of.data(), judged);
        return judge (std::move (of), ofFold);
    };

    auto replaced = judgedHere (std::move (y));

    if (!(replaced.above > byBand.above * (1 + heldToleranceShare))
        || replaced.above > byBand.above * widenedReachShare)
        return std::move (replaced.y);

    const auto found = judgedHere (refolded());
    const auto finerFound = onFiner (found.y), finerReplaced = onFiner (replaced.y);
    const auto keptFine = [] (const std::optional<FineStructure>& of, const std::optional<FineStructure>& from)
    { return !of || !from || keepsTheFineStructure (*of, withinWhatNoOneHears (*from)); };

    if (found.above < replaced.above && finerFound.above < finerReplaced.above && found.miss.heardDb < heardLineDb
        && finerFound.miss.heardDb < heardLineDb && keepsAsWellAsEither (found, replaced, byBand, heardLineDb)
        && keepsAsWellAsEither (finerFound, finerReplaced, bandOnFiner(), heardLineDb)
        && found.beyond <= std::max (replaced.beyond, byBand.beyond)
        && keptFine (fineStructureOf (found.y), fineStructureOf (replaced.y))
        && keptFine (fineOnFiner (found.y), fineOnFiner (replaced.y))
        && keptFine (fineAtTheirPlaces (found.y), fineAtTheirPlaces (replaced.y)))
        return found.y;

    return std::move (replaced.y);
}

/** The fold that the short-response searches and the fold of a long row's start come to from the fold `taken`. */
std::vector<double> RowFold::stepsAfterTaken (Judged taken)
{
    if (auto y = shortSearch (taken))
        return std::move (*y);

    if (auto y = shortTimed (taken))
        return std::move (*y);

    return nearerThanTheStartsFold (std::move (taken));
}

/** Where taken() kept the first run's fold and the steps after it leave its fine structure far past the band fold's
    (farPast()): what the same steps come to from the held fold that mends it (heldMendingTheFine), where that comes
    nearer the response than `y` by more than what no one hears and within what no one hears of the band fold's, its
    phase no later than `y`'s or the band fold's, on these bins and on the finer ones, and puts no more above the
    Nyquist than `y` or, to within a millionth, the band fold, on either; else `y`. Where the steps after it mend the
    first run's fold themselves, as the short-response search does on a short row, `y` is their fold. A fold that
    mends only part of it is not taken: an impulse that starts with a zero sample, from 30.6 kHz at 44.1 kHz, came
    from 1.46 dB off in a twenty-fourth of an octave to 0.94, for three times the first run's energy above the
    Nyquist, and at 30.575 kHz to as much there as the band fold, which a transform eight times finer reads 1e-5 of
    it past the fold of an earlier design. */
std::vector<double> RowFold::mendedInItsFineStructure (std::vector<double> y)
{
    if (!heldMendingTheFine || !farPast (fineStructureOf (y), fineStructureOf (band)))
        return y;

    auto mended = stepsAfterTaken (std::move (*heldMendingTheFine));
    heldMendingTheFine.reset();

    const auto nearer = [&] (const FineStructure& of, const FineStructure& ofY, const FineStructure& ofBand)
    {
        return nearerByWhatOneHears (of, ofY) && keepsTheFineStructure (of, withinWhatNoOneHears (ofBand))
               && of.delay <= std::max (ofY.delay, ofBand.delay);
    };

    if (!(nearer (fineStructureOf (mended), fineStructureOf (y), fineStructureOf (band))
          && nearer (fineOnFiner (mended), fineOnFiner (y), fineOnFiner (band))))
        return y;

    const auto aboveHere = [this] (const std::vector<double>& of)
    {
        const Bins ofFold (fft, of.data(), judged);
        return judge (std::vector<double> (of), ofFold).above;
    };

    if (aboveHere (mended) <= std::max (aboveHere (y), byBand.above * (1 + heldToleranceShare))
        && onFiner (mended).above <= std::max (onFiner (y).above, bandOnFiner().above * (1 + heldToleranceShare)))
        return mended;

    return y;
}
} // namespace dsp1d::ResponseFold
