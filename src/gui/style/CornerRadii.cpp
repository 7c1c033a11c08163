#include "gui/style/CornerRadii.h"

#include <algorithm>

namespace agui
{
namespace
{
// A cubic approximates a quarter circle when its control points lie this far from the corner, in radii.
constexpr float controlDistance = 0.45f;

struct Corner
{
    float radius;
    juce::Point<float> position;
    juce::Point<float> towardsPrevious, towardsNext; // each half a side long
};

juce::Point<float> limitLength (juce::Point<float> alongAxis, float length)
{
    return { std::clamp (alongAxis.x, -length, length), std::clamp (alongAxis.y, -length, length) };
}
} // namespace

void CornerRadii::addRoundedRect (juce::Path& path, juce::Rectangle<float> area) const
{
    const juce::Point<float> right (area.getWidth() * 0.5f, 0.0f), down (0.0f, area.getHeight() * 0.5f);

    const Corner corners[] = { { topLeft, area.getTopLeft(), down, right },
                               { topRight, area.getTopRight(), -right, down },
                               { bottomRight, area.getBottomRight(), -down, -right },
                               { bottomLeft, area.getBottomLeft(), right, -down } };

    for (const auto& corner : corners)
    {
        const auto radius = std::max (0.0f, corner.radius);
        const auto entry = limitLength (corner.towardsPrevious, radius);
        const auto exit = limitLength (corner.towardsNext, radius);

        if (&corner == corners)
            path.startNewSubPath (corner.position + entry);
        else
            path.lineTo (corner.position + entry);

        if (radius > 0.0f)
            path.cubicTo (corner.position + entry * controlDistance, corner.position + exit * controlDistance,
                          corner.position + exit);
    }

    path.closeSubPath();
}

juce::Path CornerRadii::createPath (juce::Rectangle<float> area) const
{
    juce::Path path;
    addRoundedRect (path, area);
    return path;
}

void CornerRadii::clipGraphics (juce::Graphics& g, juce::Rectangle<float> area) const
{
    if (area.isEmpty())
        return;

    // Most layers are plain rectangles, and those are much cheaper to clip to than a path.
    if (*this == CornerRadii() && area == area.toNearestInt().toFloat())
        g.reduceClipRegion (area.toNearestInt());
    else
        g.reduceClipRegion (createPath (area));
}
} // namespace agui
