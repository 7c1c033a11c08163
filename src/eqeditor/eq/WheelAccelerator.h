#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace equi
{
/** Scales the steps of a mouse wheel by the speed at which it turns. Message thread. */
class WheelAccelerator
{
public:
    /** There is one wheel, however many panels there are. */
    static WheelAccelerator& instance() noexcept
    {
        static WheelAccelerator accelerator;
        return accelerator;
    }

    float step (float delta, juce::int64 nowMs = juce::Time::currentTimeMillis()) noexcept
    {
        const auto elapsedMs = std::max<juce::int64> (1, nowMs - std::exchange (previousMs, nowMs));
        const float s = (std::abs (delta) + std::exchange (previousStep, std::abs (delta))) / float (elapsedMs);

        // A parabola, so that the bursts of a free-spinning wheel are slow again.
        return delta * std::clamp (29.75f * s - 360.6f * s * s - 0.07009f, minFactor, maxFactor);
    }

private:
    static constexpr float minFactor = 0.04f, maxFactor = 0.6f;

    juce::int64 previousMs = 0;
    float previousStep = 0.0f;
};
} // namespace equi
