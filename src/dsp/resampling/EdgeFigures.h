#pragma once

#include "dsp/resampling/FoldJudge.h"

namespace dsp1d::ResponseFold
{
/** How a fold's bands miss the response's, and its worst delay to 8 kHz, on bands that count the bins their edges
    cross whole (withWholeEdges()). */
struct EdgeFigures
{
    BandMiss miss;
    double delay = 0;
};

/** The figures of a fold whose bins are `ofFold`, against the reference of `judge`, on bands that count the bin each
    edge crosses whole and in both bands it touches, where the judge's bands count it in the lower one alone. */
EdgeFigures withWholeEdges (const FoldJudge& judge, const Bins& ofFold);

/** Whether the figures `of`, on bands that count the bins their edges cross whole, keep the level, both shapes and
    the delay no worse than `as`. */
bool keepsEdgesAsWell (const EdgeFigures& of, const EdgeFigures& as);
} // namespace dsp1d::ResponseFold
