/*
 * Keeps the drawing state as a stack, brackets a frame, and supplies the uniforms and mesh steps
 * that drawing shares. Setters change only the top state, which the helpers read at the moment of
 * drawing. The GL blend settings found by beginFrame() are put back by endFrame(), so the two must
 * be paired.
 */
#include "canvas/SimpleCanvas.h"

#include "canvas/drawing/DrawPass.h"

// The state and the frame. The drawing operations are in drawing/.

using namespace juce::gl;
using namespace scprivate;

// The header only declares the mesh and resource types, so the constructor and destructor have to
// be defined where these are complete.
SimpleCanvas::SimpleCanvas() : meshes (std::make_unique<CanvasMeshes>()) {}
SimpleCanvas::~SimpleCanvas() = default;

void SimpleCanvas::save()
{
    // push_back() may be given an element of its own vector, but references taken from getState()
    // earlier may dangle afterwards.
    states.push_back (states.back());
}

void SimpleCanvas::restore() noexcept
{
    if (states.size() > 1)
        states.pop_back();
}

void SimpleCanvas::translate (float tx, float ty) noexcept
{
    auto& transform = states.back().transform;
    transform = multiplyMatrix3x3 ({ 1, 0, 0, 0, 1, 0, tx, ty, 1 }, transform);
}

void SimpleCanvas::setColour (juce::Colour colour) noexcept
{
    states.back().colour = toRgba (colour);
    states.back().useGradient = false;
}

void SimpleCanvas::setLinearGradient (juce::Colour colour1, Point point1, juce::Colour colour2, Point point2) noexcept
{
    auto& state = states.back();
    state.gradColour1 = toRgba (colour1);
    state.gradColour2 = toRgba (colour2);
    state.gradPoint1 = point1;
    state.gradPoint2 = point2;
    state.useGradient = true;
}

void SimpleCanvas::beginFrame()
{
    // The values follow the field order of BlendState, source before destination.
    // glBlendFuncSeparate() takes them in another order, RGB before alpha.
    savedBlend = { getGLInteger (GL_BLEND_SRC_RGB), getGLInteger (GL_BLEND_SRC_ALPHA), getGLInteger (GL_BLEND_DST_RGB),
                   getGLInteger (GL_BLEND_DST_ALPHA), glIsEnabled (GL_BLEND) != GL_FALSE };

    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    frameActive = true;
}

void SimpleCanvas::endFrame()
{
    glBlendFuncSeparate (GLenum (savedBlend.sourceRgb), GLenum (savedBlend.destinationRgb),
                         GLenum (savedBlend.sourceAlpha), GLenum (savedBlend.destinationAlpha));
    setGLEnabled (GL_BLEND, savedBlend.enabled);
    frameActive = false;
}

void SimpleCanvas::setResources (std::unique_ptr<CanvasGLResources> newResources)
{
    resources = std::move (newResources);
}

void SimpleCanvas::releaseResources()
{
    // From here canDraw() is false, even within a frame. The state stack and the meshes stay.
    resources.reset();
}

void SimpleCanvas::setPlacementUniforms (const ProgramBase& program) const
{
    program.transform.set (getState().transform);
    program.canvasSize.set (size);
}

void SimpleCanvas::setPaintUniforms (const ColorfulProgramBase& program) const
{
    const auto& state = getState();
    setPlacementUniforms (program);
    // Gradient points are stored untransformed and mapped only here, so a translate() after
    // setLinearGradient() moves the gradient too.
    program.setColourUniforms (state.useGradient, state.colour, state.gradColour1, state.transformed (state.gradPoint1),
                               state.gradColour2, state.transformed (state.gradPoint2));
}

juce::Rectangle<int> SimpleCanvas::edgeMeshInDevicePixels() const
{
    // The corners start swapped, so that vertices on the canvas pull both inwards. Without
    // vertices they stay so, and the rectangle spans the whole canvas.
    Point low = size, high;

    for (const auto& vertex : meshes->edges.vertices)
    {
        const auto p = getState().transformed (vertex.position);
        low = { std::min (low.x, p.x), std::min (low.y, p.y) };
        high = { std::max (high.x, p.x), std::max (high.y, p.y) };
    }

    const auto viewport = getGLBox (GL_VIEWPORT).toFloat();
    // GL counts rows from the bottom. On a canvas 100 high with a viewport 200 high at the origin,
    // y from 10 to 30 flips to 70 to 90, then scales to 140 to 180.
    const auto toDevice = juce::AffineTransform::verticalFlip (size.y)
                              .scaled (viewport.getWidth() / size.x, viewport.getHeight() / size.y)
                              .translated (viewport.getPosition());
    const auto visible = Rect (low, high).getIntersection ({ size.x, size.y });
    return visible.transformedBy (toDevice).getSmallestIntegerContainer().expanded (1);
}

void SimpleCanvas::drawDepthPrePass (float radius)
{
    const auto& program = resources->preStrokeProgram;
    const DrawPass pass (resources->preStrokeVAO, resources->strokeIndexBuffer.id, program);
    setPlacementUniforms (program);
    program.lineRadius.set (radius);

    // With the colour mask off, the pass leaves the picture untouched. The mask must be opened
    // again, or later drawing would not show.
    glColorMask (GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    pass.draw (meshes->edges);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
