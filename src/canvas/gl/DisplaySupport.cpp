#include "canvas/gl/DisplaySupport.h"

#include "platform/OpenGL.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace scprivate
{
bool displaySupportsOpenGL (int bitsPerChannel, int depthBits, int stencilBits)
{
    // A connection of our own would load and unload the whole graphics driver just for this question.
    auto* connection = juce::XWindowSystem::getInstance()->getDisplay();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return platform::canCreateOpenGLWindow (connection, bitsPerChannel, depthBits, stencilBits);
}
} // namespace scprivate
