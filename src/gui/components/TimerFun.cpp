#include "gui/components/TimerFun.h"

#include <utility>

namespace agui
{
void TimerFun::start()
{
    if (run (onStart))
        startTimer (intervalMs);
}

void TimerFun::stop()
{
    stopTimer();
    run (onStop);
}

void TimerFun::timerCallback()
{
    if (run (onTick) && std::exchange (stopAfterTick, false))
        stop();
}

// A copy, since the function may destroy the timer that holds it.
bool TimerFun::run (Function function) // NOLINT(performance-unnecessary-value-param)
{
    const juce::WeakReference<TimerFun> self (this);

    if (function)
        function (*this);

    return self != nullptr;
}
} // namespace agui
