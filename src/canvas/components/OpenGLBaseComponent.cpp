#include "canvas/components/OpenGLBaseComponent.h"

// JUCE renders a frame for every repaint that reaches the component its context is attached to. So the context is
// attached to a child, the surface, which none of the other children's repaints passes through. They end at the
// master's cached image instead, and are handed to the surface when the trigger decides on a frame.

namespace agui
{
/** Covers the master, and paints what the master would. */
class OpenGLBaseComponentMaster::Surface : public Component, private juce::ComponentListener
{
public:
    explicit Surface (Component& covered) : master (covered)
    {
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
        master.addComponentListener (this);
    }

    ~Surface() override { master.removeComponentListener (this); }

    void paint (juce::Graphics& g) override
    {
        {
            const juce::Graphics::ScopedSaveState state (g);
            master.paint (g);
        }

        for (auto* child : master.getChildren())
            if (child != this && child->isVisible())
                paintChild (g, *child);

        master.paintOverChildren (g);
    }

private:
    static void paintChild (juce::Graphics& g, Component& child)
    {
        const juce::Graphics::ScopedSaveState state (g);

        if (child.isTransformed())
            g.addTransform (child.getTransform());

        if (child.isPaintingUnclipped() || g.reduceClipRegion (child.getBounds()))
        {
            g.setOrigin (child.getPosition());
            child.paintEntireComponent (g, false);
        }
    }

    void componentMovedOrResized (Component&, bool, bool) override { setBounds (master.getLocalBounds()); }

    Component& master;
};

/** Turns the repaints of a master and its children into requests for a frame. */
class CachedImage : public juce::CachedComponentImage
{
public:
    explicit CachedImage (OpenGLBaseComponentMaster& master) : owner (master) {}

    /** The context's own image paints nothing here, but takes the chance to follow a change of scale. */
    void paint (juce::Graphics& g) override
    {
        if (auto* contextImage = owner.surface->getCachedComponentImage())
            contextImage->paint (g);
    }

    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        owner.dirtyArea = owner.dirtyArea.getUnion (area);
        owner.requestFrame();
        return false;
    }

    void releaseResources() override {}

private:
    OpenGLBaseComponentMaster& owner;
};

OpenGLBaseComponentMaster::OpenGLBaseComponentMaster()
    : SimpleCanvasMaster (false),
      renderTrigger (std::make_unique<RenderTrigger> (*this, [this] { renderFrame(); })),
      surface (std::make_unique<Surface> (*this))
{
    // Without a context the children are painted in the ordinary way.
    if (!isOpenGLAvailable())
        return;

    addAndMakeVisible (*surface);
    getContext().attachTo (*surface);
    setCachedComponentImage (std::make_unique<CachedImage> (*this).release());
}

OpenGLBaseComponentMaster::~OpenGLBaseComponentMaster()
{
    detachContext();
    setCachedComponentImage (nullptr);
}

void OpenGLBaseComponentMaster::setId (const juce::String& name, int value)
{
    const basekit::ScopedLock guard (idLock);
    idMap[name] = value;
}

int OpenGLBaseComponentMaster::getId (const juce::String& name) const
{
    const basekit::ScopedLock guard (idLock);
    const auto found = idMap.find (name);
    return found != idMap.end() ? found->second : -1;
}

void OpenGLBaseComponentMaster::contextCreated (SimpleCanvas& canvas)
{
    renderTrigger->setTicking (true);
    getContext().setSwapInterval (0);
    onGLContextCreated (canvas);
}

void OpenGLBaseComponentMaster::contextClosing (SimpleCanvas& canvas)
{
    renderTrigger->setTicking (false);
    onGLContextClosing (canvas);
}

void OpenGLBaseComponentMaster::renderFrame()
{
    // One call either way: a second could arrive after the render thread has woken, and cost a second frame.
    if (const auto area = std::exchange (dirtyArea, {}).getIntersection (getLocalBounds()); !area.isEmpty())
        surface->repaint (area);
    else
        triggerRepaint();
}

int OpenGLBaseComponentSlave::lookupId (const juce::String& name) const
{
    const auto* master = findParentComponentOfClass<OpenGLBaseComponentMaster>();
    return master != nullptr ? master->getId (name) : -1;
}

void OpenGLBaseComponentSlave::requestFrame()
{
    if (auto* master = findParentComponentOfClass<OpenGLBaseComponentMaster>())
        master->requestFrame();
}

void OpenGLBaseComponentSlave::requestFramesFor (juce::int64 milliseconds)
{
    if (auto* master = findParentComponentOfClass<OpenGLBaseComponentMaster>())
        master->requestFramesFor (milliseconds);
}
} // namespace agui
