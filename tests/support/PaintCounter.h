#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** A component that counts the times it is painted, and draws nothing: inside a window, it tells whether the window
    has been painted by some moment, such as before any message has been delivered, or still paints when asked, and
    leaves what the window shows as it was. Message thread. */
struct PaintCounter : juce::Component
{
    void paint (juce::Graphics&) override { ++paintings; }

    int paintings = 0;
};
} // namespace test
