#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace agui
{
/** Where a menu attaches on one axis: growing forwards it starts at `start`, growing backwards it ends on `end`. */
struct MenuAnchor
{
    int start, end;
    bool growsBackwards;
};

/** The top left corner of a menu of the given size.

    With an area to stay in, a menu that does not fit grows the other way if that fits. If neither does, it is pushed
    into the area vertically, and left where it was asked for horizontally.
*/
juce::Point<int> placeMenu (MenuAnchor horizontal, MenuAnchor vertical, int width, int height,
                            std::optional<juce::Rectangle<int>> area);
} // namespace agui
