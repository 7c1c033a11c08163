/*
 * Answers two questions about an Xlib connection that the caller owns. For OpenGL support, it
 * picks a framebuffer configuration and then has the driver make a real context, as a matching
 * configuration alone does not prove the version. For events, it looks into Xlib's own queue.
 */
#include "platform/OpenGL.h"

#include <GL/glx.h>

#include <memory>

namespace platform
{
namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

/** Whether the driver makes a core context of this version, which some give only in older versions. */
bool makesCoreContext (Display* display, GLXFBConfig configuration, int major, int minor)
{
    using CreateContext = GLXContext (*) (Display*, GLXFBConfig, GLXContext, Bool, const int*);
    const auto create = reinterpret_cast<CreateContext> (
        glXGetProcAddressARB (reinterpret_cast<const GLubyte*> ("glXCreateContextAttribsARB")));
    if (create == nullptr)
        return false;

    const int attributes[] {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    major, GLX_CONTEXT_MINOR_VERSION_ARB, minor, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None
    };

    // A refusal comes as an X error, and the default handler of those ends the process.
    XSync (display, False);
    // The handler is shared by the whole process, so it is replaced only for this request. The
    // XSync before delivers errors of earlier requests to the old handler; the one after waits for
    // the server's answer, which could otherwise reach the restored handler.
    const auto previousHandler = XSetErrorHandler (ignoreError);
    const auto context = create (display, configuration, nullptr, True, attributes);
    XSync (display, False);
    XSetErrorHandler (previousHandler);

    if (context == nullptr)
        return false;

    glXDestroyContext (display, context);
    return true;
}
} // namespace

bool canCreateOpenGLWindow (void* connection, int bitsPerChannel, int depthBits, int stencilBits)
{
    constexpr int coreMajorVersion = 3, coreMinorVersion = 2;

    auto* display = static_cast<Display*> (connection);
    if (display == nullptr || !glXQueryExtension (display, nullptr, nullptr))
        return false;

    // clang-format off
    const int wanted[] { GLX_RENDER_TYPE,  GLX_RGBA_BIT,   GLX_DOUBLEBUFFER, True,
                         GLX_RED_SIZE,     bitsPerChannel, GLX_GREEN_SIZE,   bitsPerChannel,
                         GLX_BLUE_SIZE,    bitsPerChannel, GLX_ALPHA_SIZE,   bitsPerChannel,
                         GLX_DEPTH_SIZE,   depthBits,      GLX_STENCIL_SIZE, stencilBits,
                         None };
    // clang-format on

    int count = 0;
    // The sizes asked for are minimums, and GLX puts its preferred match first; only that one is
    // tried. The array belongs to the caller and is freed with XFree.
    const std::unique_ptr<GLXFBConfig[], int (*) (void*)> configurations (
        glXChooseFBConfig (display, DefaultScreen (display), wanted, &count), XFree);
    return configurations != nullptr && count > 0
           && makesCoreContext (display, configurations[0], coreMajorVersion, coreMinorVersion);
}

std::optional<int> descriptorWithQueuedEvents (void* connection)
{
    auto* display = static_cast<Display*> (connection);

    // This mode also reads what has arrived on the socket, but does not flush requests. Events
    // moved into the queue no longer make the descriptor readable.
    if (display == nullptr || XEventsQueued (display, QueuedAfterReading) == 0)
        return std::nullopt;

    return ConnectionNumber (display);
}
} // namespace platform
