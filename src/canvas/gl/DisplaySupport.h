#pragma once

namespace scprivate
{
/** Whether the display that JUCE's windows are on has an OpenGL format with at least these bits. Message thread. */
bool displaySupportsOpenGL (int bitsPerChannel, int depthBits, int stencilBits);
} // namespace scprivate
