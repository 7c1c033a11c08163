#pragma once

#include <juce_core/juce_core.h>

namespace agui
{
/** Turns wheel movement into whole steps through a list. The first notch of a burst always moves one step. */
struct WheelStepper
{
    /** The signed number of steps for one wheel event: negative for a positive delta, unless `reversed`. */
    int takeSteps (float delta, juce::int64 nowMs = juce::Time::currentTimeMillis()) noexcept;

    juce::int64 lastEventMs = 0;
    float accumulated = 0.0f;
    bool reversed = false;
};
} // namespace agui
