/*
 * Reads how far a fold strays from the judge's reference band by band, and compares two such
 * readings. The band spans and bin shares are worked out in one place, and both the list of bands
 * and the measured figures walk the same centres upward from 80 Hz through them. Measuring sums
 * each band's energies and its cross spectrum, giving a level difference and a delay. The
 * predicates at the end work on finished figures alone, so both arguments should come from the
 * same bands.
 */
#include "dsp/resampling/EdgeFigures.h"

#include "dsp/resampling/FoldBands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace dsp1d::ResponseFold
{
namespace
{
constexpr double lowestHz = 80, levelTopHz = 8001;

/** A band from 80 Hz that starts below the top of what is heard, centred on `hz`, on the judge's bins: its edges in
    Hz and the bins it spans, counted as `edges` says. */
struct EdgeSpan
{
    double lower, upper;
    std::size_t lo, hi;
};

EdgeSpan spanOf (const FoldJudge& judge, double hz, EdgeBins edges)
{
    const auto last = static_cast<double> (judge.bins() - 1);
    const double upper = hz <= judge.bands.heardTop ? hz * FoldBands::halfSixth : judge.bands.heardTop;
    // Clamping to the last bin comes before the cast, and `hi` is never below `lo`, so even a band
    // narrower than a bin keeps one.
    const auto lo = static_cast<std::size_t> (std::min (std::floor (hz / FoldBands::halfSixth / judge.binHz), last));
    const double top = edges == EdgeBins::whole ? upper : upper + judge.binHz / 2;
    // A bin that only touches the top edge stays out. By share, with an upper edge at 10.2 bins,
    // the top is 10.7 and `hi` is 10; at 10.6 it is 11.1 and `hi` is 11, which covers 10.5 to
    // 11.5.
    const auto hi = std::max (lo, static_cast<std::size_t> (std::min (std::ceil (top / judge.binHz) - 1, last)));
    return { hz / FoldBands::halfSixth, upper, lo, hi };
}

/** The share of bin `k`'s energy that the band of `span` counts. */
double shareOf (const FoldJudge& judge, const EdgeSpan& span, std::size_t k, EdgeBins edges)
{
    const double centre = judge.hzOf (k);
    return edges == EdgeBins::whole ? 1.0
                                    : std::max (0.0, std::min (span.upper, centre + judge.binHz / 2)
                                                         - std::max (span.lower, centre - judge.binHz / 2))
                                          / judge.binHz;
}
} // namespace

EdgeBands edgeBands (const FoldJudge& judge, EdgeBins edges)
{
    EdgeBands of;

    for (double hz = lowestHz; hz / FoldBands::halfSixth < judge.bands.heardTop; hz *= FoldBands::sixth)
    {
        const auto span = spanOf (judge, hz, edges);

        // By share, the lowest bin may lie wholly below the band and the next count only in part; no band counts
        // more than its first and last bins in part.
        auto lo = span.lo;

        while (lo < span.hi && !(shareOf (judge, span, lo, edges) > 0))
            ++lo;

        of.heard.push_back (
            { hz, lo, span.hi, shareOf (judge, span, lo, edges), shareOf (judge, span, span.hi, edges) });

        // The timed band keeps `span.lo`, not the advanced `lo`, to match the cross sums in
        // withEdges(), which take each bin whole.
        if (hz < levelTopHz)
            of.timed.push_back ({ hz, span.lo, span.hi });
    }

    return of;
}

EdgeFigures withEdges (const FoldJudge& judge, const Bins& ofFold, EdgeBins edges)
{
    const auto& bands = judge.bands;
    std::vector<double> differences, centres;
    std::size_t count = 0;
    EdgeFigures of;

    for (double hz = lowestHz; hz / FoldBands::halfSixth < bands.heardTop; hz *= FoldBands::sixth)
    {
        const auto span = spanOf (judge, hz, edges);
        const auto lo = span.lo, hi = span.hi;
        double energy = 0, ofReference = 0, crossRe = 0, crossIm = 0;

        for (auto k = lo; k <= hi; ++k)
        {
            const double yr = ofFold.re[k], yi = ofFold.im[k], rr = judge.reference.re[k], ri = judge.reference.im[k];
            const double share = shareOf (judge, span, k, edges);
            energy += share * (yr * yr + yi * yi);
            ofReference += share * judge.power[k];
            crossRe += yr * rr + yi * ri;
            crossIm += yi * rr - yr * ri;
        }

        // A band without energy has no ratio to take the logarithm of. It is left out of `delays`
        // too, so two folds' lists may differ in length.
        if (energy <= 0 || ofReference <= 0)
            continue;

        differences.push_back (10 * std::log10 (energy / ofReference));
        centres.push_back (hz);

        if (hz < levelTopHz)
        {
            // Centres only rise, so the first `count` differences are those of the bands below
            // levelTopHz.
            ++count;
            const double turn = std::atan2 (crossIm, crossRe);
            const double delay = std::abs (turn) / (2 * std::numbers::pi * hz) * bands.targetRate;
            // A positive turn means the fold leads, hence the minus sign: a turn of -0.1 rad at
            // 1000 Hz and a rate of 48000 gives a lag of about 0.76 samples.
            of.delays.push_back (-turn / (2 * std::numbers::pi * hz) * bands.targetRate);

            if (delay > of.delay)
            {
                of.delay = delay;
                of.latestHz = hz;
                of.latestAhead = turn > 0;
            }
        }
    }

    of.miss = missOfBands (differences, centres, count, bands);
    return of;
}

bool sameLatestBand (const EdgeFigures& of, const EdgeFigures& as)
{
    // Exact comparison works because every centre comes from the same repeated multiplication from
    // 80 Hz.
    return of.latestHz == as.latestHz && of.latestAhead == as.latestAhead;
}

bool keepsEachBandsTime (const EdgeFigures& of, const EdgeFigures& as)
{
    if (of.delays.size() != as.delays.size())
        return false;

    const double free = std::max (as.delay - 2 * readingsApart, 0.0);

    for (std::size_t t = 0; t < as.delays.size(); ++t)
    {
        // Mirrors the band so that its side in `as` is positive. With `free` at 0.4, a band at
        // -0.6 in `as` may lie from -0.6 to 0.4.
        const double side = as.delays[t] >= 0 ? 1 : -1, onItsSide = side * of.delays[t];

        if (onItsSide > std::max (std::abs (as.delays[t]), free) || onItsSide < -free)
            return false;
    }

    return true;
}

bool keepsEdgesAsWell (const EdgeFigures& of, const EdgeFigures& as, double byDb, double byDelay)
{
    return std::abs (of.miss.levelDb) <= std::abs (as.miss.levelDb) - byDb && of.miss.shapeDb <= as.miss.shapeDb - byDb
           && of.miss.wideShapeDb <= as.miss.wideShapeDb - byDb
           && of.delay <= as.delay - (sameLatestBand (of, as) ? byDelay : 2 * byDelay);
}

bool shapedAsWellAsEither (const EdgeFigures& of, const EdgeFigures& one, const EdgeFigures& other)
{
    return std::abs (of.miss.levelDb) <= std::max (std::abs (one.miss.levelDb), std::abs (other.miss.levelDb))
           && of.miss.shapeDb <= std::max (one.miss.shapeDb, other.miss.shapeDb)
           && of.miss.wideShapeDb <= std::max (one.miss.wideShapeDb, other.miss.wideShapeDb);
}

bool keepsEdgesAndHeardAsWell (const EdgeFigures& of, const EdgeFigures& as, double marginDb, double byDb,
                               double byDelay)
{
    // `byDb` tightens the margin as well: with a margin of 1 dB and `byDb` of 0.1, a fold passes
    // up to 0.9 dB where `as` has 0.4, and up to 1.2 where it has 1.3.
    return keepsEdgesAsWell (of, as, byDb, byDelay) && of.miss.heardDb <= std::max (marginDb, as.miss.heardDb) - byDb;
}
} // namespace dsp1d::ResponseFold
