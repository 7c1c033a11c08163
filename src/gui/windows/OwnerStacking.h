#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace agui
{
/** The window that a dialog opened now would cover: the one that is modal, else the active one. Null if none. */
juce::Component* windowInFront();

/** Tells the window manager that a top-level window is a dialog of its owner's window, which it then keeps above
    that one, and above whatever it raises that one for.

    The framework restacks its modal windows whenever one of them ends its modal state or a click lands outside them,
    and puts each below the one before it the wrong way round, above it; so a dialog over a dialog (a question or a
    chooser over the settings) would sink behind the main window, modal and hidden, at the next click on that. Null,
    a window without a peer or a window of its own does nothing. Message thread only.
*/
void keepAboveOwner (juce::Component& window, const juce::Component* owner);
} // namespace agui
