/*
 * Turns a position into weights for four parallel signals and sums them sample by sample.
 * setLimits() stores the gains of both sides as decibels and as linear factors; weightsAt() picks
 * the side by the sign of the position and finds which two signals enclose the wanted gain.
 */
#include "eq/dynamics/DynamicBandMix.h"

#include "dsp/math/FastMath.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
// The factors come from the same approximation as the gains between them, so that the ends are met exactly.
void DynamicBandMix::Limit::set (double limitDecibels, double staticDecibels) noexcept
{
    limitDb = limitDecibels;
    staticDb = staticDecibels;
    limitFactor = fastDbToGainDouble (limitDb);
    staticFactor = fastDbToGainDouble (staticDb);

    // The comparisons are strict, so a gain of exactly 0 dB counts as sameSign and leaves the dry
    // path out.
    if (limitDb > 0.0 && staticDb < 0.0)
        kind = Kind::upFromCut;
    else if (limitDb < 0.0 && staticDb > 0.0)
        kind = Kind::downFromBoost;
    else
        kind = Kind::sameSign;
}

void DynamicBandMix::setLimits (double aboveDb, double belowDb, double staticDb) noexcept
{
    above.set (aboveDb, staticDb);
    below.set (belowDb, staticDb);
}

DynamicBandMix::Paths<double> DynamicBandMix::weightsAt (double position) const noexcept
{
    // All four weights start at 0; the blend below fills in two of them.
    Paths<double> weights;

    const auto& limit = position >= 0.0 ? above : below;
    auto& limitWeight = position >= 0.0 ? weights.above : weights.below;
    const double amount = std::abs (position);
    const double wantedDb = (1.0 - amount) * limit.staticDb + amount * limit.limitDb;
    const double wanted = fastDbToGainDouble (wantedDb);

    // Linear in the factors between two paths, so that the gain at the centre is the one wanted.
    const auto blend = [&] (double& fromWeight, double from, double& toWeight, double to)
    {
        // Equal factors would give 0/0, so the first path then takes all the weight. The clamp
        // also holds positions beyond ±1 at the limit filter.
        toWeight = from == to ? 0.0 : std::clamp ((wanted - from) / (to - from), 0.0, 1.0);
        fromWeight = 1.0 - toWeight;
    };

    switch (limit.kind)
    {
        case Limit::Kind::sameSign: blend (weights.still, limit.staticFactor, limitWeight, limit.limitFactor); break;
        case Limit::Kind::upFromCut:
            // From -6 dB to +6 dB, position 0.75 wants +3 dB, a factor of about 1.41. Between dry
            // at 1 and the limit at about 2.0 that is a weight of 0.41 for the limit and 0.59 for
            // dry. Around 0 dB both branches lean on dry, so the change of pair makes no jump.
            if (wantedDb >= 0.0)
                blend (weights.dry, 1.0, limitWeight, limit.limitFactor);
            else
                blend (weights.still, limit.staticFactor, weights.dry, 1.0);
            break;
        case Limit::Kind::downFromBoost:
            if (wantedDb >= 0.0)
                blend (weights.dry, 1.0, weights.still, limit.staticFactor);
            else
                blend (limitWeight, limit.limitFactor, weights.dry, 1.0);
            break;
    }

    return weights;
}

void DynamicBandMix::process (AudioBufferView<double> out, AudioBufferView<const double> positions,
                              const Paths<AudioBufferView<const double>>& x) const noexcept
{
    for (int i = 0; i < out.length; ++i)
    {
        // One set of weights serves all channels of a sample. The four inputs are read before the
        // output at that index is written, which is what lets `out` share memory with one of them.
        const auto w = weightsAt (positions[0][i]);

        for (int c = 0; c < out.rows; ++c)
            out[c][i] =
                w.above * x.above[c][i] + w.below * x.below[c][i] + w.still * x.still[c][i] + w.dry * x.dry[c][i];
    }
}
} // namespace dsp1d
