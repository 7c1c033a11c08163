#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/** A component that counts the times it is painted: inside a window, it tells whether the window has been painted by
    some moment, such as before any message has been delivered. Message thread. */
struct PaintCounter : juce::Component
{
    PaintCounter() { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::grey);
        ++paintings;
    }

    int paintings = 0;
};
} // namespace test
