#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace agui
{
/** Paints a window that has just been shown on the desktop, at once. Message thread.

    A window asks for its place again when it is first painted, the place it last read back. While the window manager
    takes the window over, the window can read back a place that the manager moves it from a moment later, and a
    painting in between would keep it there: on a busy machine, a dialog stayed in the corner of the screen. Painted as
    it is shown, it asks for its own place.
*/
inline void paintAsShown (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}

/** Paints a window as `paintAsShown` does each time it is shown on the desktop, for as long as it lives: for the
    framework's own windows, which show themselves (its alerts and the progress window of a scan). Message thread. */
void paintWhenShown (juce::Component& window);
} // namespace agui
