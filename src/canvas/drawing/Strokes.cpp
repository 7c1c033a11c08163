/*
 * Draws polylines, rectangle outlines and grids by widening them into meshes that reach a fringe
 * beyond the line. Each operation clears and refills meshes->edges, uploads it and then draws it,
 * and the drawing step relies on that order because it takes whatever the mesh holds. Polylines go
 * through a depth pre-pass first; rectangles and grids are drawn directly.
 */
#include "canvas/SimpleCanvas.h"
#include "canvas/drawing/DrawPass.h"
#include "canvas/geometry/ShapeMeshes.h"

using namespace scprivate;

namespace
{
/** Grid lines run along the axes, where half a pixel is fringe enough. */
constexpr float gridFringe = 0.5f;
} // namespace

void SimpleCanvas::strokePolylines (const PolygonList& lines)
{
    strokeLines ({ lines.begin(), lines.end() });
}

void SimpleCanvas::strokePolyline (const Polyline& line)
{
    strokeLines ({ &line, 1 });
}

void SimpleCanvas::strokeLines (std::span<const Polyline> lines)
{
    if (!canDraw())
        return;

    auto& mesh = meshes->edges.clear();
    // The mesh is wider than the line, and the program is told only lineRadius(). With a radius of
    // 2 and a fringe of 1, the mesh reaches 3 from the centre line, and the last 1 is room for the
    // soft edge.
    const StrokeStyle style { lineRadius() + fringe, getState().capStyle, getState().joinStyle };

    for (const auto& line : lines)
        meshes->strokes.addPolyline (mesh, line.points, line.closed, style);

    if (!upload (mesh, resources->strokeVertexBuffer, resources->strokeIndexBuffer))
        return;

    // Only the fragment nearest to a centre line survives the pre-pass, so overlaps are blended once.
    const ScopedDepthTest depthTest (edgeMeshInDevicePixels());
    drawDepthPrePass (lineRadius());
    drawStrokeColour (resources->strokeIndexBuffer.id);
}

void SimpleCanvas::strokeRects (const std::vector<Rect>& rects, bool snapToPixels)
{
    strokeRings (rects, snapToPixels);
}

void SimpleCanvas::strokeRect (Rect rect, bool snapToPixels)
{
    strokeRings ({ &rect, 1 }, snapToPixels);
}

void SimpleCanvas::strokeRings (std::span<const Rect> rects, bool snapToPixels)
{
    if (!canDraw())
        return;

    auto& mesh = meshes->edges.clear();

    // The size is tested as given, before any snapping to pixels.
    for (const auto& rect : rects)
        if (rect.getWidth() != 0.0f && rect.getHeight() != 0.0f)
            buildRectRing (mesh, snapToPixels ? snapRectInside (rect, lineRadius(), renderingScale) : rect,
                           lineRadius() + fringe, RingInside::hollow);

    if (upload (mesh, resources->strokeVertexBuffer, resources->strokeIndexBuffer))
        drawStrokeColour (resources->strokeIndexBuffer.id);
}

void SimpleCanvas::strokeGrid (std::span<const float> xs, std::span<const float> ys, float arm)
{
    if (!canDraw())
        return;

    auto& mesh = meshes->edges.clear();
    const float radius = lineRadius() + gridFringe;

    for (const float x : xs)
    {
        for (const float y : ys)
        {
            // Each crossing gets a plus sign. At x 100, y 50 with an arm of 4, the bars run from y
            // 46 to 54 and from x 96 to 104. The last argument points across the bar, so the
            // radius widens it without making it longer.
            addBar (mesh, { x, y - arm }, { x, y + arm }, { radius, 0.0f });
            addBar (mesh, { x - arm, y }, { x + arm, y }, { 0.0f, radius });
        }
    }

    // Bars go to the quad index buffer, which text also fills, so the draw must name that one and
    // follow its upload directly.
    if (upload (mesh, resources->strokeVertexBuffer, resources->quadIndexBuffer))
        drawStrokeColour (resources->quadIndexBuffer.id);
}

void SimpleCanvas::drawEqGrid (std::span<const float> xs, std::span<const float> ys)
{
    if (!canDraw())
        return;

    auto& mesh = meshes->edges.clear();
    const float radius = lineRadius() + gridFringe;

    for (const float x : xs)
        addBar (mesh, { x, 0.0f }, { x, size.y }, { radius, 0.0f });

    for (const float y : ys)
        addBar (mesh, { 0.0f, y }, { size.x, y }, { 0.0f, radius });

    if (!upload (mesh, resources->strokeVertexBuffer, resources->quadIndexBuffer))
        return;

    const auto& program = resources->gridProgram;
    const DrawPass pass (resources->strokeVAO, resources->quadIndexBuffer.id, program);
    setPlacementUniforms (program);
    // This program reads the gradient fields of the state whether or not useGradient is set, so
    // the caller must set gradPoint2 and both gradient colours beforehand.
    program.edgeSize.set (getState().gradPoint2);
    program.lineRadius.set (lineRadius());
    program.dpiScale.set (dpiScale());
    program.setEdgeColour (getState().gradColour1);
    program.setCenterColour (getState().gradColour2);
    pass.draw (mesh);
}

// Expects meshes->edges to be uploaded already. The caller passes the index buffer it uploaded to,
// because polylines and rectangles use a different one from grid bars.
void SimpleCanvas::drawStrokeColour (unsigned indexBuffer)
{
    const auto& program = resources->strokeProgram;
    const DrawPass pass (resources->strokeVAO, indexBuffer, program);
    setPaintUniforms (program);
    program.lineRadius.set (lineRadius());
    program.dpiScale.set (dpiScale());
    program.dashDecl.set (getState().dash);
    pass.draw (meshes->edges);
}
