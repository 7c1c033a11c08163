#pragma once

namespace scprivate
{
/** Whether the display that JUCE's windows are on has an OpenGL format with at least these bits. Message thread. */
bool displaySupportsOpenGL (int bitsPerChannel, int depthBits, int stencilBits);

/** Has JUCE deliver the input events that were read off the connection along with the answer to a request.

    It looks at them only when the next one arrives, and frames make many requests: the last release of a button or
    turn of the wheel could wait for ever. Message thread; the events come later.
*/
void deliverStrandedEvents();
} // namespace scprivate
