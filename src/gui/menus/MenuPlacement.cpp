#include "gui/menus/MenuPlacement.h"

namespace agui
{
namespace
{
int originOf (MenuAnchor anchor, int size, bool backwards)
{
    return backwards ? anchor.end - size + 1 : anchor.start;
}

std::optional<int> fittingOrigin (MenuAnchor anchor, int size, juce::Range<int> limits)
{
    for (const bool backwards : { anchor.growsBackwards, !anchor.growsBackwards })
    {
        const auto origin = originOf (anchor, size, backwards);

        if (backwards ? origin >= limits.getStart() : origin + size <= limits.getEnd())
            return origin;
    }

    return std::nullopt;
}
} // namespace

juce::Point<int> placeMenu (MenuAnchor horizontal, MenuAnchor vertical, int width, int height,
                            std::optional<juce::Rectangle<int>> area)
{
    const juce::Point preferred (originOf (horizontal, width, horizontal.growsBackwards),
                                 originOf (vertical, height, vertical.growsBackwards));

    if (!area)
        return preferred;

    const auto pushedIn = vertical.growsBackwards ? area->getY() : area->getBottom() - height;

    return { fittingOrigin (horizontal, width, area->getHorizontalRange()).value_or (preferred.x),
             fittingOrigin (vertical, height, area->getVerticalRange()).value_or (pushedIn) };
}
} // namespace agui
