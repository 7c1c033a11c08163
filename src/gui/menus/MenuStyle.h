#pragma once

#include "gui/resources/SharedIcons.h"
#include "gui/text/FreeTypeTextImage.h"

#include <limits>

namespace agui
{
/** The look and timing of a pop-up menu, known there as `PopUpMenu::Style`. Lengths are pixels. */
struct MenuStyle
{
    static constexpr int defaultFontSize = 0, defaultFontYOffset = std::numeric_limits<int>::max();

    bool iconsOnLeft = true;
    int inset = 5;         ///< of text, icon and arrow inside an item
    ResourceView fontData; ///< empty for the default font
    int fontSize = defaultFontSize;
    int fontYOffset = defaultFontYOffset;
    TextJustification justification = TextJustification::left;
    PixelSnap pixelSnapMode = PixelSnap::round;

    int margin = 0; ///< around the column of items
    int itemWidth = 120;
    int itemHeight = 20; ///< also of the scroll strips
    int separatorHeight = 4;
    int itemGap = 0;
    float cornerRadius = 0.0f;

    int subMenuOpenDelay = 0;    ///< ms of hovering before a sub-menu opens
    int subMenuCloseDelay = 300; ///< ms before a sub-menu closes once the pointer has left it and its item

    /** There is no tick mark: the text of unticked items is darkened by these amounts instead. */
    float dimNormal = 0.67f, dimHighlighted = 0.2f;

    juce::Colour borderColour { 0xff2e2e2e };
    juce::Colour backgroundColour { 0xff141414 };
    juce::Colour textColour { 0xffffffff };
    juce::Colour disabledTextColour { 0xff434343 }; ///< also of separators
    juce::Colour highlightOutlineColour { 0xff5c5c5c };
    juce::Colour highlightFillColour { 0xff282828 };

    /** Its width is reserved in every item. */
    ITagPtr subMenuArrow = getSharedIconITags().subMenuArrow;
};
} // namespace agui
