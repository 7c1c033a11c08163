/*
 * Draws a flat track, a one-pixel line along its left or top edge, and a thumb that brightens
 * under the mouse.
 */
#include "browser/tree/ResourcesTreeScrollbarStyle.h"

void ResourcesTreeScrollbarStyle::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                 int height, bool isVertical, int thumbStart, int thumbSize,
                                                 bool isMouseOver, bool isMouseDown)
{
    constexpr int sideInset = 5, thicknessTrim = 4, endInset = 4;

    const juce::Rectangle track (x, y, width, height);
    g.setColour (juce::Colour (trackColour));
    g.fillRect (track);

    g.setColour (juce::Colour (thumbColour));
    g.fillRect (isVertical ? track.withWidth (1) : track.withHeight (1));

    if (isMouseOver || isMouseDown)
        g.setColour (juce::Colour (thumbColour).brighter (0.4f));

    // The thumb is drawn 4 pixels short at each end: a size of 24 shows as 16, starting 4 further
    // on.
    const auto start = thumbStart + endInset, length = thumbSize - 2 * endInset;

    if (isVertical)
        g.fillRect (x + sideInset, start, width - thicknessTrim, length);
    else
        g.fillRect (start, y + sideInset, length, height - thicknessTrim);
}
