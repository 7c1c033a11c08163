#include "canvas/components/SimpleCanvasMaster.h"

#include "canvas/gl/CanvasGLResources.h"
#include "canvas/gl/DisplaySupport.h"
#include "canvas/gl/ScopedGLState.h"

using namespace juce::gl;

namespace
{
constexpr int bitsPerChannel = 8, depthBits = 16, stencilBits = 8;
} // namespace

SimpleCanvasMaster::SimpleCanvasMaster (bool continuousRepainting)
{
    context.setPixelFormat (juce::OpenGLPixelFormat (bitsPerChannel, bitsPerChannel, depthBits, stencilBits));
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.setComponentPaintingEnabled (true);
    context.setRenderer (this);

    // JUCE does not notice a display without OpenGL, and would take the host down with it.
    if (isOpenGLAvailable())
        context.attachTo (*this);

    context.setContinuousRepainting (continuousRepainting);
}

SimpleCanvasMaster::~SimpleCanvasMaster()
{
    detachContext();
}

bool SimpleCanvasMaster::isOpenGLAvailable()
{
    static const bool available = scprivate::displaySupportsOpenGL (bitsPerChannel, depthBits, stencilBits);
    return available;
}

void SimpleCanvasMaster::newOpenGLContextCreated()
{
    scprivate::CanvasGLResources::create (*canvas);
    contextCreated (*canvas);
    tellSlavesContextCreated (*canvas);
    contextAlive = true;

    // JUCE keeps the context current from here into the first frame, and a software driver takes a new size of the
    // window only at a swap. The window can be resized in between: at a global scale JUCE makes it at the unscaled
    // size and resizes it once the render thread has started. So an empty frame is shown now, and the first frame is
    // drawn at the size the window has by then.
    clearFrame();
    context.swapBuffers();
}

void SimpleCanvasMaster::openGLContextClosing()
{
    contextAlive = false;
    tellSlavesContextClosing (*canvas);
    contextClosing (*canvas);
    canvas->releaseResources();
}

void SimpleCanvasMaster::renderOpenGL()
{
    const auto viewport = scprivate::getGLBox (GL_VIEWPORT);
    if (!contextAlive || getPeer() == nullptr || viewport.isEmpty() || getLocalBounds().isEmpty())
        return;

    // The context's own rendering scale leaves out a host's scaling of the editor.
    const double scale = double (viewport.getWidth()) / getWidth();

    clearFrame();
    canvas->setCanvasSize (float (getWidth()), float (getHeight()));
    canvas->setRenderingScale (float (scale));
    canvas->beginFrame();
    paintAroundSlaves (*canvas, scale, &SimpleCanvasMaster::paintBelowSlaves, &SimpleCanvasMaster::paintAboveSlaves);
    canvas->endFrame();
}

void SimpleCanvasMaster::clearFrame() const
{
    const auto [red, green, blue, alpha] = scprivate::toRgba (backgroundColour);
    glClearColor (red, green, blue, alpha);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
