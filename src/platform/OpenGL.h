#pragma once

#include <optional>

namespace platform
{
/** Whether a display can give a window a double-buffered OpenGL surface with at least these bits, and a core context
    of OpenGL 3.2 to draw on it. Asking makes such a context for a moment.

    `connection` is the one that the window will use (an Xlib Display), locked by the caller; null gives false.
*/
bool canCreateOpenGLWindow (void* connection, int bitsPerChannel, int depthBits, int stencilBits);

/** The descriptor of a connection, locked by the caller, if events wait in its queue; polling would not show them. */
std::optional<int> descriptorWithQueuedEvents (void* connection);
} // namespace platform
