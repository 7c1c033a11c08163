#pragma once

#include "gui/layers/MouseStateITag.h"

namespace agui
{
/** A ready-made button look: a dark gradient with a black border and rounded corners. */
class ButtonStyleITag : public MouseStateITag
{
public:
    ButtonStyleITag();

    /** Kept for the widget that owns the look; the layer does not draw them. */
    juce::String text;
    juce::Colour textColour = juce::Colours::white;
};
} // namespace agui
