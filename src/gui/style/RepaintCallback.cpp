/*
 * Passes one change on to a single callback and then to the listeners.
 */
#include "gui/style/RepaintCallback.h"

namespace agui
{
void RepaintCallback::notify()
{
    if (onRepaint)
        onRepaint();

    callListeners<Listener> ([this] (Listener& listener) { listener.repaintRequested (*this); });
}
} // namespace agui
