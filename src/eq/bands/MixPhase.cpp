/*
 * Splits a band's gain between its recursive filter and the FIR by frequency.
 */
#include "eq/bands/MixPhase.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp1d
{
MixCrossover MixCrossover::ofChoice (int index) noexcept
{
    constexpr std::array<MixCrossover, 6> choices { {
        { 8000.0, 20000.0, 63 },
        { 4000.0, 12000.0, 127 },
        { 2000.0, 8000.0, 255 },
        { 1000.0, 4000.0, 511 },
        { 500.0, 2000.0, 1023 },
        { 250.0, 1000.0, 2047 },
    } };

    // A negative index wraps to a huge value here, so one comparison sends it to the first choice
    // too.
    const auto place = static_cast<std::size_t> (index);
    return choices[place < choices.size() ? place : 0];
}

double mixPhaseCrossoverWeight (double frequency, double sampleRate, PhaseMode mode, int crossoverIndex) noexcept
{
    const auto crossover = MixCrossover::ofChoice (crossoverIndex);
    const double lower = crossover.lowerHz;
    const double upper = std::min (crossover.upperHz, sampleRate / 2.0);

    if (mode != PhaseMode::mix || upper <= lower)
        return 1.0;

    // With choice 3 (1000 to 4000 Hz), a band at 2000 Hz gets 1 - 1 / 2 = 0.5. Equal corners would
    // divide by zero, but have returned above.
    return 1.0 - std::log2 (std::clamp (frequency, lower, upper) / lower) / std::log2 (upper / lower);
}
} // namespace dsp1d
