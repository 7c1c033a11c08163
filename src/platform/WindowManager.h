#pragma once

namespace platform
{
/** Asks the window manager to let the user move, minimise and close a top-level window, but neither resize nor
    maximise it. The window keeps the decorations that it asked for.

    `connection` is the window's own (an Xlib Display), locked by the caller, so that this comes after what the window
    has already asked for on it; null does nothing.
*/
void forbidResizing (void* connection, unsigned long window);
} // namespace platform
