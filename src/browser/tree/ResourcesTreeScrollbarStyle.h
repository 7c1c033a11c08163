/*
 * Gives scroll bars their fixed sizes, colours and painting, without end buttons. It adds no state
 * of its own, so the tree views can share one object.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The browser's slim scroll bars. */
class ResourcesTreeScrollbarStyle : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 trackColour = 0xff0d0f11, thumbColour = 0xff262729;

    bool areScrollbarButtonsVisible() override { return false; }
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool) override {}
    /* Must stay above the 8 pixels that `drawScrollbar` trims from the thumb's length, or nothing
       is left to draw. */
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return 24; }
    int getDefaultScrollbarWidth() override { return 9; }
    int getScrollbarButtonSize (juce::ScrollBar&) override { return 6; }

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
};
