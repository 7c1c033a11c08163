#include "canvas/gl/DisplaySupport.h"

#include "platform/OpenGL.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace scprivate
{
bool displaySupportsOpenGL (int bitsPerChannel, int depthBits, int stencilBits)
{
    // A connection of our own would load and unload the whole graphics driver just for this question.
    auto* connection = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return platform::canCreateOpenGLWindow (connection, bitsPerChannel, depthBits, stencilBits);
}

void deliverStrandedEvents()
{
    auto* connection = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Not from here, because an event may destroy the caller.
    if (const auto descriptor = platform::descriptorWithQueuedEvents (connection))
        juce::MessageManager::callAsync ([fd = *descriptor]
                                         { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); });
}
} // namespace scprivate
