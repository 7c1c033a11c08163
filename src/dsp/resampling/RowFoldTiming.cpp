#include "dsp/resampling/RowFoldSteps.h"

#include "dsp/resampling/FoldBands.h"

#include <algorithm>
#include <limits>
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
} // namespace dsp1d::ResponseFold
