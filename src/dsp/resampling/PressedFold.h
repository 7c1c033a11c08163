#pragma once

#include "dsp/resampling/FoldJudge.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dsp1d::ResponseFold
{
struct Held;

/** What every pressed fold of a row starts from. */
struct PressedStart
{
    const FoldJudge& judge;
    FFTKernel<double>& fft;
    const std::vector<double>& band;    // the band fold
    const Bins& ofBand;                 // its transform over the judged samples
    double bandAbove;                   // its energy above the file's Nyquist
    double level;                       // the response's mean energy per bin from 80 Hz to 8 kHz
    const std::vector<double>& weights; // of each bin, for the ladder's correction of the band fold
    // Where more than nothing, the bins of the top bands below the top of the band fold's fit are held as it has them,
    // each weighing this many times what a bin of the same energy pressed in them does; else they are pressed too.
    double heldWeight = 0;
    // The margin the fold's steps hold every heard band to, which a fold that keeps every figure of the least keeps.
    double heardMarginDb = heardBoundDb;
};

/** A pressed fold, and whether it is only one that keeps within the bound on the highest heard band, as the search's
    least was out of it and no heavier weight found one that keeps every figure of that: a caller with another pressed
    fold to try takes that one first. */
struct PressedFound
{
    Judged fold;
    bool onlyWithinBound;
    bool heldWhereFitted = false; // whether it holds the bins the band fold fits, as RowFold::pressed() may ask
};

/** A correction of the band fold, aimed at nothing in the top bands and above the Nyquist, with the bands below held by
    `held` and weighed by the fold's weights: it then puts the least energy above the Nyquist that leaves each top band
    where its weight presses it, so the weights are the multipliers of the least energy there under a bound on each top
    band. Each top band has a weight of its own, found in turn on a ladder of powers of two so that the band comes just
    under the margin, a few times round. Where no fold so found will do, the weights are then found by Newton's method
    on them all together, from how each band's energy moves with each weight, so that each band pressed meets the
    margin, and the same search runs again with the bins below the top bands weighing a hundredth and a ten-thousandth
    as much. The bands are pressed to `marginDb`. Of the folds tried, the one with the least energy above the Nyquist
    for which `keeps (fold, false)` holds on the ladder under the full weights, or, after it, `keeps (fold, true)`, if
    any; where `throughout`, the searches after the ladder run even where it finds one.
    The bins between the top bands and the Nyquist weigh little, so the fold may pile energy there, which the session
    plays; where the fold so found puts more above the highest heard band than `beyondBound`, the searches run again
    with those bins weighing three times as much and more, in turn; where `throughout`, Newton's method alone, under
    the share of the bins below that found that fold and from the weights of the top bands where the last weight's
    ended, the first from that fold's own. Of the lightest such weight that finds any, the fold is then the one with
    the least energy above the Nyquist that keeps to the bound, keeps every other figure of the first as well and puts
    no more above the Nyquist; where no weight finds one, the one that puts the least there of those that put more,
    from the lightest weight that finds such a one; else, of all the folds tried that `keeps` takes, the one within the
    bound with the least above the Nyquist; else none, so that the fold it would replace stays. Where
    `throughout`, the lightest weight that finds either kind ends the search; else each heavier weight after the first
    runs Newton's method alone under each share of the bins below, from the weights where the same share's search
    ended under the weight before, and the ladder too only where that finds a fold of a kind not found before.
*/
std::optional<PressedFound> pressedDown (const PressedStart& start, const Held& held, double marginDb, bool throughout,
                                         const std::function<bool (const Judged&, bool)>& keeps, double beyondBound);

/** What the pressed folds from one start have tried, under each set of constraints: a fold is found from the start,
    the constraints and the weights alone, so a search that comes to weights that one before it tried under the same
    constraints takes that fold as it was found. While a search runs, the newest few folds it tried keep their samples
    and what finds their slopes; every other keeps its figures and its correction, a few kB. For the pressed folds of
    one start, on one thread. */
class PressedMemory
{
public:
    struct Folds;

    PressedMemory();
    ~PressedMemory();
    PressedMemory (const PressedMemory&) = delete;
    PressedMemory& operator= (const PressedMemory&) = delete;

    /** The folds tried under the constraints `held`: none before the first search under them. */
    Folds& of (const Held& held);

private:
    std::vector<std::unique_ptr<Folds>> kept;
};

/** pressedDown() that takes every fold the searches before it from `start` tried under `held` from `memory` as found,
    and leaves there those it tries. */
std::optional<PressedFound> pressedDown (const PressedStart& start, const Held& held, double marginDb, bool throughout,
                                         const std::function<bool (const Judged&, bool)>& keeps, double beyondBound,
                                         PressedMemory& memory);
} // namespace dsp1d::ResponseFold
