/*
 * Advances animations by the clock on one background thread. start() sets an animation's timing
 * under the lock, lists it and wakes the thread, which recomputes the progress in each pass and
 * drops what is over. stop() takes no lock: it only sets atomics, and the next pass removes the
 * animation.
 */
#include "gui/animation/AnimationTicker.h"

#include <algorithm>

// The flag goes up before the progress is cleared. As advanceTo() tests the flag again after its
// own write, 0 is what remains in either order.
void ProgLite::stop() noexcept
{
    stopRequested = true;
    progress = 0.0f;
}

bool ProgLite::advanceTo (Clock::time_point now) noexcept
{
    if (stopRequested)
    {
        progress = 0.0f;
        return true;
    }

    // With 100 ms per cycle, 250 ms give 2.5 cycles. A repeat count of 2 makes that over, with the
    // progress set to 2; a count of -1 lets it run on.
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds> (now - startTime).count();
    const auto cycles = float (elapsedMs) / durationMs;
    // The negated test also ends an animation whose duration is zero or NaN.
    const bool isOver = !(durationMs > 0.0f) || (repeatCount >= 0 && cycles >= float (repeatCount));

    progress = isOver ? float (std::max (repeatCount, 0)) : cycles;

    // A stop that came in between must not be overwritten by a final value.
    if (stopRequested)
        progress = 0.0f;

    return isOver;
}

AnimationTicker& AnimationTicker::instance()
{
    static AnimationTicker ticker;
    return ticker;
}

AnimationTicker::AnimationTicker() : thread ([this] { threadEntry(); }) {}

AnimationTicker::~AnimationTicker()
{
    {
        // Setting the flag under the lock keeps the thread from missing it between its test and
        // its wait.
        const std::scoped_lock guard (lock);
        stopFlag = true;
    }

    wakeUp.notify_one();
    thread.join();
}

void AnimationTicker::start (ProgLite& animation, float durationMs, int repeatCount, float startOffset)
{
    const std::scoped_lock guard (lock);

    // The start is moved into the past: an offset of 0.25 at 200 ms puts it 50 ms back.
    animation.startTime = ProgLite::Clock::now() - std::chrono::milliseconds (juce::int64 (durationMs * startOffset));
    animation.durationMs = durationMs;
    animation.repeatCount = repeatCount;
    animation.progress = 0.0f;
    animation.stopRequested = false;

    // A restarted animation may still be listed, and a second entry would advance it twice per
    // pass.
    if (std::ranges::none_of (activeAnimations, [&] (const auto& active) { return active.get() == &animation; }))
        activeAnimations.emplace_back (&animation);

    wakeUp.notify_one();
}

void AnimationTicker::threadEntry()
{
    std::unique_lock guard (lock);

    while (!stopFlag)
    {
        const auto now = ProgLite::Clock::now();
        std::erase_if (activeAnimations, [now] (const auto& animation) { return animation->advanceTo (now); });

        // Both waits release the lock, which lets start() in. An early wake-up merely costs one
        // more pass.
        if (activeAnimations.empty())
            wakeUp.wait (guard);
        else
            wakeUp.wait_for (guard, std::chrono::milliseconds (1));
    }
}
