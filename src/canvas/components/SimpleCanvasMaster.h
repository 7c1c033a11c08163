#pragma once

#include "canvas/SimpleCanvas.h"
#include "canvas/components/SlaveHost.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>

/** A component with an OpenGL context, in which it draws itself and its SimpleCanvasSlave descendants.

    Ordinary children are painted over the canvas, on the render thread. The context is a native window, and hides
    whatever overlaps it from outside the master. It comes and goes as the master is shown and hidden. On a display
    without OpenGL, or whose driver cannot make a core context of version 3.2, there is never a context, and no hook is
    called.

    The paint hooks and contextCreated() run on the render thread that all contexts share, and must never wait for the
    message thread. contextClosing() runs on the message thread. The context is current in all of them.
*/
class SimpleCanvasMaster : public scprivate::SlaveHost, public juce::OpenGLRenderer
{
public:
    explicit SimpleCanvasMaster (bool continuousRepainting);
    ~SimpleCanvasMaster() override;

    /** Every frame starts in this colour. */
    juce::Colour backgroundColour { 0xffffffff };

    /** Asks for one frame soon. */
    void triggerRepaint() { context.triggerRepaint(); }

    /** A subclass calls this first in its destructor, so that the closing hooks find it whole. */
    void detachContext() { context.detach(); }

    juce::OpenGLContext& getContext() noexcept { return context; }

    /** False on a display that cannot give the canvas a context. */
    static bool isOpenGLAvailable();

    /** Called before the slaves' hooks of the same name. */
    virtual void contextCreated (SimpleCanvas&) {}

    /** The size is in logical pixels; the scale is device pixels to a logical pixel. */
    virtual void paintBelowSlaves (SimpleCanvas&, int /*width*/, int /*height*/, double /*scale*/) {}
    virtual void paintAboveSlaves (SimpleCanvas&, int /*width*/, int /*height*/, double /*scale*/) {}

    /** Called after the slaves' hooks of the same name. */
    virtual void contextClosing (SimpleCanvas&) {}

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

private:
    void clearFrame() const;

    const std::unique_ptr<SimpleCanvas> canvas = std::make_unique<SimpleCanvas>();
    std::atomic<bool> contextAlive { false };
    juce::OpenGLContext context;
};
