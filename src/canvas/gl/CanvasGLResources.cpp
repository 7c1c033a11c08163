/*
 * Builds the OpenGL objects of a canvas. Shaders are compiled by name, and a vertex array links a
 * buffer to a program by looking up each attribute's location. The members of a set are thus
 * complete before its constructor's body runs.
 */
#include "canvas/gl/CanvasGLResources.h"

#include "canvas/SimpleCanvas.h"
#include "canvas/gl/ScopedGLState.h"
#include "canvas/gl/ShaderSources.h"

#include <atomic>

using namespace juce::gl;

namespace scprivate
{
CanvasShader::CanvasShader (const juce::String& name)
    : GLShader (name.endsWith (".vs") ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER)
{
    compile (loadCanvasShader (name));
}

VertexInput::VertexInput (const VertexBuffer& buffer, const ProgramBase& program, const VertexLayout& layout)
{
    // The array must be bound first, because it records the attribute settings made below together
    // with the buffer bound at that time.
    const ScopedVertexArrayBinding arrayBinding (id);
    const ScopedArrayBufferBinding bufferBinding (buffer.id);
    const auto stride = GLsizei (layout.floatsPerVertex * sizeof (float));
    std::uintptr_t offset = 0;

    for (const auto& [name, floats] : layout.attributes)
    {
        // Unused slots and attributes that the program lacks are skipped, but still advance the
        // offset.
        if (const auto location = name != nullptr ? program.getAttribute (name).location : -1; location >= 0)
        {
            glEnableVertexAttribArray (GLuint (location));
            glVertexAttribPointer (
                GLuint (location), floats, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<const void*> (offset)); // NOLINT(performance-no-int-to-ptr): GL's way
        }

        offset += floats * sizeof (float);
    }
}

namespace
{
std::uint64_t nextSerial() noexcept
{
    static std::atomic<std::uint64_t> last { 0 };
    // Incrementing first makes 1 the first serial.
    return ++last;
}
} // namespace

CanvasGLResources::CanvasGLResources() : serial (nextSerial())
{
    constexpr int textTextureSize = 10;
    textTexture.create (textTextureSize, textTextureSize, GL_RED, GL_RED, GL_UNSIGNED_BYTE, false, false, nullptr);
}

void CanvasGLResources::create (SimpleCanvas& canvas)
{
    canvas.setResources (std::make_unique<CanvasGLResources>());
}
} // namespace scprivate
