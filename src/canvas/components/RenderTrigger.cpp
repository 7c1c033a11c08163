/*
 * One shared timer ticks the registered triggers, and each tick renders a frame or does nothing.
 * Requests from any thread raise an atomic count without taking a lock, and ticks count it down by
 * one per frame. The list's lock is held while frames are rendered.
 */
#include "canvas/components/RenderTrigger.h"

#include "canvas/gl/DisplaySupport.h"

#include <chrono>
#include <climits>

namespace agui
{
void OpenGLRenderTriggerThreadManager::addTrigger (RenderTrigger& trigger)
{
    const basekit::ScopedLock guard (lock);
    triggers.addIfNotAlreadyThere (&trigger);
}

void OpenGLRenderTriggerThreadManager::removeTrigger (RenderTrigger& trigger)
{
    const basekit::ScopedLock guard (lock);
    triggers.removeAllInstancesOf (&trigger);
}

void OpenGLRenderTriggerThreadManager::timerCallback()
{
    scprivate::deliverStrandedEvents();

    using namespace std::chrono;
    const auto now = duration_cast<milliseconds> (steady_clock::now().time_since_epoch());
    const basekit::ScopedLock guard (lock);

    // By index, because an owner's test may hide a display and so shorten the list.
    for (int i = 0; i < triggers.size(); ++i)
        triggers[i]->tick (now.count());
}

RenderTrigger::RenderTrigger (juce::Component& display, std::function<void()> render)
    : master (display), renderFrame (std::move (render))
{
    manager->addTrigger (*this);
}

RenderTrigger::~RenderTrigger()
{
    manager->removeTrigger (*this);
}

void RenderTrigger::requestFramesFor (juce::int64 milliseconds) noexcept
{
    // At 33 ms a tick, 500 ms come to 15 frames. 10 ms would round to 0 and are raised to 1, while
    // the upper limit keeps the conversion to int in range.
    const double frames = std::round (double (milliseconds) / OpenGLRenderTriggerThreadManager::intervalMs);
    if (milliseconds > 0)
        raisePendingFramesTo (int (std::clamp (frames, 1.0, double (INT_MAX))));
}

void RenderTrigger::raisePendingFramesTo (int frames) noexcept
{
    // A failed exchange reloads `pending`, so the loop ends once another thread has raised the
    // count far enough. With 15 pending, a request for 1 changes nothing.
    for (int pending = pendingFrames; pending < frames;)
        if (pendingFrames.compare_exchange_weak (pending, frames))
            return;
}

void RenderTrigger::setNeedsRenderCallback (std::function<bool()> callback)
{
    const basekit::ScopedLock guard (lock);
    needsRenderCallback = std::move (callback);
}

void RenderTrigger::tick (juce::int64 nowMs)
{
    if (!ticking)
        return;

    // The first tick counts as overdue. An overdue tick skips the other tests, so it renders even
    // without a peer and leaves the stored mouse position alone.
    const bool isOverdue = !lastRenderTime || nowMs - *lastRenderTime >= longestPauseMs;
    if (!isOverdue && !hasReasonToRender())
        return;

    // Counted off first, so that a request made by the frame itself gets a frame of its own.
    if (pendingFrames > 0)
        --pendingFrames;

    lastRenderTime = nowMs;
    renderFrame();
}

bool RenderTrigger::hasReasonToRender()
{
    if (master.getPeer() == nullptr)
        return false;

    const auto mouse = master.getMouseXYRelative();
    // Stored even when a frame is pending anyway, so that the same movement does not count again
    // at the next tick.
    const bool mouseMoved = std::exchange (lastMousePosition, mouse) != mouse;
    const bool mouseIsAtWork = mouseMoved && master.getLocalBounds().contains (mouse)
                               && juce::Component::getCurrentlyFocusedComponent() != nullptr;

    return pendingFrames > 0 || mouseIsAtWork || ownerNeedsRender();
}

bool RenderTrigger::ownerNeedsRender()
{
    // Held during the call, so another thread replacing the test waits until the old one has
    // returned.
    const basekit::ScopedLock guard (lock);
    return needsRenderCallback && needsRenderCallback();
}
} // namespace agui
