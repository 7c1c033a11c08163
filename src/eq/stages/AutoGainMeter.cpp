/*
 * Averages an EQ response in decibels over fixed, weighted frequencies and returns the opposite
 * gain. prepare() sizes the response and scales the frequencies to the sample rate. For each
 * measurement the caller then multiplies its bands into what resetResponse() returns, and
 * compute() reads the product.
 */
#include "eq/stages/AutoGainMeter.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
struct Point
{
    double hertz, weight;
};

// The last point lies beyond any Nyquist frequency, where an analog design has its final level.
// clang-format off
    constexpr std::array<Point, AutoGainMeter::numPoints> points { {
        { 20, 0.7 },   { 30, 0.7 },   { 40, 1.0 },   { 50, 1.2 },   { 60, 1.4 },    { 80, 1.4 },    { 100, 1.5 },
        { 150, 1.8 },  { 200, 1.65 }, { 300, 1.6 },  { 400, 1.4 },  { 500, 1.3 },   { 600, 1.2 },   { 700, 1.1 },
        { 800, 1.1 },  { 1000, 1.0 }, { 1500, 1.3 }, { 2000, 1.5 }, { 2500, 1.5 },  { 3000, 1.3 },  { 4000, 1.15 },
        { 5000, 1.0 }, { 6000, 0.9 }, { 8000, 0.9 }, { 9000, 0.8 }, { 12000, 0.7 }, { 16000, 0.7 }, { 200000, 0.7 },
    } };
// clang-format on

// A deep cut takes away little more loudness than a moderate one.
constexpr double deepestCutDb = -9.0, highestBoostDb = 30.0;
constexpr double negligibleDb = 0.1, maxCorrectionDb = 12.0;
} // namespace

void AutoGainMeter::prepare (double sampleRate, int channels)
{
    response.resize (channels, numPoints);
    std::ranges::transform (points, frequencies.begin(), [=] (Point point) { return point.hertz / sampleRate; });
}

AudioBufferView<MyComplex<double>> AutoGainMeter::resetResponse() noexcept
{
    // One is neutral in a product, so a row that no band touches reads as 0 dB.
    response.view().fill ({ 1.0, 0.0 });
    return response;
}

double AutoGainMeter::compute() noexcept
{
    double weightedSum = 0.0, totalWeight = 0.0;

    for (std::size_t i = 0; i < points.size(); ++i)
    {
        double loudest = 0.0;

        for (int row = 0; row < response.rows(); ++row)
            loudest = std::max (loudest, std::hypot (response[row][i].re, response[row][i].im));

        // The logarithm of a zero magnitude is minus infinity, which the clamp turns into -9 dB,
        // so a notch right on a point cannot swamp the mean.
        weightedSum += points[i].weight * std::clamp (20.0 * std::log10 (loudest), deepestCutDb, highestBoostDb);
        totalWeight += points[i].weight;
    }

    const double meanDb = weightedSum / totalWeight;
    // A mean of +3 dB gives -3, one of +20 stops at -12, and one of 0.05 gives exactly 0.
    lastGainDb = std::abs (meanDb) < negligibleDb ? 0.0 : std::clamp (-meanDb, -maxCorrectionDb, maxCorrectionDb);
    return lastGainDb;
}
} // namespace dsp1d
