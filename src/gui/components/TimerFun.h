#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace agui
{
/** A message-thread timer made of function objects. Any of them may destroy the timer. */
class TimerFun : public juce::Timer
{
public:
    using Function = std::function<void (TimerFun&)>;

    explicit TimerFun (int tickIntervalMs, Function tick = {}) : onTick (std::move (tick)), intervalMs (tickIntervalMs)
    {}

    /** Runs `onStart`, then starts ticking. */
    void start();

    /** Stops ticking, then runs `onStop`. */
    void stop();

    void timerCallback() override;

    Function onStart, onTick, onStop;
    int intervalMs;
    bool stopAfterTick = false; ///< cleared by the tick that it stops

private:
    /** False if the function destroyed the timer. */
    bool run (Function function);

    JUCE_DECLARE_WEAK_REFERENCEABLE (TimerFun)
};
} // namespace agui
