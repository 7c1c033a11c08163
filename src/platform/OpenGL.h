#pragma once

namespace platform
{
/** Whether the display can give a window a double-buffered OpenGL surface with at least these bits. Asks the display
    server each time, over a connection of its own. */
bool canCreateOpenGLWindow (int bitsPerChannel, int depthBits, int stencilBits);
} // namespace platform
