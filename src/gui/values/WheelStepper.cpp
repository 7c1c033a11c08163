/*
 * Turns wheel deltas into whole list steps, moving at once when a burst starts and then only as
 * gathered distance fills a step.
 */
#include "gui/values/WheelStepper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace agui
{
int WheelStepper::takeSteps (float delta, juce::int64 nowMs) noexcept
{
    constexpr float deltaPerStep = 0.23f;
    constexpr juce::int64 burstGapMs = 100;

    if (delta == 0.0f || !std::isfinite (delta))
        return 0;

    // Deltas of 0.1 sent 20 ms apart give one step, then gather 0.1, 0.2 and 0.3, which steps
    // again and keeps 0.07.
    const bool startsBurst = nowMs - std::exchange (lastEventMs, nowMs) > burstGapMs;
    const auto sign = delta > 0.0f ? 1.0f : -1.0f;

    // The distance gathered in the delta's own direction.
    auto distance = startsBurst ? std::max (0.0f, std::abs (delta) - deltaPerStep)
                                : std::max (0.0f, accumulated * sign) + std::abs (delta);
    auto steps = startsBurst ? 1 : 0;

    for (; distance >= deltaPerStep; distance -= deltaPerStep)
        ++steps;

    accumulated = distance * sign;
    return (delta > 0.0f) == reversed ? steps : -steps;
}
} // namespace agui
