#pragma once

#include <juce_opengl/juce_opengl.h>

// Guards that change one piece of the current context's state, and put it back at the end of their scope.

namespace scprivate
{
GLint getGLInteger (GLenum name) noexcept;
void setGLEnabled (GLenum capability, bool enabled) noexcept;

/** Saves the integer state `query`, and sets it through `apply`. */
template <GLenum query, void (*apply) (GLuint)>
class ScopedGLValue
{
public:
    explicit ScopedGLValue (GLuint value) noexcept { apply (value); }
    ScopedGLValue (const ScopedGLValue&) = delete;
    ~ScopedGLValue() { apply (saved); }

private:
    const GLuint saved = GLuint (getGLInteger (query));
};

namespace setters
{
void arrayBuffer (GLuint id);
void elementBuffer (GLuint id);
void vertexArray (GLuint id);
void program (GLuint id);
void texture (GLuint id);
void textureUnit (GLuint unit);
void unpackAlignment (GLuint bytes);
void depthFunction (GLuint function);
} // namespace setters

using ScopedArrayBufferBinding = ScopedGLValue<juce::gl::GL_ARRAY_BUFFER_BINDING, setters::arrayBuffer>;
using ScopedElementBufferBinding = ScopedGLValue<juce::gl::GL_ELEMENT_ARRAY_BUFFER_BINDING, setters::elementBuffer>;
using ScopedVertexArrayBinding = ScopedGLValue<juce::gl::GL_VERTEX_ARRAY_BINDING, setters::vertexArray>;
using ScopedProgramUse = ScopedGLValue<juce::gl::GL_CURRENT_PROGRAM, setters::program>;
using ScopedTextureBinding = ScopedGLValue<juce::gl::GL_TEXTURE_BINDING_2D, setters::texture>;
using ScopedUnpackAlignment = ScopedGLValue<juce::gl::GL_UNPACK_ALIGNMENT, setters::unpackAlignment>;

/** Selects a texture unit, such as GL_TEXTURE0, and binds a texture there. */
class ScopedActiveTextureBinding
{
public:
    ScopedActiveTextureBinding (GLenum unit, GLuint texture) noexcept : activeUnit (unit), binding (texture) {}

private:
    const ScopedGLValue<juce::gl::GL_ACTIVE_TEXTURE, setters::textureUnit> activeUnit;
    const ScopedTextureBinding binding;
};

/** Maps the buffer that is bound to a target, for writing. */
class ScopedBufferMapping
{
public:
    explicit ScopedBufferMapping (GLenum bufferTarget) noexcept;
    ScopedBufferMapping (const ScopedBufferMapping&) = delete;
    ~ScopedBufferMapping();

    const GLenum target;
    void* const data; ///< Null if the driver refused.
};

/** Enables a capability, such as GL_DEPTH_TEST. */
class ScopedGLCapability
{
public:
    explicit ScopedGLCapability (GLenum capabilityToEnable) noexcept;
    ScopedGLCapability (const ScopedGLCapability&) = delete;
    ~ScopedGLCapability() { setGLEnabled (capability, wasEnabled); }

    const GLenum capability;
    const bool wasEnabled;
};

/** Narrows drawing to a box of device pixels, counted from the bottom left, within any box that is in force. */
class ScopedScissor
{
public:
    explicit ScopedScissor (juce::Rectangle<int> box) noexcept;
    ~ScopedScissor();

    bool isEmpty() const noexcept { return empty; }

private:
    const ScopedGLCapability test { juce::gl::GL_SCISSOR_TEST };
    const juce::Rectangle<int> savedBox;
    bool empty = false;
};

/** Lets a fragment through only if none nearer has been drawn since. It holds within the box, whose depth it clears. */
class ScopedDepthTest
{
public:
    explicit ScopedDepthTest (juce::Rectangle<int> box) noexcept;

private:
    const ScopedGLCapability test { juce::gl::GL_DEPTH_TEST };
    const ScopedGLValue<juce::gl::GL_DEPTH_FUNC, setters::depthFunction> function { juce::gl::GL_LEQUAL };
};

/** Reads a state that is a box: GL_VIEWPORT or GL_SCISSOR_BOX. */
juce::Rectangle<int> getGLBox (GLenum name) noexcept;
} // namespace scprivate
