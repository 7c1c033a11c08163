#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** The progress of one animation, advanced by the `AnimationTicker`. Always held by a `Ptr`. Any thread. */
class ProgLite : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ProgLite>;

    /** Sets the progress to 0 and leaves it there. */
    void stop() noexcept;

    /** Cycles run so far. It ends at exactly the repeat count. */
    std::atomic<float> progress { 0.0f };

private:
    friend class AnimationTicker;
    using Clock = std::chrono::steady_clock;

    /** Updates the progress; true once the animation is over. */
    bool advanceTo (Clock::time_point now) noexcept;

    std::atomic<bool> stopRequested { false };

    // Guarded by the ticker's lock.
    Clock::time_point startTime;
    float durationMs = 0.0f;
    int repeatCount = 0;
};

/** The one thread that advances every running animation by the clock, about once a millisecond.

    It never touches a component: the user interface reads the progress from its own timers. It sleeps while idle.
*/
class AnimationTicker
{
public:
    /** Throws `std::system_error` if the thread cannot be started. */
    static AnimationTicker& instance();

    /** Starts or restarts an animation `startOffset` cycles in. A negative repeat count never ends. Any thread. */
    void start (ProgLite& animation, float durationMs, int repeatCount, float startOffset);

private:
    AnimationTicker();
    ~AnimationTicker();

    void threadEntry();

    std::mutex lock;
    std::condition_variable wakeUp;
    bool stopFlag = false;
    std::vector<ProgLite::Ptr> activeAnimations;
    std::thread thread; // last, so that it starts when all the rest exists
};
