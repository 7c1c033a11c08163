// JUCE's connection to the display comes with its X declarations, which it gives only to the first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessagePump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <thread>

namespace juce
{
// One turn of JUCE's event loop on Linux. It has no header; the plug-in wrappers declare it the same way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test
{
namespace
{
// Only the message thread pumps.
int leavers = 0;

/** JUCE reads the display's events when its connection has news. Xlib also reads them whenever it waits for an answer,
    on any thread, and they then wait in its queue until another event comes. Input from a test is followed by nothing
    until it has been handled, so the queue is looked at on every turn. Looking reads nothing from the connection.
*/
void deliverEventsAlreadyRead()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;

    if (display == nullptr || leavers > 0)
        return;

    const bool queued = [display]
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return XEventsQueued (display, QueuedAlready) > 0;
    }();

    if (queued)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

bool dispatchOne()
{
    deliverEventsAlreadyRead();
    return juce::dispatchNextMessageOnSystemQueue (true);
}
} // namespace

LeaveEventsAlreadyRead::LeaveEventsAlreadyRead()
{
    ++leavers;
}

LeaveEventsAlreadyRead::~LeaveEventsAlreadyRead()
{
    --leavers;
}

void pumpMessages()
{
    // Bounded, because an animation can keep the queue from ever running dry.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
    while (dispatchOne() && std::chrono::steady_clock::now() < deadline)
    {}
}

void pumpFor (std::chrono::milliseconds duration)
{
    (void) pumpUntil ([] { return false; }, duration);
}

bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeOut)
{
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (!dispatchOne())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace test
