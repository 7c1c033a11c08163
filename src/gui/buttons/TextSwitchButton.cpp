/*
 * Paints a switch button as one layer, chosen by enablement, switch and mouse state, clipped to
 * the button's shape with an outline on top.
 */
#include "gui/buttons/TextSwitchButton.h"

namespace agui
{
TextSwitchButton::TextSwitchButton (const juce::String& caption)
{
    setText (caption);
    setJustification (TextJustification::centred);
}

TextSwitchButton::TextSwitchButton (const juce::String& offCaption, const juce::String& onCaption)
    : TextSwitchButton (offCaption)
{
    setOnText (onCaption);
}

void TextSwitchButton::paintButton (juce::Graphics& g, bool isOver, bool isDown, bool isDisabled)
{
    if (const auto layer =
            isDisabled || !isEnabled() ? backgroundLayers->getDisabledTag() : getStateLayer (isOver, isDown))
    {
        // The clip ends with this block, so the outline drawn below is not cut off at the shape's
        // edge.
        const juce::Graphics::ScopedSaveState savedState (g);
        g.reduceClipRegion (getShape());
        layer->paintInRect (g, getLocalBounds());
    }

    strokeShape (g);
}
} // namespace agui
