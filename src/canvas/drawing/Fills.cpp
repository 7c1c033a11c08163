/*
 * Fills shapes by building a mesh in the canvas's shared working storage, uploading it and drawing
 * it with the program for that kind of shape. Polygons need two meshes, an outline and an inside,
 * which depth testing keeps apart; rectangles, triangles and circles need one mesh and one draw.
 * Each operation clears the meshes it uses before it builds, and uploads before it binds a
 * DrawPass. Most fills take their paint from the current state, while strokeFillRects() and
 * fillEqBackground() are given their colours.
 */
#include "canvas/SimpleCanvas.h"
#include "canvas/drawing/DrawPass.h"
#include "canvas/geometry/ShapeMeshes.h"

using namespace scprivate;

namespace
{
// Appends to the mesh, so the caller clears it first. If every rectangle is empty the mesh stays
// empty too, and upload() then stops the draw.
void buildFilledRects (StrokeMesh& mesh, std::span<const SimpleCanvas::Rect> rects, float radius)
{
    for (const auto& rect : rects)
        if (!rect.isEmpty())
            buildRectRing (mesh, rect, radius, RingInside::filled);
}
} // namespace

// Keeps the fringe equally wide in device pixels whatever the rendering scale: at scale 2 it is
// half as many logical pixels.
float SimpleCanvas::fillFringe() const noexcept
{
    return fringe / renderingScale;
}

void SimpleCanvas::fillPolygons (const std::vector<FillPolygon>& polygons)
{
    fillBands (polygons);
}

void SimpleCanvas::fillPolygon (const FillPolygon& polygon)
{
    fillBands ({ &polygon, 1 });
}

void SimpleCanvas::fillBands (std::span<const FillPolygon> polygons)
{
    if (!canDraw())
        return;

    auto& outlines = meshes->edges.clear();
    auto& insides = meshes->insides.clear();

    for (const auto& polygon : polygons)
        meshes->bands.addPolygon (insides, outlines, polygon, fillFringe());

    // A polygon without height anywhere adds to neither mesh, so a call with only such polygons
    // ends here.
    if (!upload (outlines, resources->strokeVertexBuffer, resources->strokeIndexBuffer)
        || !upload (insides, resources->fillVertexBuffer, resources->fillIndexBuffer))
        return;

    // The insides lie at the far plane, so they stay off every pixel that an outline has taken.
    const ScopedDepthTest depthTest (edgeMeshInDevicePixels());
    // Depth has to be settled before any colour is drawn, because the two draws that follow are
    // tested against it.
    drawDepthPrePass (fillFringe());
    drawBandOutlines();
    drawBandInsides();
}

void SimpleCanvas::drawBandOutlines()
{
    const auto& program = resources->fillEdgeAAProgram;
    // fillBands() put the outlines in the stroke buffers, so the indices must come from there as
    // well.
    const DrawPass pass (resources->fillEdgeAAVAO, resources->strokeIndexBuffer.id, program);
    setPaintUniforms (program);
    program.lineRadius.set (fillFringe());
    program.dpiScale.set (dpiScale());
    pass.draw (meshes->edges);
}

void SimpleCanvas::drawBandInsides()
{
    const DrawPass pass (resources->fillVAO, resources->fillIndexBuffer.id, resources->fillProgram);
    setPaintUniforms (resources->fillProgram);
    pass.draw (meshes->insides);
}

void SimpleCanvas::fillRects (const std::vector<Rect>& rects)
{
    buildFilledRects (meshes->edges.clear(), rects, fillFringe());
    fillRings();
}

void SimpleCanvas::fillRect (Rect rect)
{
    buildFilledRects (meshes->edges.clear(), { &rect, 1 }, fillFringe());
    fillRings();
}

void SimpleCanvas::fillTriangles (const std::vector<TriangleItem>& triangles)
{
    auto& mesh = meshes->edges.clear();

    for (const auto& triangle : triangles)
        buildTriangleRing (mesh, triangle, fillFringe());

    fillRings();
}

void SimpleCanvas::fillTriangle (Point a, Point b, Point c)
{
    buildTriangleRing (meshes->edges.clear(), { a, b, c }, fillFringe());
    fillRings();
}

// Draws the ring mesh that the caller has just built in meshes->edges. Callers build without
// asking whether the canvas can draw; that is asked here, and first, so that resources is not
// touched when the answer is no.
void SimpleCanvas::fillRings()
{
    if (!canDraw() || !upload (meshes->edges, resources->aaOnceVertexBuffer, resources->aaOnceIndexBuffer))
        return;

    const auto& program = resources->aaOnceProgram;
    const DrawPass pass (resources->aaOnceVAO, resources->aaOnceIndexBuffer.id, program);
    setPaintUniforms (program);
    program.dpiScale.set (dpiScale());
    pass.draw (meshes->edges);
}

void SimpleCanvas::fillCircles (const std::vector<CircleItem>& circles)
{
    fillDiscs (circles);
}

void SimpleCanvas::fillCircle (Point centre, float radius)
{
    // CircleItem takes the radius before the centre, the reverse of this method's arguments.
    const CircleItem circle { radius, centre };
    fillDiscs ({ &circle, 1 });
}

void SimpleCanvas::fillDiscs (std::span<const CircleItem> circles)
{
    auto& mesh = meshes->discs.clear();
    writeCircleQuads (mesh, circles, 1.0f / dpiScale());

    if (!canDraw() || !upload (mesh, resources->roundVertexBuffer, resources->roundIndexBuffer))
        return;

    const auto& program = resources->fillRoundProgram;
    const DrawPass pass (resources->fillRoundVAO, resources->roundIndexBuffer.id, program);
    setPaintUniforms (program);
    program.dpiScale.set (dpiScale());
    pass.draw (mesh);
}

void SimpleCanvas::strokeFillRects (const std::vector<Rect>& rects, juce::Colour stroke, juce::Colour fill)
{
    auto& mesh = meshes->edges.clear();
    // One filled ring serves for both colours, so the border and the inside are drawn together.
    // The mesh reaches further than the lineRadius() given to the program, which leaves room for
    // the fringe.
    buildFilledRects (mesh, rects, lineRadius() + fringe);

    if (!canDraw() || !upload (mesh, resources->strokeVertexBuffer, resources->strokeIndexBuffer))
        return;

    const auto& program = resources->strokeFillProgram;
    const DrawPass pass (resources->strokeFillVAO, resources->strokeIndexBuffer.id, program);
    setPlacementUniforms (program);
    program.lineRadius.set (lineRadius());
    program.dpiScale.set (dpiScale());
    program.strokeColor.set (toRgba (stroke));
    program.fillColor.set (toRgba (fill));
    pass.draw (mesh);
}

void SimpleCanvas::fillEqBackground (Rect area, juce::Colour top, juce::Colour centre, juce::Colour bottom,
                                     float edgeRatio)
{
    if (!canDraw())
        return;

    // Uploaded as raw bytes, so the order and types of these members must match what bgVAO reads.
    struct Vertex
    {
        Point position;
        float heightRatio;
    };

    // The left pair comes before the right pair, so the strip's two triangles, 0 1 2 and 1 2 3,
    // cover the rectangle. The ratio runs from 0 at the top to 1 at the bottom, whatever the
    // height of the area.
    const Vertex strip[] { { area.getTopLeft(), 0.0f },
                           { area.getBottomLeft(), 1.0f },
                           { area.getTopRight(), 0.0f },
                           { area.getBottomRight(), 1.0f } };
    resources->bgVertexBuffer.upload (std::as_bytes (std::span (strip)), juce::gl::GL_STATIC_DRAW);

    const auto& program = resources->bgProgram;
    // No index buffer is needed, since glDrawArrays() takes the four vertices in their order.
    const DrawPass pass (resources->bgVAO, 0, program);
    setPlacementUniforms (program);
    program.edgeRatio.set (edgeRatio);
    program.setColours (toRgba (top), toRgba (centre), toRgba (bottom));
    juce::gl::glDrawArrays (juce::gl::GL_TRIANGLE_STRIP, 0, GLsizei (std::size (strip)));
}
