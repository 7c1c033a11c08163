#pragma once

#include "canvas/geometry/BandBuilder.h"
#include "canvas/gl/CanvasGLResources.h"
#include "canvas/gl/ScopedGLState.h"

// What the drawing operations of SimpleCanvas share.

namespace scprivate
{
/** A canvas's working storage. Each operation empties what it uses, and so inherits the room of those before it. */
struct CanvasMeshes
{
    StrokeMesh edges;
    Mesh<Vec2> insides;
    Mesh<RoundVertex> discs;
    Mesh<TextVertex> glyphs;

    StrokeBuilder strokes;
    BandBuilder bands;
    CodePoints neededGlyphs;
};

/** False if there is nothing to draw. */
template <typename Vertex>
bool upload (const Mesh<Vertex>& mesh, VertexBuffer& vertexBuffer, IndexBuffer& indexBuffer)
{
    if (mesh.isEmpty())
        return false;

    vertexBuffer.upload (std::as_bytes (std::span (mesh.vertices)));
    indexBuffer.upload (std::as_bytes (std::span (mesh.indices)));
    return true;
}

/** Binds what one draw call needs, for its scope: set the uniforms, then draw. */
class DrawPass
{
public:
    DrawPass (const VertexInput& vertices, GLuint indexBuffer, const ProgramBase& program) noexcept
        : vertexArray (vertices.id), indices (indexBuffer), programUse (program.id)
    {}

    /** The mesh must have been uploaded. */
    template <typename Vertex>
    void draw (const Mesh<Vertex>& mesh) const noexcept
    {
        using namespace juce::gl;
        glDrawElements (GL_TRIANGLES, GLsizei (mesh.indices.size()), GL_UNSIGNED_INT, nullptr);
    }

private:
    const ScopedVertexArrayBinding vertexArray;
    const ScopedElementBufferBinding indices;
    const ScopedProgramUse programUse;
};
} // namespace scprivate
