#include "framework/ir/IRNormalizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace dsp1d
{
namespace
{
/** The largest sum of squares of a channel, of the samples times 2 to the power of -`exponent`. Such a scale is
    exact, so that a loud response sums as the same response at a sane level does.
*/
float largestEnergy (ImpulseResponse::View samples, int exponent = 0)
{
    float energy = 0.0f;

    // One after the other, as the sum always was.
    const auto addSquare = [exponent] (float sum, float x)
    {
        const float scaled = std::ldexp (x, -exponent);
        return sum + scaled * scaled;
    };

    for (int row = 0; row < samples.rows; ++row)
        energy = std::max (energy, std::accumulate (samples[row], samples[row] + samples.length, 0.0f, addSquare));

    return energy;
}
} // namespace

ABuffer<float> IRNormalizer::process (View input, float sampleRate, float rawRate)
{
    constexpr float silentEnergy = 1.0e-8f;

    if (!enabled->isOn())
        return passOn();

    // Measured on the response at its own rate, the gain is one at every session rate, and owes nothing to what the
    // change of rate adds or takes away above the band that both rates carry.
    const auto source = getChainSource();
    const auto measured = source.isEmpty() ? input : source;
    const float measuredRate = source.isEmpty() ? sampleRate : rawRate;

    // The squares of a loud response, or their sum, would overflow. So its samples are summed as if they were below
    // 512, and the gain is scaled back: the same gain, to the bit, as of a sum that did not overflow.
    constexpr int highestExponent = 8;
    const float peak = std::max (measured.peak(), std::numeric_limits<float>::min());
    const int exponent = std::max (0, std::ilogb (peak) - highestExponent);
    const float energy = largestEnergy (measured, exponent) * (measuredRate / referenceRateHz);

    if (energy < silentEnergy)
        return passOn();

    ABuffer<float> output (input);
    output.view().scale (std::ldexp (1.0f / std::sqrt (std::numbers::pi_v<float>) / std::sqrt (energy), -exponent));
    return output;
}
} // namespace dsp1d
