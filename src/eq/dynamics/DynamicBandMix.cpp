#include "eq/dynamics/DynamicBandMix.h"

#include "dsp/math/FastMath.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
// The same approximation for the ends as for the gains between them, so that the ends are met exactly.
DynamicBandMix::Gain::Gain (double decibels) noexcept : db (decibels), factor (fastDbToGainDouble (decibels)) {}

DynamicBandMix::Paths<double> DynamicBandMix::weightsAt (double position) const noexcept
{
    Paths<double> weights;

    const auto& limit = position >= 0.0 ? above : below;
    auto& limitWeight = position >= 0.0 ? weights.above : weights.below;
    const Gain wanted (still.db + std::abs (position) * (limit.db - still.db));

    const auto blend = [&] (double& fromWeight, double from, double& toWeight, double to)
    {
        toWeight = from == to ? 0.0 : std::clamp ((wanted.factor - from) / (to - from), 0.0, 1.0);
        fromWeight = 1.0 - toWeight;
    };

    if (limit.db * still.db >= 0.0)
        blend (weights.still, still.factor, limitWeight, limit.factor);
    else if (wanted.db * still.db > 0.0)
        blend (weights.still, still.factor, weights.dry, 1.0);
    else
        blend (weights.dry, 1.0, limitWeight, limit.factor);

    return weights;
}

void DynamicBandMix::process (AudioBufferView<double> out, AudioBufferView<const double> positions,
                              const Paths<AudioBufferView<const double>>& x) const noexcept
{
    for (int i = 0; i < out.length; ++i)
    {
        const auto w = weightsAt (positions[0][i]);

        for (int c = 0; c < out.rows; ++c)
            out[c][i] =
                w.above * x.above[c][i] + w.below * x.below[c][i] + w.still * x.still[c][i] + w.dry * x.dry[c][i];
    }
}
} // namespace dsp1d
