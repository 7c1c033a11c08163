#include "dsp/resampling/RowFold.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/FoldJudge.h"
#include "dsp/resampling/HeldCorrection.h"
#include "dsp/resampling/LighterAbove.h"
#include "dsp/resampling/LightestStep.h"
#include "dsp/resampling/PenaltySearch.h"
#include "dsp/resampling/PressedFold.h"
#include "dsp/resampling/ShortFold.h"
#include "dsp/resampling/StoredTiming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

// A row's fold runs in these steps, in this order; each comes out as the fold where it does, else hands its fold on.
//
// 1. The band fold holds the response over the lower 80 % of the band. It is the fold where every heard band keeps
//    its level within the margin, as it does for all but the brightest responses.
// 2. The ladder (ladderFold()) corrects the band fold's first samples to bring the top bands to the response's
//    magnitude, by least squares weighed against the energy in each bin, held to keep the energy of the bands below
//    them; it takes the lightest weight of the top bands that keeps every figure, set of constraints by set. Where
//    that fold does not keep every figure, a correction that presses each top band down on its own weight
//    (pressedDown()) may.
// 3. The timing search (timingSearch()): the held bands keep their energy and not their phase, so where the fold taken
//    comes later than the band fold, the ladder runs again with the delay of the latest bands held too; where holding
//    it so costs energy above the Nyquist, a pressed fold that holds it over twice the correction's span may cost none
//    (timedOverTwiceTheSpan()).
// 4. The pressed passes (pressedPasses()): where the fold taken puts as much above the file's Nyquist as the band
//    fold, pressing each top band a little inside the margin may put well under it; and where it still puts more
//    there than the band fold, pressing them nearer the line may bring it down to the band fold's (nearTheLine()),
//    where a finer transform finds them within the line too; where it still puts more there, a few constrained steps
//    on the corrected samples that hold every other figure may take some of that off, and then more with the first
//    sample brought down too (lighterAboveNyquist()). A fold these passes or steps take that its stored samples would
//    time later than the fold it replaces or the band fold has its late bands turned back (noLaterWhenStored()).
//    Where the fold taken still misses a heard band, or keeps the level, a shape or the timing worse than the band
//    fold, on these bins or, as stored, on finer ones, or puts more above the Nyquist than it where the band fold's
//    first sample puts little there, a search over the corrected samples with every figure held as a penalty may find
//    one that keeps them all (searchedWithEveryFigureHeld()); and where it keeps the level or a shape worse than the
//    band fold only by about as much as a figure counts as kept to, a search from the fold taken itself may find one
//    that keeps them no worse than either, with no more above the Nyquist than the fold taken.
// 5. The short-response search (shortFold()): a response no longer than its correction whose every fold still misses,
//    or comes later than the band fold, is searched over all its samples, every sample within the band fold's peak;
//    where that finds no fold that keeps every figure and the fold taken peaks lower, again within the fold taken's;
//    and where the fold taken still misses a heard band by more than a decibel, once more with the energy above the
//    highest heard band free, its fold taken where it puts no more there than the response itself has; where that
//    finds none either, aimed nearer the line with that energy bounded again, its fold taken where a finer transform
//    finds every heard band within the line and every other figure kept, as it comes out and as it is stored.
// 6. Where the fold of such a response still comes later than the band fold, a fold with the band fold's timing may
//    yet keep every other figure of it (shortTimed()).
// 7. Where a response longer than the judge's transform, whose band cut at the top of what is heard is measured over
//    all of it, still misses the margin, the fold that steps 2-4 take with that band measured on the start is taken
//    instead where it misses by less, and then the fold of the start brought down smoothly to its end, which the cut at
//    the end of the judge's transform does not dilute (nearerThanTheStartsFold()).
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
// PenaltySearch.cpp and the short-response search in ShortFold.cpp; the ladder, the timing search and the pressed
// passes are here.

namespace dsp1d::ResponseFold
{
namespace
{
constexpr int bandFoldSamples = 32; // the samples the band fold spans

// The weights of the bins against the energy there: far more below the top bands than in them, and above the file's
// Nyquist (of the band fold's energy there); no weight is taken against less than a share of the level.
constexpr double lowWeight = 1.0e8, aboveWeight = 1000, faintestShare = 1.0e-6;

// The correction spans 5.8 ms, and at rates above 48 kHz as many samples as that is at 48 kHz: it stays where the
// fold's error is, near time zero, and the wider top bands of higher rates need no more samples to move. One that
// holds all above the file's Nyquist too may span twice as many, where fewer cannot move the top bands so far.
constexpr double correctionSeconds = 256 / 44100.0, longestCorrectionRate = 48000;

// The ladder's weights of the top bands, powers of two from the first: the usual steps, then the heavier ones. Each
// correction aims again at the phase the last one leaves, this many times.
constexpr int usualSteps = 30, topSteps = 40, retargets = 3;
constexpr double firstTopWeight = 1.0e-5;

// A held figure comes back to within the rounding of the solve; a fold may come this much later than the band fold
// where its timing is not held, in samples; and one of the heavier weights may put this many times the band fold's
// energy above the highest heard band.
constexpr double heldToleranceDb = 1.0e-6, heldToleranceShare = 1.0e-6, delayTolerance = 1.0e-3;
constexpr double heavierBeyondShare = 2;

// The pressed passes press the top bands to this margin, hold the delay of every band within this many samples of
// the latest, and must put this share less above the Nyquist than the fold they replace.
constexpr double pressedBoundDb = 0.9, everyDelay = 1, evenShare = 1.0e-3;

// Where the fold taken still puts more above the Nyquist than the band fold, but no more than this share of it, the
// last pass may press the top bands to this margin instead, nearer the line than the usual one, but only where that
// brings the energy there down to the band fold's. Pressing to it takes off less than a percent of that energy, so
// a fold that puts more than a percent over the band fold's is not pressed again.
constexpr double nearLineDb = 0.99, nearLineShare = 1.01;

// So near the line, these bins may find a heard band a hundredth of a dB or more under what finer ones do: a fold
// pressed to it is taken only where a transform this many times finer finds every heard band within this margin, which
// still finer ones move by a few ten-thousandths of a dB at most.
constexpr int finerTimes = 8;

// Storing a fold's samples in single precision alone moves its delay by up to a few millionths of a sample (1.8e-6
// to 2.7e-6 for the band folds of tilted and smooth cabinets from 26-38 kHz): a fold stored no later than this past
// another is as timely as its samples can tell.
constexpr double roundedDelay = 3.0e-6;
constexpr double finerLineDb = 0.997;

// Where the short-response search finds no fold within the margin of a response whose fold taken misses a heard band
// by more than a decibel, it searches again aimed at these, in turn, nearer the line.
constexpr double nearerTheLineDb[] { 0.99, finerLineDb };

// The weights of the change below the highest heard band, against the usual one, that the steps bringing the first
// sample down take again, in turn.
constexpr double shorterStepTrusts[] { 10, 100 };

// The search with every figure held aims the heard bands this far inside the margin, and is run only for a fold that
// misses one by more than the line, or keeps the level, a shape or the timing worse than the band fold as reported:
// one that the pass near the line has pressed to it, or that comes as near, and keeps those, is heard within the line
// already, and keeps every other figure too tightly for the search to find one that keeps them all.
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

/** The fold of one row, step by step: what every step shares, the band fold and its figures and the weights of the
    bins, is worked out once. */
class RowFold
{
public:
    RowFold (const Row& row, const Row& whole, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft,
             CutMeasure measure = CutMeasure::overTheWholeRow);

    const std::vector<double>& bandFold() const noexcept { return band; }

    /** Whether the band fold is the fold: where every heard band is within the margin, or where no correction can
        move it. */
    bool bandFoldWillDo() const noexcept
    {
        return byBand.miss.heardDb <= heardBoundDb || numCorrected < 1 || !(level > 0);
    }

    Judged ladderFold (const Judged* untimed, double timingSlack);
    Judged timingSearch (Judged taken);
    std::optional<Judged> timedOverTwiceTheSpan (const Judged& taken);
    std::optional<std::vector<double>> shortTimed (const Judged& taken);
    std::optional<std::vector<double>> shortSearch (const Judged& taken);
    Judged pressedPasses (Judged taken);
    Judged noLaterWhenStored (Judged found, const Judged& taken,
                              const std::function<bool (const Judged&)>& keeps) const;
    Judged nearTheLine (Judged taken);
    Judged lighterAboveNyquist (Judged taken);
    Judged shorterStepsFromTheFirst (Judged taken, const FoldJudge& finerJudge, FFTKernel<double>& finer);
    Judged searchedWithEveryFigureHeld (Judged taken);
    Judged taken();
    std::vector<double> nearerThanTheStartsFold (Judged taken) const;
    std::vector<double> taperedStartsFold() const;

private:
    class Ladder;

    /** The constraints of each search of the ladder, and which set holds the bands below alone. */
    struct HeldSets
    {
        std::vector<Held> sets;
        std::size_t bandsHeld;
    };

    HeldSets heldSetsFor (bool timed, double timingSlack) const;

    /** What the pressed passes hold: the energy of the bands below, with the delay of every timed band within
        everyDelay of the latest too, and alone. */
    struct PressedHeld
    {
        Held timedToo, energiesOnly;
    };

    PressedHeld pressedHeld() const;
    bool heardFinerWithinTheLine (const std::vector<double>& y) const;
    bool keptFinerAndStored (const std::vector<double>& y, const Judged& taken, double beyondShare) const;
    bool aboveFinerNoHigher (const std::vector<double>& y, const Judged& taken) const;
    Judged correctedAt (double topWeight, const Held& held);
    bool keepsFigures (const Judged& fold, bool timed) const;
    bool pastTheBandFold (const Judged& taken) const;
    bool storedLaterThanTheBandFold (const Judged& taken, const FoldJudge& finerJudge, FFTKernel<double>& finer) const;
    static std::array<double, 3> pastTheBandFoldBy (const BandMiss& taken, const BandMiss& ofBand);
    static bool keptPastTheBandFold (const std::array<double, 3>& by, const std::array<double, 3>& finerBy);
    bool heavierAboveOnTheSearchedSamples (const Judged& taken) const;
    bool timedAsWellAs (const Judged& candidate, const Judged& taken, double marginDb, double beyondBound) const;

    bool keepsAsWellAs (const Judged& candidate, const Judged& taken) const
    {
        return keepsAsWellAsEither (candidate, taken, byBand);
    }

    /** A pressed fold of `held` (pressedDown()) with this row's band fold, weights and judge. */
    std::optional<PressedFound> pressed (const Held& held, double marginDb, bool throughout,
                                         const std::function<bool (const Judged&, bool)>& keeps, double beyondBound);

    const Row& row;
    const Row& whole;
    const FoldBands& bands;
    FFTKernel<double>& fft;
    const double bandEdge;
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
    std::vector<bool> top;               // the bins of the top bands
    std::vector<double> re, im, inverse; // scratch for the transforms of the normal equations
    PressedMemory pressedMemory;         // the folds that the pressed folds from this band fold have tried
};

/** The mean of the sixth-octave means `means` at the centres of the bands from 80 Hz to 8 kHz. */
double meanLevel (const std::vector<double>& means, double binHz)
{
    double level = 0;
    int count = 0;

    for (double hz = 80; hz < 8001; hz *= FoldBands::sixth, ++count)
        level += means[std::min (static_cast<std::size_t> (std::lround (hz / binHz)), means.size() - 1)];

    return level / count;
}

RowFold::RowFold (const Row& row, const Row& whole, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft,
                  CutMeasure measure)
    : row (row),
      whole (whole),
      bands (bands),
      fft (fft),
      bandEdge (bandEdge),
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
    // The weights against the energy: of the response up to the top of the heard band, and of the band fold above the
    // file's Nyquist.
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

/** The samples a correction spans, and the constraints it keeps. The bands below the top ones are always held at their
    energy; so, first, is all above the file's Nyquist, to second order and then to first, from a correction of the
    usual span and then of twice it. Where that keeps the top bands from their level, as for the brightest responses
    from files of the lowest rates, all above the Nyquist is left free; and where even holding the bands below keeps
    the top ones from their level, as where the highest heard band reaches past the file's Nyquist, the weights alone
    hold them, last. Where `timed`, each set but the last holds the delay of each band within `timingSlack` samples of
    the band fold's latest too. */
RowFold::HeldSets RowFold::heldSetsFor (bool timed, double timingSlack) const
{
    std::vector<Held> heldSets;
    const auto holdTiming = [&] (Held& held)
    {
        if (timed)
            for (auto& row : heldTimingRows (ofBand, reference, bands, timingSlack, held.numCorrected, fft))
                held.rows.push_back (std::move (row));
    };

    for (const int span : { numCorrected, std::min (2 * numCorrected, judged - 1) })
        if (heldSets.empty() || span > heldSets.back().numCorrected)
            if (firstAbove < static_cast<int> (bins))
                if (auto row = heldRow (ofBand, firstAbove, static_cast<int> (bins) - 1, span, fft))
                {
                    const double slope = energySlope (ofBand, *row, firstAbove, judged, fft);
                    heldSets.push_back ({ span, heldBandRows (ofBand, binHz, bands.shapedTop, span, fft), slope });
                    holdTiming (heldSets.back());
                    heldSets.back().rows.push_back (std::move (*row));
                }

    // Taking back what the correction puts above the Nyquist keeps the top bands of some short responses from their
    // level where holding it to first order lets them come within the margin, so each such set is tried so too.
    for (std::size_t set = 0, secondOrder = heldSets.size(); set < secondOrder; ++set)
    {
        auto firstOrder = heldSets[set];
        firstOrder.aboveSlope = 0;
        heldSets.push_back (std::move (firstOrder));
    }

    const auto bandsHeld = heldSets.size();
    heldSets.push_back ({ numCorrected, heldBandRows (ofBand, binHz, bands.shapedTop, numCorrected, fft) });
    holdTiming (heldSets.back());
    heldSets.push_back ({ numCorrected, {} });
    return { std::move (heldSets), bandsHeld };
}

/** The fold for the weight `topWeight` of the top bands under the constraints `held`. With T the change that each bin
    should have, the normal equations of the correction have the sums over the bins of W cos (x theta) and of
    W Re (T exp (i m theta)), the inverse transforms of W and of W T. T moves the top bands to the response's magnitude
    at the band fold's level, with the phase the fold has there, and a few times again with the phase that the
    correction leaves. */
Judged RowFold::correctedAt (double topWeight, const Held& held)
{
    const int span = held.numCorrected;

    for (std::size_t k = 0; k < bins; ++k)
    {
        re[k] = weights[k] * (top[k] ? topWeight : 1);
        im[k] = 0;
    }

    fft.inverseRawSplit (inverse.data(), re.data(), im.data());
    std::vector<double> R (inverse.begin(), inverse.begin() + span);
    R[0] *= 1 + normalRidge;
    const HeldCorrection correction (R, held.rows);
    auto y = band;
    Bins ofFold = ofBand;

    if (!correction.isSound())
        return Judged { .y = std::move (y), .miss = { .heardDb = std::numeric_limits<double>::infinity() } };

    for (int pass = 0; pass < retargets; ++pass)
    {
        for (std::size_t k = 0; k < bins; ++k)
        {
            re[k] = im[k] = 0;
            const double magnitude = std::hypot (ofFold.re[k], ofFold.im[k]);

            if (!top[k] || !(magnitude > 0))
                continue;

            const double scale = gain * std::sqrt (power[k]) / magnitude, w = weights[k] * topWeight;
            re[k] = w * (scale * ofFold.re[k] - ofBand.re[k]);
            im[k] = w * (scale * ofFold.im[k] - ofBand.im[k]);
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());

        // Held to first order, the energy above the Nyquist still gains that of the correction's own transform there,
        // so the row that holds it takes away as much as the last pass's correction put there.
        std::vector<double> targets (held.rows.size());

        if (held.aboveSlope > 0)
        {
            double added = 0;

            for (auto k = static_cast<std::size_t> (firstAbove); k < bins; ++k)
                added += std::pow (ofFold.re[k] - ofBand.re[k], 2) + std::pow (ofFold.im[k] - ofBand.im[k], 2);

            targets.back() = -added / held.aboveSlope;
        }

        y = withCorrection (
            band, correction.solve (std::vector<double> (inverse.begin() + 1, inverse.begin() + 1 + span), targets));
        ofFold = Bins (fft, y.data(), judged);
    }

    if (!allFinite (y))
        return Judged { .y = std::move (y), .miss = { .heardDb = std::numeric_limits<double>::infinity() } };

    return judge (std::move (y), ofFold);
}

/** Whether a fold keeps every heard band within the margin, and the level, the shapes, the timing and the energy above
    the Nyquist no worse than the band fold's. The held figures come back to within the rounding of the solve, a
    millionth of a dB or of the energy; the timing, where it is not held, to a thousandth of a sample. */
bool RowFold::keepsFigures (const Judged& fold, bool timed) const
{
    const auto& [y, miss, delay, above, beyond, peak] = fold;
    return miss.heardDb <= heardBoundDb && std::abs (miss.levelDb) <= std::abs (byBand.miss.levelDb) + heldToleranceDb
           && miss.shapeDb <= byBand.miss.shapeDb + heldToleranceDb
           && miss.wideShapeDb <= byBand.miss.wideShapeDb + heldToleranceDb
           && delay <= byBand.delay + (timed ? keptTolerance : delayTolerance)
           && above <= byBand.above * (1 + heldToleranceShare);
}

std::optional<PressedFound> RowFold::pressed (const Held& held, double marginDb, bool throughout,
                                              const std::function<bool (const Judged&, bool)>& keeps,
                                              double beyondBound)
{
    return pressedDown ({ judge, fft, band, ofBand, byBand.above, level, weights }, held, marginDb, throughout, keeps,
                        beyondBound, pressedMemory);
}

/** The ladder of weights of the top bands for each set of constraints of a search; each step's fold is found once, for
    every search of it. */
class RowFold::Ladder
{
public:
    Ladder (RowFold& fold, const std::vector<Held>& heldSets, bool timed)
        : fold (fold),
          heldSets (heldSets),
          timed (timed),
          tried (heldSets.size(), std::vector<std::optional<Judged>> (topSteps))
    {}

    /** The first fold that keeps every figure, of the sets in turn; else, of the lightest folds of each held set whose
        bands are within the margin, the one with the least energy above the file's Nyquist; else the lightest of the
        weights alone; on the usual ladder of weights, and only where nothing on it will do, on the heavier ones, of
        which only a fold that keeps the band fold's peak and at most twice its energy above the highest heard band
        will do: to bring the top bands of a very short response within the margin they can drive its few samples far
        past the one, and put many times the other above the file's Nyquist or, from higher rates, between the heard
        band and the session's Nyquist; neither bound keeps the other. None where no step will do; the fold may be
        moved from. */
    std::optional<Judged>* chosen()
    {
        for (const bool heavier : { false, true })
            if (auto* fold = heavier ? chosen (usualSteps, topSteps, true) : chosen (0, usualSteps, false))
                return fold;

        return nullptr;
    }

private:
    const Judged& at (std::size_t set, int step)
    {
        auto& found = tried[set][static_cast<std::size_t> (step)];

        if (!found)
            found = fold.correctedAt (std::ldexp (firstTopWeight, step), heldSets[set]);

        return *found;
    }

    bool heard (std::size_t set, int step) { return at (set, step).miss.heardDb <= heardBoundDb; }
    bool keeps (std::size_t set, int step) { return fold.keepsFigures (at (set, step), timed); }

    bool bounded (const Judged& found) const
    {
        return found.peak <= fold.byBand.peak && found.beyond <= heavierBeyondShare * fold.byBand.beyond;
    }

    template <typename Within>
    std::optional<int> lightest (std::size_t set, int fromStep, int toStep, bool heavier, Within&& within)
    {
        return lightestStep (toStep, fromStep,
                             [&] (int step) { return within (set, step) && (!heavier || bounded (at (set, step))); });
    }

    std::optional<Judged>* chosen (int fromStep, int toStep, bool heavier)
    {
        const auto keepsAt = [this] (std::size_t set, int step) { return keeps (set, step); };
        const auto heardAt = [this] (std::size_t set, int step) { return heard (set, step); };

        for (std::size_t set = 0; set < heldSets.size(); ++set)
            if (const auto step = lightest (set, fromStep, toStep, heavier, keepsAt))
                return &tried[set][static_cast<std::size_t> (*step)];

        std::optional<Judged>* least = nullptr;
        const auto weighedOnly = heldSets.size() - 1;

        for (std::size_t set = 0; set < weighedOnly; ++set)
            if (const auto step = lightest (set, fromStep, toStep, heavier, heardAt))
                if (auto& found = tried[set][static_cast<std::size_t> (*step)];
                    least == nullptr || found->above < (*least)->above)
                    least = &found;

        if (least == nullptr)
            if (const auto step = lightest (weighedOnly, fromStep, toStep, heavier, heardAt))
                least = &tried[weighedOnly][static_cast<std::size_t> (*step)];

        return least;
    }

    RowFold& fold;
    const std::vector<Held>& heldSets;
    const bool timed;
    std::vector<std::vector<std::optional<Judged>>> tried;
};

/** The fold that the ladder takes (Ladder::chosen()), or, where that does not keep every figure, a correction aimed at
    nothing in the top bands and above the Nyquist, with the bands below held and a weight of its own for each top band
    (pressedDown()), where it keeps them all and the band fold's peak, or, as where no correction that holds the bands
    below puts as little above the Nyquist as the band fold, where it puts less there than the ladder's fold, keeps that
    one's peak and keeps every other figure as well as the band fold, or as the ladder's fold where that keeps it worse.
    Once a fold `untimed` has been taken, the ladder runs again holding the delay of each band that times a fold within
    `timingSlack` samples of the band fold's latest as well, and then a pressed fold is tried also where the ladder's
    keeps every figure, taken where it puts less above the Nyquist, and must keep the figures of `untimed` as well. The
    pressed fold, like one on the heavier weights, puts at most twice the band fold's energy above the highest heard
    band where it can, or as much as the fold it would replace where that puts more: it weighs the bins between the
    heard band and the Nyquist more where it would put more there, and where none it tries keeps within that, the
    ladder's fold, or the band fold, stays. */
Judged RowFold::ladderFold (const Judged* untimed, double timingSlack)
{
    const bool timed = untimed != nullptr;
    const auto [heldSets, bandsHeld] = heldSetsFor (timed, timingSlack);
    Ladder ladder (*this, heldSets, timed);
    std::optional<Judged>* fold = ladder.chosen();

    // Where even the least a correction can put above the Nyquist with the top bands so pressed is more than the band
    // fold's, the fold so taken is kept only where none puts less there while it keeps every figure as well as the band
    // fold, or as this one where this one keeps it worse: the ladder's fold of the brightest responses may keep their
    // timing a ten-thousandth of a sample better than the band fold, and the pressed ones only as well as it.
    const auto asWellAs = [&] (const Judged& candidate, const Judged& taken)
    { return keepsAsWellAs (candidate, taken) && candidate.above < taken.above; };

    const bool kept = fold != nullptr && keepsFigures (**fold, timed);

    // A pressed fold, like one on the heavier weights, puts at most twice the band fold's energy above the highest
    // heard band, or as much as the fold it would replace where that puts more there: the fold taken before, once the
    // searches run again to hold the timing.
    const Judged& replaced = timed ? *untimed : fold != nullptr ? **fold : byBand;
    const double beyondBound = std::max (heavierBeyondShare * byBand.beyond, replaced.beyond);

    if (!kept || timed)
        if (auto found = pressed (
                heldSets[bandsHeld], heardBoundDb, false,
                [&] (const Judged& candidate, bool asWellAsTaken)
                {
                    return candidate.peak <= byBand.peak
                           && (asWellAsTaken ? asWellAs (candidate, fold != nullptr ? **fold : byBand)
                                             : keepsFigures (candidate, timed))
                           && (!timed || keepsAsWellAs (candidate, *untimed));
                },
                beyondBound))
            if (!kept || found->fold.above < (*fold)->above)
                return std::move (found->fold);

    return fold != nullptr ? std::move (**fold) : byBand;
}

/** The held bands keep their energy, not their phase, so a correction may turn the lowest of them all alike, as a delay
    of up to a thousandth of a sample, which the ladder's check lets by. Where the fold `taken` comes later than the
    band fold, the ladder runs again with the delay of each band that comes near the band fold's worst held too, and
    its fold is taken where it comes earlier and keeps every other figure as well: to hold the timing it may put more
    above the Nyquist than the fold it replaces, but no more than that one or the band fold, whichever puts more there.
    Where that fold will not do, it runs once more with the delay of every band that times a fold held: some bright
    responses, as from 24.2 kHz at 48 kHz, keep their timing so with less above the Nyquist, while a short response has
    too few samples to hold them all. Where neither will do, a longer correction may (timedOverTwiceTheSpan()). */
Judged RowFold::timingSearch (Judged taken)
{
    if (taken.delay > byBand.delay + keptTolerance)
        for (const double slack : { delayTolerance, std::numeric_limits<double>::infinity() })
            if (auto timed = ladderFold (&taken, slack); timed.delay < taken.delay && keepsAsWellAs (timed, taken)
                                                         && timed.above <= std::max (taken.above, byBand.above))
                return timed;

    if (taken.delay > byBand.delay + keptTolerance)
        if (auto timed = timedOverTwiceTheSpan (taken))
            return std::move (*timed);

    return taken;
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
        for (const double marginDb : { heardBoundDb, nearLineDb })
            if (auto found = pressed (
                    both, marginDb, true,
                    [&] (const Judged& candidate, bool)
                    { return timedAsWellAs (candidate, taken, marginDb, beyondBound); },
                    beyondBound);
                found && timedAsWellAs (found->fold, taken, marginDb, beyondBound)
                && (marginDb <= heardBoundDb || heardFinerWithinTheLine (found->fold.y)))
                return std::move (found->fold);

        return std::nullopt;
    };

    if (auto found = within (taken.beyond))
        return found;

    return pressedBeyond > taken.beyond ? within (pressedBeyond) : std::nullopt;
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

/** Whether a transform finerTimes finer than these bins finds every heard band of the fold `y` within finerLineDb. */
bool RowFold::heardFinerWithinTheLine (const std::vector<double>& y) const
{
    FFTKernel<double> finer (finerTimes * size);
    const FoldJudge finerJudge (row, whole, bands, finer);
    return finerJudge (y, Bins (finer, y.data(), finerJudge.judged)).miss.heardDb <= finerLineDb;
}

/** Whether a transform finerTimes finer than these bins finds the fold `y` putting no more above the file's Nyquist
    than both the band fold and the fold `taken`. */
bool RowFold::aboveFinerNoHigher (const std::vector<double>& y, const Judged& taken) const
{
    FFTKernel<double> finer (finerTimes * size);
    const FoldJudge finerJudge (row, whole, bands, finer);
    const auto above = [&] (const std::vector<double>& fold)
    { return finerJudge (fold, Bins (finer, fold.data(), finerJudge.judged)).above; };
    return above (y) <= std::min (above (band), above (taken.y));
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
    if (judged == whole.length && judged - 1 > numCorrected && taken.miss.heardDb <= heardBoundDb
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

/** Where the fold `taken` keeps every heard band within the margin and still puts more above the Nyquist than the
    band fold, a few constrained steps on its corrected samples may take some of that off, and where it still puts
    more there, steps that move its first sample too, never up (lighterAbove()), and shorter ones of the same
    (shorterStepsFromTheFirst()): taken where these bins and a transform finerTimes finer find every figure of the
    fold taken kept as well, its peak no higher and no more above the highest heard band. Only where these bins
    judge the whole response and it is longer than the correction, as for the pressed passes. */
Judged RowFold::lighterAboveNyquist (Judged taken)
{
    if (judged != whole.length || judged - 1 <= numCorrected || taken.miss.heardDb > heardBoundDb
        || !(taken.above > byBand.above * (1 + heldToleranceShare)))
        return taken;

    FFTKernel<double> finer (finerTimes * size);
    const FoldJudge finerJudge (row, whole, bands, finer);
    const auto before = taken;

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
            return keepsAsWellAsEither (candidate, taken, before, heardBoundDb, tolerance)
                   && candidate.beyond <= taken.beyond && candidate.above < taken.above;
        };

        if (auto found = lighterAbove (judge, fft, finerJudge, finer, taken, numCorrected, firstToo, before, tolerance,
                                       1, keeps))
            taken = std::move (*found);

        if (firstToo)
            taken = shorterStepsFromTheFirst (std::move (taken), finerJudge, finer);
    }

    if (taken.y == before.y)
        return taken;

    return noLaterWhenStored (std::move (taken), before,
                              [&] (const Judged& candidate)
                              {
                                  return keepsAsWellAsEither (candidate, before, before)
                                         && candidate.beyond <= before.beyond && candidate.above < before.above;
                              });
}

// How a fold's bands miss the response's, and its worst delay to 8 kHz.
struct EdgeFigures
{
    BandMiss miss;
    double delay = 0;
};

/** The figures of a fold whose bins are `ofFold`, against the reference of `judge`, on bands that count the bin each
    edge crosses whole and in both bands it touches, where the judge's bands count it in the lower one alone. */
EdgeFigures withWholeEdges (const FoldJudge& judge, const Bins& ofFold)
{
    constexpr double lowestHz = 80, levelTopHz = 8001;
    const auto& bands = judge.bands;
    const auto last = static_cast<double> (judge.bins() - 1);
    std::vector<double> differences, centres;
    std::size_t count = 0;
    EdgeFigures of;

    for (double hz = lowestHz; hz / FoldBands::halfSixth < bands.heardTop; hz *= FoldBands::sixth)
    {
        const double upper = hz <= bands.heardTop ? hz * FoldBands::halfSixth : bands.heardTop;
        const auto lo =
            static_cast<std::size_t> (std::min (std::floor (hz / FoldBands::halfSixth / judge.binHz), last));
        const auto hi = std::max (lo, static_cast<std::size_t> (std::min (std::ceil (upper / judge.binHz) - 1, last)));
        double energy = 0, ofReference = 0, crossRe = 0, crossIm = 0;

        for (auto k = lo; k <= hi; ++k)
        {
            const double yr = ofFold.re[k], yi = ofFold.im[k], rr = judge.reference.re[k], ri = judge.reference.im[k];
            energy += yr * yr + yi * yi;
            ofReference += judge.power[k];
            crossRe += yr * rr + yi * ri;
            crossIm += yi * rr - yr * ri;
        }

        if (energy <= 0 || ofReference <= 0)
            continue;

        differences.push_back (10 * std::log10 (energy / ofReference));
        centres.push_back (hz);

        if (hz < levelTopHz)
        {
            ++count;
            of.delay = std::max (of.delay, std::abs (std::atan2 (crossIm, crossRe)) / (2 * std::numbers::pi * hz)
                                               * bands.targetRate);
        }
    }

    of.miss = missOfBands (differences, centres, count, bands);
    return of;
}

/** Whether the figures `of`, on bands that count the bins their edges cross whole, keep the level, both shapes and
    the delay no worse than `as`. */
bool keepsEdgesAsWell (const EdgeFigures& of, const EdgeFigures& as)
{
    return std::abs (of.miss.levelDb) <= std::abs (as.miss.levelDb) && of.miss.shapeDb <= as.miss.shapeDb
           && of.miss.wideShapeDb <= as.miss.wideShapeDb && of.delay <= as.delay;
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
Judged RowFold::shorterStepsFromTheFirst (Judged taken, const FoldJudge& finerJudge, FFTKernel<double>& finer)
{
    const bool largelyCorrected = judged <= 2 * numCorrected;

    // The new rate's level, which resampleResponse() stores each sample at.
    const double ratio = 2 * bands.fileNyquist / bands.targetRate;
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
            of.edges = withWholeEdges (finerJudge, ofStored);

        return of;
    };

    for (const double trust : shorterStepTrusts)
    {
        const auto start = asStored (taken.y);
        const auto keeps = [&] (const Judged& candidate)
        {
            if (!(keepsAsWellAsEither (candidate, taken, taken, heardBoundDb, 0) && candidate.beyond <= taken.beyond
                  && candidate.above < taken.above))
                return false;

            const auto asItIs = asStored (candidate.y);
            const auto& of = asItIs.judged;

            if (!(keepsAsWellAsEither (of, start.judged, start.judged, heardBoundDb, 0)
                  && of.beyond <= start.judged.beyond && of.above <= start.judged.above))
                return false;

            return !largelyCorrected || keepsEdgesAsWell (asItIs.edges, start.edges);
        };

        if (auto found =
                lighterAbove (judge, fft, finerJudge, finer, taken, numCorrected, true, taken, 0, trust, keeps))
            taken = std::move (*found);
    }

    return taken;
}

/** A response no longer than its correction whose every fold still misses, or comes later than the band fold, may yet
    have one among all its samples (shortFold()); it is taken where it keeps every figure of both the band fold and the
    fold taken, their first sample and their energy above the Nyquist, and bounds its energy above the highest heard
    band as the heavier weights do. Where only the timing is sought, it aims the energy above the Nyquist a little
    below the fold taken's, as these bins may find it a few hundredths of a percent lighter than finer ones do. A fold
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
    stored (keptFinerAndStored()). */
std::optional<std::vector<double>> RowFold::shortSearch (const Judged& taken)
{
    constexpr double timedAboveShare = 1.0e-3, heardLimitDb = 1;
    const bool missed = taken.miss.heardDb > heardBoundDb;

    if (!(missed || taken.delay > byBand.delay + keptTolerance) || judged != whole.length || judged - 1 > numCorrected)
        return std::nullopt;

    // The energy above the highest heard band that the search is held to, and that its fold is taken within.
    struct Beyond
    {
        double searched, taken;
    };

    const double bounded = heavierBeyondShare * byBand.beyond;
    const ShortBands at { bands.targetRate, bands.fileNyquist, bands.heardTop, bands.timingTop, bands.fitTop, size };
    const auto searched = [&] (double peak, double aboveShare, Beyond beyond, double heardDb) -> std::optional<Judged>
    {
        auto y = shortFold (band, power, reference.re, reference.im, at,
                            { std::min (std::abs (byBand.miss.levelDb), std::abs (taken.miss.levelDb)),
                              std::min (byBand.miss.shapeDb, taken.miss.shapeDb),
                              std::min (byBand.miss.wideShapeDb, taken.miss.wideShapeDb),
                              std::min (byBand.delay, taken.delay), std::min (byBand.above, taken.above) * aboveShare,
                              std::min (std::abs (band[0]), std::abs (taken.y[0])), peak, beyond.searched },
                            heardDb, missed);

        if (!y)
            return std::nullopt;

        const Bins ofShort (fft, y->data(), judged);
        auto found = judge (std::move (*y), ofShort);

        if (keepsAsWellAsEither (found, byBand, byBand, heardDb) && keepsAsWellAsEither (found, taken, taken, heardDb)
            && found.above <= std::min (byBand.above, taken.above) && found.beyond <= beyond.taken
            && std::abs (found.y[0]) <= std::min (std::abs (band[0]), std::abs (taken.y[0])))
            return found;

        return std::nullopt;
    };
    const auto within = [&] (double peak, Beyond beyond,
                             double heardDb = heardBoundDb) -> std::optional<std::vector<double>>
    {
        const double aboveShare = missed ? 1 : 1 - timedAboveShare;

        for (const double share : { aboveShare, aboveShare * (1 - timedAboveShare) })
            if (auto found = searched (peak, share, beyond, heardDb); !found)
                return std::nullopt;
            else if (!(found->above > 0) || aboveFinerNoHigher (found->y, taken))
                return std::move (found->y);

        return std::nullopt;
    };

    if (auto y = within (byBand.peak, { bounded, bounded }))
        return y;

    if (taken.peak < byBand.peak && stepsBands (at))
        if (auto y = within (taken.peak, { bounded, bounded }))
            return y;

    if (!(taken.miss.heardDb > heardLimitDb && stepsBands (at)))
        return std::nullopt;

    if (auto y = within (byBand.peak, { std::numeric_limits<double>::infinity(), judge.energyBeyond (power) });
        y && heardFinerWithinTheLine (*y))
        return y;

    for (const double heardDb : nearerTheLineDb)
        if (auto y = within (byBand.peak, { bounded, bounded }, heardDb);
            y && keptFinerAndStored (*y, taken, heavierBeyondShare))
            return y;

    return std::nullopt;
}

/** Whether a transform finerTimes finer than these bins finds every heard band of the short fold `y` within
    finerLineDb, and its level, shapes, timing, peak, first sample and energy above the Nyquist kept as well as both
    the band fold's and the fold `taken`'s, with no more above the highest heard band than `beyondShare` times the
    band fold's, as it comes out and as it is stored. The share is given, not worked out from the bound on these bins:
    where the highest heard band reaches past the new rate's Nyquist, as from 192 kHz at 40 kHz, nothing lies above
    it and the band fold's energy there is nothing. */
bool RowFold::keptFinerAndStored (const std::vector<double>& y, const Judged& taken, double beyondShare) const
{
    FFTKernel<double> finer (finerTimes * size);
    const FoldJudge finerJudge (row, whole, bands, finer);
    const double ratio = 2 * bands.fileNyquist / bands.targetRate;

    for (const bool asStored : { false, true })
    {
        const auto onFiner = [&] (const std::vector<double>& fold)
        {
            auto s = asStored ? stored (fold, ratio) : fold;
            const Bins ofFold (finer, s.data(), finerJudge.judged);
            return finerJudge (std::move (s), ofFold);
        };
        const auto found = onFiner (y), ofBand = onFiner (band), ofTaken = onFiner (taken.y);

        if (!(keepsAsWellAsEither (found, ofBand, ofBand, finerLineDb)
              && keepsAsWellAsEither (found, ofTaken, ofTaken, finerLineDb)
              && found.above <= std::min (ofBand.above, ofTaken.above) && found.beyond <= beyondShare * ofBand.beyond
              && std::abs (found.y[0]) <= std::min (std::abs (ofBand.y[0]), std::abs (ofTaken.y[0]))))
            return false;
    }

    return true;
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
    held set finds another. */
Judged RowFold::pressedPasses (Judged taken)
{
    if (judged == whole.length && taken.miss.heardDb <= heardBoundDb && !(taken.above < (1 - evenShare) * byBand.above))
    {
        const auto [timedToo, energiesOnly] = pressedHeld();
        const bool heldAbove = taken.above <= byBand.above * (1 + heldToleranceShare);
        // As for every pressed fold, the fold it replaces is the one taken; and as that one keeps every figure, no
        // fold that puts more above the highest heard band than the bound is found at all.
        const double pressedBeyond = std::max (heavierBeyondShare * byBand.beyond, taken.beyond);
        const auto keeps = [&] (const Judged& candidate)
        {
            return candidate.miss.heardDb <= pressedBoundDb && keepsAsWellAsEither (candidate, taken, taken)
                   && candidate.above < (1 - evenShare) * taken.above;
        };
        // A fold that still puts more above the Nyquist than the band fold goes on to the last steps against it as
        // it is, and theirs is turned back where it needs to be, so that those steps start from the same fold.
        const auto stored = [&] (Judged found)
        {
            if (found.above > byBand.above * (1 + heldToleranceShare))
                return found;

            return noLaterWhenStored (std::move (found), taken,
                                      [&] (const Judged& turned)
                                      { return keeps (turned) && turned.beyond <= pressedBeyond; });
        };
        std::optional<Judged> onlyWithinBound;

        for (const auto* held : { &timedToo, heldAbove ? &energiesOnly : nullptr })
            if (held != nullptr)
                if (auto found = pressed (
                        *held, pressedBoundDb, true, [&] (const Judged& candidate, bool) { return keeps (candidate); },
                        pressedBeyond))
                {
                    if (!found->onlyWithinBound)
                        return stored (std::move (found->fold));

                    if (!onlyWithinBound || found->fold.above < onlyWithinBound->above)
                        onlyWithinBound = std::move (found->fold);
                }

        if (onlyWithinBound)
            return stored (std::move (*onlyWithinBound));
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
    FFTKernel<double> finer (finerTimes * size);
    const FoldJudge finerJudge (row, whole, bands, finer);
    // The new rate's level, which resampleResponse() stores each sample at.
    const double ratio = 2 * bands.fileNyquist / bands.targetRate;
    const double target =
        std::min (storedDelay (finerJudge, finer, taken.y, ratio), storedDelay (finerJudge, finer, band, ratio));

    if (storedDelay (finerJudge, finer, found.y, ratio) <= target + roundedDelay)
        return found;

    // The figures of a fold as stored, on the finer transform.
    const auto asStored = [&] (const std::vector<double>& y)
    {
        auto s = stored (y, ratio);
        const Bins ofStored (finer, s.data(), finerJudge.judged);
        return finerJudge (std::move (s), ofStored);
    };
    const auto ofFound = asStored (found.y), ofBand = asStored (band);
    const auto noWorse = [] (const Judged& a, const Judged& b, double toleranceDb, double share)
    {
        return std::abs (a.miss.levelDb) <= std::abs (b.miss.levelDb) + toleranceDb
               && a.miss.shapeDb <= b.miss.shapeDb + toleranceDb
               && a.miss.wideShapeDb <= b.miss.wideShapeDb + toleranceDb && a.peak <= b.peak
               && a.above <= b.above * (1 + share) && a.beyond <= b.beyond * (1 + share);
    };
    const auto storedAsWell = [&] (const Judged& a)
    {
        const auto within = [] (double figure, double x, double y) { return figure <= std::max (x, y); };
        return within (std::abs (a.miss.levelDb), std::abs (ofFound.miss.levelDb), std::abs (ofBand.miss.levelDb))
               && within (a.miss.shapeDb, ofFound.miss.shapeDb, ofBand.miss.shapeDb)
               && within (a.miss.wideShapeDb, ofFound.miss.wideShapeDb, ofBand.miss.wideShapeDb)
               && a.above <= ofFound.above * (1 + heldToleranceShare)
               && a.beyond <= ofFound.beyond * (1 + heldToleranceShare);
    };
    // As stored, its level and shapes no worse than `found`'s.
    const auto storedAsFound = [&] (const Judged& a)
    {
        return std::abs (a.miss.levelDb) <= std::abs (ofFound.miss.levelDb) && a.miss.shapeDb <= ofFound.miss.shapeDb
               && a.miss.wideShapeDb <= ofFound.miss.wideShapeDb;
    };
    // The aims run once: the first turn that keeps all that is asked but not `found`'s stored level and shapes is
    // held as `first`, and the aims go on for one that keeps those too.
    std::optional<Judged> turned, first;
    const auto kept = [&] (const std::vector<double>& y)
    {
        const Bins ofTurned (fft, y.data(), judged);
        turned = judge (y, ofTurned);
        const auto ofStored = asStored (y);

        if (!noWorse (*turned, found, heldToleranceDb, heldToleranceShare) || !keeps (*turned)
            || !storedAsWell (ofStored))
            return false;

        if (storedAsFound (ofStored))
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
        noWorse (asStored (turned->y), asStored (first->y), 0, 0)
        && storedDelay (finerJudge, finer, turned->y, ratio) <= storedDelay (finerJudge, finer, first->y, ratio)
        && turned->above <= first->above && turned->beyond <= first->beyond;
    return noWorseThanTheFirst ? std::move (*turned) : std::move (*first);
}

/** A short response whose fold `taken` still comes later than the band fold once the short-response search has found
    none may yet have one with the band fold's timing that keeps every other figure of the fold taken
    (timedAsWellAs()): searched over all its samples (shortFold()) from the band fold, aimed at the fold taken's level,
    shapes and worst heard band. Aimed at the band fold's too where they are better, as the short-response search
    aims, that search stalls short of folds that keep them better than either: a very dark cabinet of 22 samples from
    192 kHz at 176.4 kHz has one that comes a thousandth of a sample earlier than the band fold and keeps its level and
    shapes three times as well. Every sample is bounded by the band fold's peak, and then, where the fold taken peaks
    higher, by its peak; the first sample by both folds'. */
std::optional<std::vector<double>> RowFold::shortTimed (const Judged& taken)
{
    if (!(taken.delay > byBand.delay + keptTolerance) || judged != whole.length || judged - 1 > numCorrected)
        return std::nullopt;

    const ShortBands at { bands.targetRate, bands.fileNyquist, bands.heardTop, bands.timingTop, bands.fitTop, size };
    const double first = std::min (std::abs (band[0]), std::abs (taken.y[0]));
    const double heardDb = std::min (heardBoundDb, taken.miss.heardDb);
    const auto within = [&] (double peak) -> std::optional<std::vector<double>>
    {
        auto y = shortFold (band, power, reference.re, reference.im, at,
                            { std::abs (taken.miss.levelDb), taken.miss.shapeDb, taken.miss.wideShapeDb, byBand.delay,
                              taken.above, first, peak, taken.beyond },
                            heardDb, false);

        if (!y)
            return std::nullopt;

        const Bins ofShort (fft, y->data(), judged);

        if (auto found = judge (std::move (*y), ofShort);
            timedAsWellAs (found, taken, std::min (heardBoundDb, heardDb + keptTolerance), taken.beyond)
            && std::abs (found.y[0]) <= first)
            return std::move (found.y);

        return std::nullopt;
    };

    if (auto y = within (byBand.peak))
        return y;

    return taken.peak > byBand.peak ? within (taken.peak) : std::nullopt;
}

/** Where the fold `taken` still misses a heard band, as a smooth cabinet from 24.35 kHz at 48 kHz that starts with a
    zero sample does by 4.3 dB, no correction aimed at the top bands' magnitude with the phase the fold has there keeps
    them within the margin with no more above the Nyquist than the band fold, which puts far less there than where the
    cabinet starts at once: the fold that a search over the corrected samples finds with every figure held as a
    penalty (penaltySearch()), taken where neither these bins nor a transform finerTimes finer find any figure of it
    worse than both the band fold's and the fold taken's: every heard band within the margin, or the line on the finer
    one; the level, both shapes, the delay, the peak and the energy above the Nyquist; and at most twice the band
    fold's energy above the highest heard band. The first sample is never moved. Only where these bins
    judge the whole response and it is longer than the correction, as for the pressed passes. It runs too where the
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
    also keep every figure as stored on bands that count the bins their edges cross whole. */
Judged RowFold::searchedWithEveryFigureHeld (Judged taken)
{
    if (judged != whole.length || judge.cut || judged - 1 <= numCorrected || !(byBand.above > 0))
        return taken;

    const bool searched =
        taken.miss.heardDb > searchedBeyondDb || pastTheBandFold (taken) || heavierAboveOnTheSearchedSamples (taken);

    // Of a fold within the margin that none of these finds, the finer bins are read only where these read a figure
    // past the band fold by half as much as a figure counts as kept. A fold pressed nearer the line than half the
    // search's inner margin that already puts more above the Nyquist than the band fold leaves the search from it
    // nothing to trade: few taps and impulses from 27.2-27.3 and 30.7-30.8 kHz at 44.1 kHz, 1-9 % heavier there at
    // 0.949 dB, found no fold at 1.1-1.7 s each, where the folds it mends lie within 0.943 dB or put less there.
    const auto by = pastTheBandFoldBy (taken.miss, byBand.miss);
    const bool pressedAndHeavier =
        taken.miss.heardDb > heardBoundDb - searchedInsideDb / 2 && taken.above > byBand.above;

    const bool mayBeKeptPast = !searched && taken.miss.heardDb <= heardBoundDb
                               && std::ranges::any_of (by, [] (double past) { return past >= keptTolerance / 2; });

    if (mayBeKeptPast && pressedAndHeavier)
        return taken;

    FFTKernel<double> finer (finerTimes * size);
    const FoldJudge finerJudge (row, whole, bands, finer);
    const bool laterAsStored = !searched && !mayBeKeptPast && storedLaterThanTheBandFold (taken, finerJudge, finer);

    if (!searched && !mayBeKeptPast && !laterAsStored)
        return taken;

    const SearchBounds bounds { .levelDb = std::min (std::abs (byBand.miss.levelDb), std::abs (taken.miss.levelDb)),
                                .shapeDb = std::min (byBand.miss.shapeDb, taken.miss.shapeDb),
                                .wideShapeDb = std::min (byBand.miss.wideShapeDb, taken.miss.wideShapeDb),
                                .heardDb = heardBoundDb - searchedInsideDb,
                                .delay = std::min (byBand.delay, taken.delay),
                                .peak = std::min (byBand.peak, taken.peak),
                                .beyond = heavierBeyondShare * byBand.beyond };
    std::optional<Judged> found;
    const auto finely = [&] (const std::vector<double>& y)
    { return finerJudge (y, Bins (finer, y.data(), finerJudge.judged)); };
    const auto finerBand = finely (band), finerTaken = finely (taken.y);

    if (mayBeKeptPast && !keptPastTheBandFold (by, pastTheBandFoldBy (finerTaken.miss, finerBand.miss)))
        return taken;

    // Searched for its timing alone, a fold must keep every figure as stored too, on bands that count the bins their
    // edges cross whole in both bands they touch: the lowest bands, a few finer bins wide, may be turned so far within
    // themselves that the bin at an edge moves their delay by as much as the search takes off.
    const double ratio = 2 * bands.fileNyquist / bands.targetRate;
    const auto wholeAsStored = [&] (const std::vector<double>& y)
    {
        const auto s = stored (y, ratio);
        return withWholeEdges (finerJudge, Bins (finer, s.data(), finerJudge.judged));
    };
    const auto wholeBand = laterAsStored ? wholeAsStored (band) : EdgeFigures {};
    const auto wholeTaken = laterAsStored ? wholeAsStored (taken.y) : EdgeFigures {};
    const auto keptWhole = [&] (const std::vector<double>& y)
    {
        if (!laterAsStored)
            return true;

        const auto of = wholeAsStored (y);
        return keepsEdgesAsWell (of, wholeBand) && keepsEdgesAsWell (of, wholeTaken);
    };

    // No figure of the candidate may be worse than either fold's, on these bins or the finer ones; its energy above the
    // Nyquist may be held to the first fold's alone.
    const auto noWorse =
        [] (const Judged& candidate, const Judged& one, const Judged& other, double marginDb, bool aboveOfOneAlone)
    {
        return candidate.miss.heardDb <= marginDb
               && std::abs (candidate.miss.levelDb)
                      <= std::min (std::abs (one.miss.levelDb), std::abs (other.miss.levelDb))
               && candidate.miss.shapeDb <= std::min (one.miss.shapeDb, other.miss.shapeDb)
               && candidate.miss.wideShapeDb <= std::min (one.miss.wideShapeDb, other.miss.wideShapeDb)
               && candidate.delay <= std::min (one.delay, other.delay)
               && candidate.peak <= std::min (one.peak, other.peak)
               && candidate.above <= (aboveOfOneAlone ? one.above : std::min (one.above, other.above));
    };

    // The search starts from `start`; its fold's energy above the Nyquist is held to that of `held` alone, or of both
    // folds where there is none.
    const auto search = [&] (const Judged& start, const Judged* held)
    {
        const bool fromTaken = held == &taken;
        const Judged *one = fromTaken ? &taken : &byBand, *other = fromTaken ? &byBand : &taken;
        const Judged *finerOne = fromTaken ? &finerTaken : &finerBand,
                     *finerOther = fromTaken ? &finerBand : &finerTaken;
        penaltySearch (judge, fft, start.y, numCorrected, bounds,
                       [&] (const std::vector<double>& y)
                       {
                           auto candidate = judge (y, Bins (fft, y.data(), judged));

                           if (!noWorse (candidate, *one, *other, heardBoundDb, held != nullptr)
                               || !(candidate.beyond <= bounds.beyond) || (found && !(candidate.above < found->above))
                               || !noWorse (finely (y), *finerOne, *finerOther, finerLineDb, held != nullptr)
                               || !keptWhole (y))
                               return found.has_value();

                           found = std::move (candidate);
                           return true;
                       });
    };

    if (searched || laterAsStored)
    {
        search (byBand, nullptr);

        // Where the fold taken keeps the level, a shape or the timing worse than the band fold and no fold as light
        // above the Nyquist as it keeps every other figure, one that puts no more there than the band fold does: a long
        // tilted cabinet from 27.2 kHz at 48 kHz that starts with a zero sample, cut to 300 samples, came 5.6e-3
        // samples later than the band fold with two fifths of its energy above the Nyquist, and comes earlier with
        // seven tenths of it.
        if (!found && pastTheBandFold (taken))
            search (byBand, &byBand);
    }
    else
        search (taken, &taken);

    return found ? std::move (*found) : taken;
}

/** Whether the fold `taken`, stored, comes later than the band fold stored by as much as the figures are reported to,
    or more, as a transform finerTimes finer than these bins times it: these bins hold the lowest bands in a few bins
    each, and a long tilted cabinet from 30.5 kHz at 48 kHz that starts with a zero sample, cut to 1,000 samples, whose
    fold they time a little earlier than the band fold, comes 1.0e-4 samples later on the finer ones. */
bool RowFold::storedLaterThanTheBandFold (const Judged& taken, const FoldJudge& finerJudge,
                                          FFTKernel<double>& finer) const
{
    const double ratio = 2 * bands.fileNyquist / bands.targetRate;
    return storedDelay (finerJudge, finer, taken.y, ratio)
           >= storedDelay (finerJudge, finer, band, ratio) + reportedTolerance;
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

/** The fold that the ladder, the timing search and the pressed passes come to, in turn. */
Judged RowFold::taken()
{
    return searchedWithEveryFigureHeld (
        lighterAboveNyquist (nearTheLine (pressedPasses (timingSearch (ladderFold (nullptr, 0))))));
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
    if (!judge.cut || taken.miss.heardDb <= heardBoundDb)
        return std::move (taken.y);

    const auto nearer = [&] (std::vector<double> y)
    {
        const Bins ofFold (fft, y.data(), judged);
        auto found = judge (std::move (y), ofFold);

        if (found.miss.heardDb < taken.miss.heardDb)
            taken = std::move (found);
    };

    RowFold onTheStart (row, whole, bands, bandEdge, fft, CutMeasure::onTheStart);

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
    RowFold fold (tapered, row, bands, bandEdge, fft);
    auto y = fold.bandFoldWillDo() ? fold.bandFold() : fold.taken().y;
    std::vector<double> out (row.kept(), row.kept() + row.length);

    for (int n = 0; n < judged; ++n)
        out[static_cast<std::size_t> (n)] += y[static_cast<std::size_t> (n)] - tapered.kept()[n];

    return out;
}
} // namespace

std::vector<double> foldRow (const Row& row, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft)
{
    // Where nothing rings ahead of time zero, as in a silent channel, there is nothing to fold.
    if (std::all_of (row.samples, row.kept(), [] (float sample) { return sample == 0; }))
        return { row.kept(), row.kept() + row.length };

    RowFold fold (row, row, bands, bandEdge, fft);

    if (fold.bandFoldWillDo())
        return fold.bandFold();

    auto taken = fold.taken();

    if (auto y = fold.shortSearch (taken))
        return std::move (*y);

    if (auto y = fold.shortTimed (taken))
        return std::move (*y);

    return fold.nearerThanTheStartsFold (std::move (taken));
}
} // namespace dsp1d::ResponseFold
