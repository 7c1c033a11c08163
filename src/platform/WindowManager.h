#pragma once

namespace platform
{
/** A rectangle on the screen, in its pixels. */
struct ScreenArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** The part of the screen that the window manager leaves to windows, beside the desktop's panels, on the desktop
    that is shown. Empty when the window manager does not say. The connection is as below. */
ScreenArea workArea (void* connection);

/** Asks the window manager to let the user move, minimise and close a top-level window, but neither resize nor
    maximise it. The window keeps the decorations that it asked for.

    `connection` is the window's own (an Xlib Display), locked by the caller, so that this comes after what the window
    has already asked for on it; null does nothing.
*/
void forbidResizing (void* connection, unsigned long window);

/** Tells the window manager that a top-level window is a dialog of another, which it then keeps above that one
    whatever either asks for. The connection is as above. */
void keepAbove (void* connection, unsigned long dialog, unsigned long owner);

/** Asks the window manager to take a top-level window out of full screen, if it is in it, so that it has its own size
    and place again. For a window that may not be resized, which window managers do not keep out of full screen.
    True if it was in full screen. The connection is as above. */
bool leaveFullScreen (void* connection, unsigned long window);
} // namespace platform
