/*
 * Draws a drop shadow for a thin strip along one inner edge of an area, clipped to the layer's
 * outline so that the blur cannot spill outside it.
 */
#include "gui/style/Shadow.h"

#include <optional>

namespace agui
{
namespace
{
std::optional<juce::Rectangle<float>> stripAlong (Shadow::Edge edge, juce::Rectangle<float> area, float size)
{
    switch (edge)
    {
        case Shadow::Edge::top: return area.withHeight (size);
        case Shadow::Edge::left: return area.withWidth (size);
        // With x 10, width 100 and size 4, the strip runs from 106 to 110.
        case Shadow::Edge::right: return area.withX (area.getRight() - size).withWidth (size);
        case Shadow::Edge::bottom: return area.withY (area.getBottom() - size).withHeight (size);
    }

    return std::nullopt;
}
} // namespace

bool Shadow::operator== (const Shadow& other) const noexcept
{
    return size == other.size && edge == other.edge && dropShadow.colour == other.dropShadow.colour
           && dropShadow.radius == other.dropShadow.radius && dropShadow.offset == other.dropShadow.offset;
}

void Shadow::paint (juce::Graphics& g, const juce::Path& outline, juce::Rectangle<float> area) const
{
    const auto strip = stripAlong (edge, area, float (size));

    // An edge outside the enumeration gives no strip, and so no shadow.
    if (size == 0 || area.isEmpty() || !strip)
        return;

    const juce::Graphics::ScopedSaveState savedState (g);
    // The saved state above takes this clip off again when the function returns.
    g.reduceClipRegion (outline);
    dropShadow.drawForRectangle (
        g, { int (strip->getX()), int (strip->getY()), int (strip->getWidth()), int (strip->getHeight()) });
}
} // namespace agui
