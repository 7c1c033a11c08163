#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dsp1d::ResponseFold
{
/** Where the fold must hold a response, in Hz of the new rate. */
struct FoldBands
{
    static constexpr double sixth = 1.122462048309373; // 2^(1/6)
    static constexpr double halfSixth = 1.059463094359295;

    double targetRate, fileNyquist;
    double timingTop; // below it the phase counts as much as the level
    double heardTop;  // the highest centre of a sixth-octave band that is heard may lie up to here
    double fitTop;    // the upper edge of the highest sixth-octave band that is heard, or the top of what is heard
    double shapedTop; // the upper edge of the highest band whose centre lies below the timing band's top

    FoldBands (double newRate, double nyquist) : targetRate (newRate), fileNyquist (nyquist)
    {
        constexpr double lowestHz = 80, audibleTopHz = 20000, shapeTopHz = 16000;
        constexpr double keptNyquistShare = 0.95, timingNyquistShare = 0.75;
        heardTop = std::min (audibleTopHz, keptNyquistShare * fileNyquist);
        double centre = lowestHz;

        while (centre * sixth <= heardTop)
            centre *= sixth;

        fitTop = std::min (std::max (centre * halfSixth, heardTop), fileNyquist);
        timingTop = std::min (shapeTopHz, timingNyquistShare * fileNyquist);

        for (centre = lowestHz; centre * sixth < timingTop;)
            centre *= sixth;

        shapedTop = std::min (centre * halfSixth, fitTop);
    }
};

/** A sixth-octave band that is heard, on the bins of a transform that judge it: its centre, its first and last bins,
    the share of each of those two that counts in it, and whether it is the band cut at the top of what is heard,
    whose bins count by their shares. */
struct HeardBins
{
    double hz;
    std::size_t lo, hi;
    double loShare = 1, hiShare = 1;
    bool cut = false;

    double shareOf (std::size_t k) const noexcept { return k == lo ? loShare : k == hi ? hiShare : 1.0; }

    /** The sum of `perBin` over the band's bins, each by its share. */
    double in (const std::vector<double>& perBin) const noexcept
    {
        double sum = 0;

        for (auto k = lo; k <= hi; ++k)
            sum += shareOf (k) * perBin[k];

        return sum;
    }
};

/** Every sixth-octave band from 80 Hz that starts below `heardTop`, the one whose centre lies above it only up to
    there, on `bins` bins of `binHz`. */
inline std::vector<HeardBins> heardBins (double heardTop, double binHz, std::size_t bins)
{
    constexpr double lowestHz = 80;
    const auto last = static_cast<long> (bins) - 1;
    const auto bin = [&] (double k) { return static_cast<std::size_t> (std::clamp (static_cast<long> (k), 0L, last)); };
    std::vector<HeardBins> heard;

    for (double hz = lowestHz; hz / FoldBands::halfSixth < heardTop; hz *= FoldBands::sixth)
    {
        const double lower = hz / FoldBands::halfSixth, upper = hz <= heardTop ? hz * FoldBands::halfSixth : heardTop;

        // The band cut at the top of what is heard may span only a few bins, where whole edge bins in or out would
        // move its level by a good part of a decibel that a finer transform does not see: each bin counts by the
        // share of its width that lies in the band. Past the transform's Nyquist, as at the lowest rates, every band
        // is judged on the Nyquist's bin alone, whole.
        if (hz <= heardTop || heardTop / binHz > static_cast<double> (last))
        {
            const auto lo = bin (std::ceil (lower / binHz));
            heard.push_back ({ hz, lo, std::max (lo, bin (upper / binHz)) });
            continue;
        }

        const auto lo = bin (std::round (lower / binHz)), hi = bin (std::round (heardTop / binHz));
        const auto share = [&] (std::size_t k)
        {
            const double from = std::max (lower, (static_cast<double> (k) - 0.5) * binHz);
            const double to = std::min (heardTop, (static_cast<double> (k) + 0.5) * binHz);
            return std::max (0.0, to - from) / binHz;
        };
        heard.push_back ({ hz, lo, hi, share (lo), share (hi), true });
    }

    return heard;
}
} // namespace dsp1d::ResponseFold
