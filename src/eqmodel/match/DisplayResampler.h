#pragma once

#include "dsp/display/FreqAxis.h"
#include "dsp/math/SampleTime.h"

#include <span>
#include <vector>

namespace eqmatchui
{
/** Turns the bins of a spectrum into points that are evenly spread over the width of a panel, between whose margins a
    frequency axis lies. Its owner serialises the calls.
*/
class DisplayResampler
{
public:
    /** The axis must outlive the resampler. */
    DisplayResampler (int binCount, int pointCount, const dsp1d::FreqAxis& frequencyAxis)
        : numBins (binCount), numPoints (pointCount), axis (frequencyAxis)
    {}

    /** In pixels. Ignored if the margins leave no room between them. */
    void setMargins (int width, int left, int right);
    void setSampleRate (double);

    /** True once there are margins. */
    bool isReady() const noexcept { return !binPositions.empty(); }

    /** Interpolates linearly. Points beyond the last bin get `fill`. Does nothing until the resampler is ready. */
    void resample (std::span<const float> bins, std::span<float> points, float fill) const noexcept;

    /** Roughly the fraction of the panel's width that lies below the frequency. */
    double freqToDisplayPosition (double hz) const noexcept;

private:
    void rebuild();

    const int numBins, numPoints;
    const dsp1d::FreqAxis& axis;
    double leftRatio = 0.0, rightRatio = 0.0, sampleRate = dsp1d::defaultSampleRate;
    int numUsablePoints = 0;
    std::vector<double> binPositions;
};
} // namespace eqmatchui
