#pragma once

#include "canvas/SimpleCanvas.h"
#include "core/threads/CriticalSection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SimpleCanvasSlave;

namespace scprivate
{
/** What a canvas master and a slave have in common: a component that lists those of its children that are slaves.

    The list is rebuilt on the message thread and walked on the render thread, under a lock that is taken parent first.
*/
class SlaveHost : public juce::Component
{
public:
    /** An override must call this one. */
    void childrenChanged() override;

protected:
    template <typename Host>
    using PaintHook = void (Host::*) (SimpleCanvas&, int width, int height, double scale);

    /** Draws one hook, then the visible slaves in order, then the other hook. None sees another's changes of state. */
    template <typename Host>
    void paintAroundSlaves (SimpleCanvas& canvas, double scale, PaintHook<Host> below, PaintHook<Host> above)
    {
        const auto paintHook = [&] (PaintHook<Host> hook)
        {
            const auto state = canvas.scopedSave();
            (static_cast<Host&> (*this).*hook) (canvas, getWidth(), getHeight(), scale);
        };

        paintHook (below);
        renderSlaves (canvas, scale);
        paintHook (above);
    }

    /** Tell the slaves at every depth, hidden ones too: the first parents first, the second children first.

        Each slave hears of a context once, and of its closing only if it heard of it: one that joins while the context
        lives is told before it is first drawn.
    */
    void tellSlavesContextCreated (SimpleCanvas& canvas);
    void tellSlavesContextClosing (SimpleCanvas& canvas);

    /** Takes this component off its parent's list, after any walk that is under way. */
    void leaveParentList();

private:
    template <typename Visit>
    void forEachSlave (Visit visit);

    void renderSlaves (SimpleCanvas& canvas, double scale);
    static void tellContextCreated (SimpleCanvasSlave& slave, SimpleCanvas& canvas);

    basekit::CriticalSection slaveListLock;
    std::vector<SimpleCanvasSlave*> slaves;

    // The host whose list holds this one; message thread only. A slave leaves that list before it dies.
    SafePointer<SlaveHost> listedBy;
};
} // namespace scprivate
