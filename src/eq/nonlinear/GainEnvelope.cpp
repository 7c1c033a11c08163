/*
 * Turns the settings into a share, a rise and a fall coefficient for each follower. The law's
 * shape is set first, then the fits made with it, then the followers that read the fits. New
 * settings leave the states alone; a new sample rate clears them.
 */
#include "eq/nonlinear/GainEnvelope.h"

#include <algorithm>

namespace dsp1d
{
GainEnvelope::GainEnvelope (double maxRiseMs, double maxFallMs) noexcept
    : riseFit (law, maxRiseMs), fallFit (law, maxFallMs)
{
    updateFollowers();
}

void GainEnvelope::setSampleRate (double sampleRate) noexcept
{
    riseFit.setSampleRate (sampleRate);
    fallFit.setSampleRate (sampleRate);
    updateFollowers();
    reset();
}

void GainEnvelope::setSettings (const Settings& newSettings) noexcept
{
    settings = newSettings;
    law.setShape (settings.lawShape);
    riseFit.refit();
    fallFit.refit();
    updateFollowers();
}

void GainEnvelope::reset() noexcept
{
    for (auto& follower : followers)
        follower.state = ChannelPair {};
}

void GainEnvelope::updateFollowers() noexcept
{
    // The base time is limited before it is weighted: 128.48 ms with weights 0.16, 0.359 and 0.602
    // gives the first follower 0.16 / 1.121 of it, about 18.3 ms.
    const auto coefficient = [] (const TimeConstantFit& fit, double weight, double baseMs)
    { return bothChannels (fit.coefficient (weight * std::clamp (baseMs, 0.0, fit.getMaxTimeMs()))); };

    for (std::size_t k = 0; k < followers.size(); ++k)
    {
        followers[k].share = bothChannels (settings.targetWeights[k]);
        followers[k].rise = coefficient (riseFit, settings.riseWeights[k], settings.riseBaseMs);
        followers[k].fall = coefficient (fallFit, settings.fallWeights[k], settings.fallBaseMs);
    }
}
} // namespace dsp1d
