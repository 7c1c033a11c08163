#pragma once

#include "core/singletons/SharedSingleton.h"
#include "core/threads/CriticalSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <optional>

namespace agui
{
class RenderTrigger;

/** The one timer that ticks the render triggers of all displays in the process, on the message thread. */
class OpenGLRenderTriggerThreadManager : private juce::Timer
{
public:
    static constexpr int framesPerSecond = 30;
    static constexpr int intervalMs = 1000 / framesPerSecond;

    OpenGLRenderTriggerThreadManager() { startTimer (intervalMs); }
    ~OpenGLRenderTriggerThreadManager() override { stopTimer(); }

    /** Message thread. */
    void addTrigger (RenderTrigger& trigger);
    void removeTrigger (RenderTrigger& trigger);

private:
    void timerCallback() override;

    basekit::CriticalSection lock;
    juce::Array<RenderTrigger*> triggers;
};

/** Decides, tick by tick, whether a display renders a frame.

    It does when one was requested, when the mouse moves over the display, when the owner's own test says so, and at
    least once a second.
*/
class RenderTrigger
{
public:
    /** Message thread. `renderFrame` is called on the message thread. */
    RenderTrigger (juce::Component& master, std::function<void()> renderFrame);
    ~RenderTrigger();

    /** Whether ticks decide anything; at first they do not. Any thread, and it never waits: a context's thread uses it
        while the message thread may be in the middle of a tick. */
    void setTicking (bool shouldTick) noexcept { ticking = shouldTick; }

    /** Any thread. A request never lowers the number of frames to come, and a positive time gives at least one. */
    void requestFrame() noexcept { raisePendingFramesTo (1); }
    void requestFramesFor (juce::int64 milliseconds) noexcept;
    int getPendingFrames() const noexcept { return pendingFrames; }

    /** The test is asked on the message thread, when there is no other reason to render. It must be cheap. */
    void setNeedsRenderCallback (std::function<bool()> callback);

    /** Message thread. The time is that of a steady clock. Does nothing while the trigger is not ticking. */
    void tick (juce::int64 nowMs);

private:
    static constexpr juce::int64 longestPauseMs = 1000;

    void raisePendingFramesTo (int frames) noexcept;
    bool hasReasonToRender();
    bool ownerNeedsRender();

    miniwl::SharedSingleton<OpenGLRenderTriggerThreadManager>::User manager;
    juce::Component& master;
    const std::function<void()> renderFrame;

    juce::Point<int> lastMousePosition;
    std::optional<juce::int64> lastRenderTime;
    std::atomic<int> pendingFrames { 0 };
    std::atomic<bool> ticking { false };

    basekit::CriticalSection lock;
    std::function<bool()> needsRenderCallback;
};
} // namespace agui
