/*
 * Reads, changes and restores pieces of the current context's state. Each guard saves the old
 * value before it applies its own, relying on the order in which its members are declared, and its
 * destructor writes the saved value back. Guards must therefore end in the reverse order of their
 * creation, as nested scopes do.
 */
#include "canvas/gl/ScopedGLState.h"

using namespace juce::gl;

namespace scprivate
{
namespace
{
void setScissorBox (juce::Rectangle<int> box) noexcept
{
    glScissor (box.getX(), box.getY(), box.getWidth(), box.getHeight());
}
} // namespace

GLint getGLInteger (GLenum name) noexcept
{
    // Stays 0 if GL rejects the query and writes nothing.
    GLint value = 0;
    glGetIntegerv (name, &value);
    return value;
}

juce::Rectangle<int> getGLBox (GLenum name) noexcept
{
    GLint box[4] {};
    glGetIntegerv (name, box);
    return { box[0], box[1], box[2], box[3] };
}

void setGLEnabled (GLenum capability, bool enabled) noexcept
{
    (enabled ? glEnable : glDisable) (capability);
}

// clang-format off
void setters::arrayBuffer (GLuint id)         { glBindBuffer (GL_ARRAY_BUFFER, id); }
void setters::elementBuffer (GLuint id)       { glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, id); }
void setters::vertexArray (GLuint id)         { glBindVertexArray (id); }
void setters::program (GLuint id)             { glUseProgram (id); }
void setters::texture (GLuint id)             { glBindTexture (GL_TEXTURE_2D, id); }
void setters::textureUnit (GLuint unit)       { glActiveTexture (unit); }
void setters::unpackAlignment (GLuint bytes)  { glPixelStorei (GL_UNPACK_ALIGNMENT, GLint (bytes)); }
void setters::depthFunction (GLuint function) { glDepthFunc (function); }
// clang-format on

ScopedBufferMapping::ScopedBufferMapping (GLenum bufferTarget) noexcept
    : target (bufferTarget), data (glMapBuffer (target, GL_WRITE_ONLY))
{}

ScopedBufferMapping::~ScopedBufferMapping()
{
    // Unmaps whatever is bound to the target now, so the binding must not change while the mapping
    // lives.
    if (data != nullptr)
        glUnmapBuffer (target);
}

ScopedGLCapability::ScopedGLCapability (GLenum capabilityToEnable) noexcept
    : capability (capabilityToEnable), wasEnabled (glIsEnabled (capability) != GL_FALSE)
{
    glEnable (capability);
}

ScopedScissor::ScopedScissor (juce::Rectangle<int> box) noexcept : savedBox (getGLBox (GL_SCISSOR_BOX))
{
    // A saved box counts only if the test was already on. With (0, 0, 100, 100) in force, asking
    // for (50, 50, 100, 100) gives (50, 50, 50, 50).
    if (test.wasEnabled)
        box = box.getIntersection (savedBox);

    // GL rejects negative sizes and would keep the old box, so an empty result becomes a zero box,
    // which lets nothing through.
    empty = box.isEmpty();
    setScissorBox (empty ? juce::Rectangle<int>() : box);
}

ScopedScissor::~ScopedScissor()
{
    setScissorBox (savedBox);
}

ScopedDepthTest::ScopedDepthTest (juce::Rectangle<int> box) noexcept
{
    // glClear obeys the scissor, which keeps depth outside the box. The scissor ends with this
    // constructor, so later drawing is not clipped by it.
    const ScopedScissor scissor (box);
    glClear (GL_DEPTH_BUFFER_BIT);
}
} // namespace scprivate
