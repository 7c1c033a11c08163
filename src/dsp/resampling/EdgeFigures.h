#pragma once

#include "dsp/resampling/FoldJudge.h"

#include <vector>

namespace dsp1d::ResponseFold
{
/** How a fold's bands miss the response's, and its worst delay to 8 kHz, on bands that count the bins their edges
    cross whole or by share (withEdges()). */
struct EdgeFigures
{
    BandMiss miss;
    double delay = 0;
    double latestHz = 0;      // the centre of the band that delay is of
    bool latestAhead = false; // whether that band's phase leads the reference's

    // The delay of each band to 8 kHz from 80 Hz, in samples: positive where its phase lags the reference's.
    std::vector<double> delays = {};
};

/** How bands count the bins their edges cross: whole, in both bands they touch; or the energy of each bin by the share
    of its width, centred on it, that lies in the band, and its phase whole in every band it touches. */
enum class EdgeBins
{
    whole,
    byShare
};

/** The heard bands of `judge`, from 80 Hz, as withEdges() counts their bins by `edges`: each bin's energy in a band by
    the share it counts there, all bins by share wholly inside but the first and last; and the bands to 8 kHz it times,
    whose phase counts every bin they touch. */
struct EdgeBands
{
    std::vector<HeardBins> heard;
    std::vector<TimedBand> timed;
};

EdgeBands edgeBands (const FoldJudge& judge, EdgeBins edges);

/** The figures of a fold whose bins are `ofFold`, against the reference of `judge`, on bands that count the bins their
    edges cross as `edges` says, where the judge's bands count each in the lower one alone. */
EdgeFigures withEdges (const FoldJudge& judge, const Bins& ofFold, EdgeBins edges);

/** Whether the latest band to 8 kHz of the figures `of` is the same band as that of `as`, on the same side of its
    time. */
bool sameLatestBand (const EdgeFigures& of, const EdgeFigures& as);

/** Whether the figures `of` keep the level, both shapes and the delay no worse than `as`, each read on the same bands,
    and better by `byDb` and by `byDelay` samples where those are given. A reading of the bands against another
    reference moves each band's delay by some amount of its own, which the latest band's moves as much in both where
    that is the same band on the same side, and may move the two apart by twice as much where it is not: the delay
    must then be better by twice `byDelay`. */
bool keepsEdgesAsWell (const EdgeFigures& of, const EdgeFigures& as, double byDb = 0, double byDelay = 0);

/** Whether the figures `of` keep the level and both shapes no worse than both `one` and `other`, each read on the
    same bands. */
bool shapedAsWellAsEither (const EdgeFigures& of, const EdgeFigures& one, const EdgeFigures& other);

/** Whether each band to 8 kHz of the figures `of` stays on the side of its time that `as` has it on, no later than
    there or than the latest band of `as` less twice as far as readings of a band's delay against another reference
    may lie apart (readingsApart), whichever is later, and turns to the other side by no more than the latter: such
    readings may find another band the latest, so a band that comes later than in `as`, by however little, and lies
    that near its latest may read later than the latest band of `as` there. */
bool keepsEachBandsTime (const EdgeFigures& of, const EdgeFigures& as);

/** Whether the figures `of` keep the level, both shapes and the delay as well as `as` (keepsEdgesAsWell()), and every
    heard band within `marginDb` or no further out than `as` keeps it, each better by `byDb` where that is given. */
bool keepsEdgesAndHeardAsWell (const EdgeFigures& of, const EdgeFigures& as, double marginDb, double byDb = 0,
                               double byDelay = 0);
} // namespace dsp1d::ResponseFold
