#include "framework/ir/IRNormalizer.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>

namespace dsp1d
{
ABuffer<float> IRNormalizer::process (View input, float sampleRate, float rawRate)
{
    constexpr double silentEnergy = 1.0e-8;
    ABuffer<float> output (input);

    if (!enabled->isOn())
        return output;

    // The gain that the response has at its own rate, where the chain started from it. Measured on what was
    // resampled, the energy would include what the change of rate adds above the band that both rates carry.
    const auto source = getChainSource();
    const auto measured = source.isEmpty() ? input : source;
    const double samplesPerSource = source.isEmpty() ? static_cast<double> (sampleRate) / rawRate : 1.0;

    // In double, as the squares of a loud response, and their sum, overflow a float.
    double energy = 0.0;

    for (int row = 0; row < measured.rows; ++row)
        energy = std::max (energy, std::transform_reduce (measured[row], measured[row] + measured.length, 0.0,
                                                          std::plus<>(), [] (double x) { return x * x; }));

    energy *= samplesPerSource;

    if (energy >= silentEnergy)
        output.view().scale (static_cast<float> (1.0 / std::sqrt (std::numbers::pi * energy)));

    return output;
}
} // namespace dsp1d
