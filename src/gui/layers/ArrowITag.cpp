/*
 * Paints a triangle whose tip faces one of four ways, optionally continued by a stem. geometryOf
 * turns the direction and the paint area into a base edge, an end point and a unit heading;
 * paintContent then pulls the tip back along that heading to make room for the stem.
 */
#include "gui/layers/ArrowITag.h"

#include <optional>

namespace agui
{
namespace
{
struct ArrowGeometry
{
    juce::Point<float> baseStart, baseEnd, end, heading;
};

std::optional<ArrowGeometry> geometryOf (ArrowITag::Direction direction, juce::Rectangle<float> r)
{
    using enum ArrowITag::Direction;

    switch (direction)
    {
        case down: return { { r.getTopLeft(), r.getTopRight(), { r.getCentreX(), r.getBottom() }, { 0.0f, 1.0f } } };
        case up: return { { r.getBottomLeft(), r.getBottomRight(), { r.getCentreX(), r.getY() }, { 0.0f, -1.0f } } };
        case right: return { { r.getTopLeft(), r.getBottomLeft(), { r.getRight(), r.getCentreY() }, { 1.0f, 0.0f } } };
        case left: return { { r.getTopRight(), r.getBottomRight(), { r.getX(), r.getCentreY() }, { -1.0f, 0.0f } } };
    }

    // Reached only by a value outside the enumeration; the caller then paints nothing.
    return std::nullopt;
}
} // namespace

ArrowITag::ArrowITag (int width, int height, Direction arrowDirection, juce::Colour arrowColour)
    : ITag (Type::arrow), colour (arrowColour), direction (arrowDirection), stem { .colour = arrowColour }
{
    ITag::setSize (width, height);
}

void ArrowITag::paintContent (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto arrow = geometryOf (direction, area);

    if (!arrow)
        return;

    // Heading right in a 20 by 10 area at the origin, with a stem of length 4, the end is (20, 5)
    // and the tip (16, 5).
    const auto tip = arrow->end - arrow->heading * stem.length;

    if (stem.length != 0.0f)
    {
        g.setColour (stem.colour);
        g.drawLine ({ tip, arrow->end }, stem.width);
    }

    juce::Path head;
    head.addTriangle (arrow->baseStart, arrow->baseEnd, tip);
    g.setColour (colour);

    if (filled)
        g.fillPath (head);
    else
        g.strokePath (head, juce::PathStrokeType (1.0f));
}
} // namespace agui
