#include "support/MessagePump.h"

#include <thread>

namespace juce
{
// One turn of JUCE's event loop on Linux. It has no header; the plug-in wrappers declare it the same way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test
{
void pumpMessages()
{
    // Bounded, because an animation can keep the queue from ever running dry.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
    while (juce::dispatchNextMessageOnSystemQueue (true) && std::chrono::steady_clock::now() < deadline)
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
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace test
