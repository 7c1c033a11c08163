#pragma once

#include <juce_opengl/juce_opengl.h>

#include <map>
#include <span>
#include <string>

// Owners of OpenGL objects. The object's context must be current in every call, constructor and destructor included.

namespace juce::ext
{
/** Holds the name of one object, which the subclass creates and deletes. */
class GLObject
{
public:
    GLObject (const GLObject&) = delete;

    const GLuint id;

protected:
    explicit GLObject (GLuint name) noexcept : id (name) {}
    ~GLObject() = default;
};

class GLBuffer : public GLObject
{
public:
    /** GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER. */
    explicit GLBuffer (GLenum bufferTarget);
    ~GLBuffer();

    /** Replaces the contents. The old storage is orphaned, so this never waits for a draw that still reads it. */
    void upload (std::span<const std::byte> bytes, GLenum usage = gl::GL_STREAM_DRAW);

    const GLenum target;
};

class GLVertexArray : public GLObject
{
public:
    GLVertexArray();
    ~GLVertexArray();
};

class GLShader : public GLObject
{
public:
    /** GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. */
    explicit GLShader (GLenum type);
    ~GLShader();

    /** A failure is logged with the driver's message. */
    bool compile (const String& source);
};

/** An active attribute or uniform, as the driver reports it. */
struct VariableInfo
{
    GLint location = -1; ///< -1 if the program has no such variable.
    GLint size = 0;
    GLenum type = 0;
};

class GLProgram : public GLObject
{
public:
    GLProgram();
    ~GLProgram();

    void attach (GLuint shader);

    /** A failure is logged with the driver's message, and leaves the variables as they were. */
    bool link();
    bool isLinked() const;

    VariableInfo getAttribute (const std::string& name) const { return find (attributes, name); }
    VariableInfo getUniform (const std::string& name) const { return find (uniforms, name); }

private:
    using Variables = std::map<std::string, VariableInfo>;

    static VariableInfo find (const Variables& variables, const std::string& name);

    template <typename Describe, typename Locate>
    Variables listVariables (GLenum countName, Describe describe, Locate locate) const;

    Variables attributes, uniforms;
};
} // namespace juce::ext

namespace scprivate
{
/** A 2-D texture that is clamped at its edges. It has no name until create(). */
class GLTexture
{
public:
    GLTexture() = default;
    GLTexture (const GLTexture&) = delete;
    ~GLTexture() { release(); }

    /** Replaces the texture. An internal format or type of 0 follows from the format. `data` may be null. */
    bool create (int newWidth, int newHeight, GLenum internalFormat, GLenum newFormat, GLenum type, bool linear,
                 bool mipmap, const void* data);
    void release() noexcept;

    GLuint id = 0;
    GLenum format = 0;
    int width = 0, height = 0;
    GLint minFilter = 0, magFilter = 0;
};
} // namespace scprivate
