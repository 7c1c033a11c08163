/*
 * Creates, fills and deletes OpenGL buffers, vertex arrays, shaders, programs and 2-D textures,
 * tying each name to the lifetime of a C++ object. Buffer uploads and texture creation run inside
 * guards that restore the previous binding, so callers keep their own state. For a program,
 * shaders are compiled and attached first; link() then lists the active variables, and later
 * lookups read those lists without asking the driver. A failed compile or link is logged and
 * returned as false.
 */
#include "canvas/gl/GLObjects.h"

#include "canvas/gl/ScopedGLState.h"

#include <cstring>

using namespace juce::gl;

namespace
{
template <typename Generate>
GLuint generateName (Generate generate)
{
    GLuint name = 0;
    generate (1, &name);
    return name;
}

template <typename Query>
GLint queryObject (Query query, GLuint id, GLenum name)
{
    GLint value = 0;
    query (id, name, &value);
    return value;
}

template <typename GetInfoLog>
void logFailure (const char* what, GetInfoLog getInfoLog, GLuint id)
{
    // Zeroed, so the text is terminated even if the driver writes nothing. A longer log is cut to
    // 4095 characters.
    GLchar message[4096] {};
    getInfoLog (id, GLsizei (std::size (message)), nullptr, message);
    juce::Logger::writeToLog (what + juce::String::createStringFromData (message, int (std::strlen (message))));
}

// Runs the action with the buffer bound to its own target, then puts the earlier binding back. The
// element buffer binding belongs to the bound vertex array, so without the restore an upload would
// change which indices that array draws from.
template <typename Action>
void withBufferBound (const juce::ext::GLBuffer& buffer, Action action)
{
    if (buffer.target == GL_ARRAY_BUFFER)
    {
        const scprivate::ScopedArrayBufferBinding binding (buffer.id);
        action();
    }
    else
    {
        const scprivate::ScopedElementBufferBinding binding (buffer.id);
        action();
    }
}

GLenum defaultTexelType (GLenum format) noexcept
{
    if (format == GL_DEPTH_COMPONENT)
        return GL_UNSIGNED_INT;

    // GL accepts only packed types for GL_DEPTH_STENCIL, so plain bytes would be rejected there.
    return format == GL_DEPTH_STENCIL ? GLenum (GL_UNSIGNED_INT_24_8) : GLenum (GL_UNSIGNED_BYTE);
}
} // namespace

namespace juce::ext
{
GLBuffer::GLBuffer (GLenum bufferTarget) : GLObject (generateName (glGenBuffers)), target (bufferTarget)
{
    // A name denotes a buffer only once it has been bound.
    withBufferBound (*this, [] {});
}

GLBuffer::~GLBuffer()
{
    glDeleteBuffers (1, &id);
}

void GLBuffer::upload (std::span<const std::byte> bytes, GLenum usage)
{
    const auto write = [&]
    {
        glBufferData (target, GLsizeiptr (bytes.size()), nullptr, usage);
        if (bytes.empty())
            return;

        // The mapping lasts to the end of the whole if statement, and is undone there while the
        // buffer is still bound. If it is null there is nothing to undo, and glBufferData copies
        // the bytes itself.
        if (const scprivate::ScopedBufferMapping mapping (target); mapping.data != nullptr)
            std::memcpy (mapping.data, bytes.data(), bytes.size());
        else
            glBufferData (target, GLsizeiptr (bytes.size()), bytes.data(), usage);
    };

    withBufferBound (*this, write);
}

GLVertexArray::GLVertexArray() : GLObject (generateName (glGenVertexArrays)) {}

GLVertexArray::~GLVertexArray()
{
    glDeleteVertexArrays (1, &id);
}

GLShader::GLShader (GLenum type) : GLObject (glCreateShader (type)) {}

GLShader::~GLShader()
{
    // GL keeps a shader that is still attached to a program until it is detached, so the shader's
    // owner may go before the program.
    glDeleteShader (id);
}

bool GLShader::compile (const String& source)
{
    const GLchar* text = source.toRawUTF8();
    const auto length = GLint (source.getNumBytesAsUTF8());
    glShaderSource (id, 1, &text, &length);
    glCompileShader (id);

    if (queryObject (glGetShaderiv, id, GL_COMPILE_STATUS) != 0)
        return true;

    logFailure ("A canvas shader did not compile: ", glGetShaderInfoLog, id);
    return false;
}

GLProgram::GLProgram() : GLObject (glCreateProgram()) {}

GLProgram::~GLProgram()
{
    glDeleteProgram (id);
}

void GLProgram::attach (GLuint shader)
{
    glAttachShader (id, shader);
}

template <typename Describe, typename Locate>
GLProgram::Variables GLProgram::listVariables (GLenum countName, Describe describe, Locate locate) const
{
    Variables variables;

    for (GLint index = 0, count = queryObject (glGetProgramiv, id, countName); index < count; ++index)
    {
        GLchar name[255] {};
        VariableInfo info;
        describe (id, GLuint (index), GLsizei (std::size (name)), nullptr, &info.size, &info.type, name);
        // The index only counts the active variables and need not equal the location, which is
        // therefore asked for by name.
        info.location = locate (id, name);
        variables[name] = info;
    }

    return variables;
}

bool GLProgram::link()
{
    glLinkProgram (id);

    if (!isLinked())
    {
        logFailure ("A canvas program did not link: ", glGetProgramInfoLog, id);
        return false;
    }

    attributes = listVariables (GL_ACTIVE_ATTRIBUTES, glGetActiveAttrib, glGetAttribLocation);
    uniforms = listVariables (GL_ACTIVE_UNIFORMS, glGetActiveUniform, glGetUniformLocation);
    return true;
}

bool GLProgram::isLinked() const
{
    return queryObject (glGetProgramiv, id, GL_LINK_STATUS) != 0;
}

VariableInfo GLProgram::find (const Variables& variables, const std::string& name)
{
    const auto found = variables.find (name);
    return found != variables.end() ? found->second : VariableInfo {};
}
} // namespace juce::ext

namespace scprivate
{
bool GLTexture::create (int newWidth, int newHeight, GLenum internalFormat, GLenum newFormat, GLenum type, bool linear,
                        bool mipmap, const void* data)
{
    // Must come first: the old name would be lost once id is overwritten.
    release();
    id = generateName (glGenTextures);
    format = newFormat;
    width = newWidth;
    height = newHeight;

    const bool useMipmaps = mipmap && glGenerateMipmap != nullptr;
    const GLint mipmapFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    magFilter = linear ? GL_LINEAR : GL_NEAREST;
    minFilter = useMipmaps ? mipmapFilter : magFilter;

    const ScopedTextureBinding binding (id);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With format GL_RGBA and zeros for the other two, this stores GL_RGBA from unsigned bytes.
    // Rows of data are read with the GL_UNPACK_ALIGNMENT in force: at 4, a row of three GL_RED
    // bytes takes up 4.
    glTexImage2D (GL_TEXTURE_2D, 0, GLint (internalFormat != 0 ? internalFormat : format), width, height, 0, format,
                  type != 0 ? type : defaultTexelType (format), data);

    // The smaller levels are computed from level 0, so they can be built only once it has
    // contents.
    if (data != nullptr && useMipmaps)
        glGenerateMipmap (GL_TEXTURE_2D);

    return true;
}

void GLTexture::release() noexcept
{
    // The id is zeroed below, so a second call, such as the destructor's, deletes nothing.
    if (id != 0)
        glDeleteTextures (1, &id);

    id = format = 0;
    width = height = minFilter = magFilter = 0;
}
} // namespace scprivate
