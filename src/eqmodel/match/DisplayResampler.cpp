/*
 * Resampling is split in two, so that the costly part runs only on changes. New margins or a new
 * sample rate rebuild a table that holds one fractional bin position per point, and resample()
 * then only looks up and interpolates. Until setMargins() has accepted a layout the table is
 * empty, and resample() writes nothing.
 */
#include "eqmodel/match/DisplayResampler.h"

#include <algorithm>
#include <cmath>

namespace eqmatchui
{
void DisplayResampler::setMargins (int width, int left, int right)
{
    if (width <= left + right)
        return;

    leftRatio = double (left) / width;
    rightRatio = double (right) / width;
    // A width of 800 with margins of 100 gives ratios of 0.125, so 750 of 1000 points are usable.
    // The minimum of 1 keeps rebuild() from dividing by zero.
    numUsablePoints = std::max (int ((1.0 - leftRatio - rightRatio) * numPoints), 1);
    rebuild();
}

void DisplayResampler::setSampleRate (double newRate)
{
    sampleRate = newRate;

    if (isReady())
        rebuild();
}

void DisplayResampler::rebuild()
{
    binPositions.resize (std::size_t (numPoints));

    for (std::size_t i = 0; i < binPositions.size(); ++i)
    {
        const double position = (double (i) - numPoints * leftRatio) / numUsablePoints;
        // Half the sample rate lands on numBins, one past the last bin.
        binPositions[i] = 2.0 * axis.positionToFreq (position, false) / sampleRate * numBins;
    }
}

void DisplayResampler::resample (std::span<const float> bins, std::span<float> points, float fill) const noexcept
{
    const auto valueAt = [&] (double position)
    {
        // Negated so that NaN gets the fill too, as does every position when there are no bins.
        if (!(position >= 0.0 && position <= double (bins.size()) - 1.0))
            return fill;

        const double lower = std::floor (position), upper = std::ceil (position);
        return std::lerp (bins[std::size_t (lower)], bins[std::size_t (upper)], float (position - lower));
    };

    for (std::size_t i = 0; i < std::min (points.size(), binPositions.size()); ++i)
        points[i] = valueAt (binPositions[i]);
}

double DisplayResampler::freqToDisplayPosition (double hz) const noexcept
{
    return (axis.freqToPosition (hz, true) + leftRatio) / (leftRatio + 1.0 + rightRatio);
}
} // namespace eqmatchui
