#pragma once

#include "dsp/resampling/FoldJudge.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace dsp1d::ResponseFold
{
/** How far a fold departs from the response inside its bands, where sixth-octave figures do not look: on bands of a
    twenty-fourth of an octave, each relative to its own level from 80 Hz to 8 kHz, in dB; and bin by bin, where the
    response has content, in its phase delay, in samples. Both are read from 80 Hz to 16 kHz, or to 80 % of the file's
    Nyquist where that is lower: above that the band fold's own fit gives way. */
struct FineStructure
{
    double magnitudeDb = 0, delay = 0;
};

/** The top of what fineStructure() reads, in Hz of the new rate, of a file whose Nyquist is `fileNyquist`. */
double fineStructureTop (double fileNyquist);

/** The fine structure of the fold whose bins are `ofFold` against the reference of `judge`. */
FineStructure fineStructure (const FoldJudge& judge, const Bins& ofFold);

/** The same, read up to `topHz` instead. */
FineStructure fineStructure (const FoldJudge& judge, const Bins& ofFold, double topHz);

/** A bin of a transform and the phase there of a fold against the response, in radians: its phase delay is the phase
    over the turn of a sample, `w`. */
struct PhasedBin
{
    std::size_t k;
    double phase, w;

    double delay() const noexcept { return std::abs (phase) / w; }
};

/** The phase of the fold whose bins are `ofFold` in each bin whose phase fineStructure() reads against the reference
    of `judge`. */
std::vector<PhasedBin> phasesOf (const FoldJudge& judge, const Bins& ofFold);

/** Whether `candidate` keeps the fine structure no worse than `start` does, or within what no one hears, where that is
    more. */
bool keepsTheFineStructure (const FineStructure& candidate, const FineStructure& start);

/** Whether the fine structure `of` comes no further from the response than `from` by more than a hair: a hundredth of
    what no one hears (withinWhatNoOneHears()), in each figure. The search on a long row's stored samples holds a fold
    on the way to it so. */
bool movedByAHair (const FineStructure& of, const FineStructure& from);

/** Whether `candidate` keeps the fine structure of `than` (keepsTheFineStructure()) and comes nearer the response in
    its bands by more than what no one hears. */
bool nearerByWhatOneHears (const FineStructure& candidate, const FineStructure& than);

/** Whether the fine structure `of` lies far past `from`: by more than ten times what no one hears
    (withinWhatNoOneHears()) in either figure, a dB in a twenty-fourth of an octave, the margin every heard band is
    held to, or half a sample in phase. */
bool farPast (const FineStructure& of, const FineStructure& from);

/** Whether `candidate` turns the phase of no bin with content further from the response than `start` does: a delay
    no longer than its, however little either comes to. */
bool keepsThePhase (const FineStructure& candidate, const FineStructure& start);

/** The fine structure that a fold searched from `start` may come to: no further from the reference than `start`, by
    no more than what no one hears, in each figure. */
FineStructure withinWhatNoOneHears (const FineStructure& start);

/** The most a fold may come to and keep the fine structure of `start` (keepsTheFineStructure()). */
FineStructure mostThatKeeps (const FineStructure& start);

/** One twenty-fourth-octave band as fineStructure() reads it: its centre and its bins lo .. hi - 1. */
struct FineBand
{
    double hz;
    std::size_t lo, hi;
};

/** The bands fineStructure() reads the magnitude on, and the energy of a bin of the reference at or above which it
    reads the bin's phase. */
struct FineBands
{
    std::vector<FineBand> bands;
    double contentEnergy = 0;
};

/** The bands and the content of the reference of `judge` that fineStructure() reads; none where no band lies under
    8 kHz. */
FineBands fineBands (const FoldJudge& judge);

/** The same, with the bands read up to `topHz` instead, as the overload of fineStructure() with a top reads them. */
FineBands fineBands (const FoldJudge& judge, double topHz);

/** The bins whose phase delay fineStructure() reads on `judge`: each from 80 Hz to the top of what it reads whose
    reference has the content of `fine` (fineBands()). */
std::vector<std::size_t> finePhaseBins (const FoldJudge& judge, const FineBands& fine);

/** The most a change in the bins `from` .. `to` - 1 of `judge` may come to and turn the phase of none with content
    (`fine`) in the fold whose bins there are `ofFold` past a delay of `most` samples; infinite where none has content.
    None where a bin lies on that delay to the rounding of its turn, as where it is past it. */
double mostChangeAround (const FoldJudge& judge, const Bins& ofFold, const FineBands& fine, double most,
                         std::size_t from, std::size_t to);

/** The most a change in the bins `from` .. `to` - 1 of `judge` may come to and turn the phase of none with content
    (`fine`) in the fold whose bins there are `ofFold` by more than a delay of `by` samples from its own; infinite where
    none has content. */
double mostChangeFromItsOwn (const FoldJudge& judge, const Bins& ofFold, const FineBands& fine, double by,
                             std::size_t from, std::size_t to);
} // namespace dsp1d::ResponseFold
