#pragma once

#include "gui/layers/ColorITag.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace agui
{
/** A swatch that opens a colour selector when clicked. Inside a `ColorGradientEditor` it stands for one stop. */
struct ColorBox : juce::Component, juce::ChangeListener
{
    ColorBox (int stopIndex, juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    const int index;
    ColorITag swatch;

    /** Holds the box's colour. */
    juce::ColourSelector selector;
};
} // namespace agui
