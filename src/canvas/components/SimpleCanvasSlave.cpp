/*
 * Confines a slave's drawing to its own bounds with a scissor box, then runs its two hooks with
 * its own slaves drawn in between.
 */
#include "canvas/components/SimpleCanvasSlave.h"

#include "canvas/components/SimpleCanvasMaster.h"
#include "canvas/gl/ScopedGLState.h"

namespace
{
/** The slave's bounds in device pixels, counted from the master's bottom left corner. */
juce::Rectangle<int> scissorBoxOf (const juce::Component& slave, const juce::Component& master, float scale)
{
    const auto origin = master.getLocalPoint (&slave, juce::Point<float>());
    // Components count y downwards and the scissor box upwards. In a master 300 high, a slave 50
    // high at y 20 starts 300 - 50 - 20 = 230 above the bottom, which at scale 2 is pixel 460.
    const float fromBottom = float (master.getHeight() - slave.getHeight()) - origin.y;
    return (slave.getLocalBounds().toFloat().withPosition (origin.x, fromBottom) * scale).toNearestInt();
}
} // namespace

SimpleCanvasSlave::~SimpleCanvasSlave()
{
    leaveParentList();
}

void SimpleCanvasSlave::renderInto (SimpleCanvas& canvas, double scale)
{
    if (isPaintingUnclipped())
    {
        paintLayers (canvas, scale);
    }
    else if (const auto* master = findParentComponentOfClass<SimpleCanvasMaster>())
    {
        const scprivate::ScopedScissor clip (scissorBoxOf (*this, *master, float (scale)));
        if (!clip.isEmpty())
            paintLayers (canvas, scale);
    }
}

void SimpleCanvasSlave::paintLayers (SimpleCanvas& canvas, double scale)
{
    paintAroundSlaves (canvas, scale, &SimpleCanvasSlave::paintOnCanvas, &SimpleCanvasSlave::paintAboveSlaves);
}
