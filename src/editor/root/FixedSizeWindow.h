#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/* For the window that the program on its own makes for the editor, which follows the editor's one size. Nothing
   happens while the component is on no screen. Message thread only. */

/** Asks the window manager not to let the user resize or maximise the window that a component is shown in. */
void forbidResizingOfWindow (const juce::Component& shown);

/** Asks the window manager to take the window that a component is shown in out of full screen, which gives the window
    its own bounds again. True if it was in full screen. */
bool leaveFullScreenOfWindow (const juce::Component& shown);

/** The part of a display that the window manager leaves to windows, beside the desktop's panels, in logical pixels.
    (JUCE's own user area of a display is the whole display.) */
juce::Rectangle<int> workAreaOf (const juce::Displays::Display& display);
