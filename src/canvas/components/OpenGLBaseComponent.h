#pragma once

#include "canvas/components/RenderTrigger.h"
#include "canvas/components/SimpleCanvasMaster.h"
#include "canvas/components/SimpleCanvasSlave.h"

#include <map>

namespace agui
{
class CachedImage;

/** A canvas master that renders only when its RenderTrigger finds a frame useful, however often its children repaint.

    It also keeps names for what it created in its context, such as glyph atlases, for its slaves to look up. It has one
    child of its own, which must not be removed. A subclass calls detachContext() first in its destructor.
*/
class OpenGLBaseComponentMaster : public SimpleCanvasMaster
{
public:
    OpenGLBaseComponentMaster();
    ~OpenGLBaseComponentMaster() override;

    /** Any thread. A name that was never set gives -1. */
    void setId (const juce::String& name, int value);
    int getId (const juce::String& name) const;

    /** Any thread. */
    void requestFrame() noexcept { renderTrigger->requestFrame(); }
    void requestFramesFor (juce::int64 milliseconds) noexcept { renderTrigger->requestFramesFor (milliseconds); }

    RenderTrigger& getRenderTrigger() noexcept { return *renderTrigger; }

    /** The place to create glyph atlases, and to publish them with setId(). Render thread. */
    virtual void onGLContextCreated (SimpleCanvas&) {}

    /** Message thread, with the context current. */
    virtual void onGLContextClosing (SimpleCanvas&) {}

    void contextCreated (SimpleCanvas& canvas) final;
    void contextClosing (SimpleCanvas& canvas) final;

private:
    friend class CachedImage;
    class Surface;

    void renderFrame();

    const std::unique_ptr<RenderTrigger> renderTrigger;
    const std::unique_ptr<Component> surface;
    juce::Rectangle<int> dirtyArea;

    basekit::CriticalSection idLock;
    std::map<juce::String, int> idMap;
};

/** A slave that reaches the nearest OpenGLBaseComponentMaster above it. */
class OpenGLBaseComponentSlave : public SimpleCanvasSlave
{
public:
    /** The master's id of that name; -1 if it has none, or if there is no master. */
    int lookupId (const juce::String& name) const;

    /** From the message thread or a hook. Without a master they do nothing. */
    void requestFrame();
    void requestFramesFor (juce::int64 milliseconds);

    /** The place to call lookupId(). Render thread, while the message thread runs on. */
    virtual void onGLContextCreated (SimpleCanvas&) {}
    virtual void onGLContextClosing (SimpleCanvas&) {}

    void contextCreated (SimpleCanvas& canvas) final { onGLContextCreated (canvas); }
    void contextClosing (SimpleCanvas& canvas) final { onGLContextClosing (canvas); }
};
} // namespace agui
