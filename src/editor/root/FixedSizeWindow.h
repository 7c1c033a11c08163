#pragma once

namespace juce
{
class Component;
}

/** Asks the window manager not to let the user resize or maximise the window that a component is shown in. For the
    window that the program on its own makes for the editor, which follows the editor's one size. Nothing happens
    while the component is on no screen. Message thread only. */
void forbidResizingOfWindow (const juce::Component& shown);
