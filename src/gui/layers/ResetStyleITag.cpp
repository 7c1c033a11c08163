/*
 * Paints a three-quarter arc with a triangular head at its start, as one layer for each mouse
 * state; normal and disabled share a colour. Every measure derives from the area's width, while
 * its height and position are not used.
 */
#include "gui/layers/ResetStyleITag.h"

namespace agui
{
class ResetStyleITag::ResetStyleITagImpl : public ITag
{
public:
    explicit ResetStyleITagImpl (juce::Colour arrowColour) : ITag (Type::arrow), colour (arrowColour) {}

private:
    // From 9 o'clock clockwise to 6 o'clock.
    static constexpr float startAngle = -juce::MathConstants<float>::halfPi, endAngle = juce::MathConstants<float>::pi;
    static constexpr float radiusRatio = 0.75f, strokeRatio = 0.0681818f;

    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override
    {
        // For an area 100 wide, the centre is (50, 50), the radius 37.5 and the start of the arc
        // (12.5, 50).
        const auto c = area.getWidth() * 0.5f, radius = radiusRatio * c;
        const auto start = juce::Point (c, c).getPointOnCircumference (radius, startAngle);

        juce::Path arc, head;
        arc.addCentredArc (c, c, radius, radius, 0.0f, startAngle, endAngle, true);
        // With the same width the corners are (0, 50), (25, 50) and (12.5, 62.5): a head centred
        // on the start of the arc, pointing down.
        head.addTriangle (0.0f, start.y, 2.0f * start.x, start.y, start.x, start.x + start.y);

        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (area.getWidth() * strokeRatio));
        g.fillPath (head);
    }

    juce::Colour colour;
};

ResetStyleITag::ResetStyleITag (juce::Colour colour)
    : MouseStateITag (
        miniwl::makeRef<ResetStyleITagImpl> (colour), miniwl::makeRef<ResetStyleITagImpl> (colour.brighter (0.2f)),
        miniwl::makeRef<ResetStyleITagImpl> (colour.darker (0.2f)), miniwl::makeRef<ResetStyleITagImpl> (colour))
{}
} // namespace agui
