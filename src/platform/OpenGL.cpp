#include "platform/OpenGL.h"

#include <GL/glx.h>

#include <memory>

namespace platform
{
bool canCreateOpenGLWindow (void* connection, int bitsPerChannel, int depthBits, int stencilBits)
{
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
    const std::unique_ptr<GLXFBConfig[], int (*) (void*)> configurations (
        glXChooseFBConfig (display, DefaultScreen (display), wanted, &count), XFree);
    return configurations != nullptr && count > 0;
}

std::optional<int> descriptorWithQueuedEvents (void* connection)
{
    auto* display = static_cast<Display*> (connection);

    if (display == nullptr || XEventsQueued (display, QueuedAfterReading) == 0)
        return std::nullopt;

    return ConnectionNumber (display);
}
} // namespace platform
