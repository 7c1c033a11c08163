#include "framework/ir/IRNormalizer.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace dsp1d
{
ABuffer<float> IRNormalizer::process (View input, float, float)
{
    constexpr float silentEnergy = 1.0e-8f;
    ABuffer<float> output (input);

    if (!enabled->isOn())
        return output;

    float energy = 0.0f;

    for (int row = 0; row < input.rows; ++row)
        energy = std::max (energy, std::inner_product (input[row], input[row] + input.length, input[row], 0.0f));

    if (energy >= silentEnergy)
        output.view().scale (1.0f / std::sqrt (std::numbers::pi_v<float>) / std::sqrt (energy));

    return output;
}
} // namespace dsp1d
