#include "canvas/components/SlaveHost.h"

#include "canvas/components/SimpleCanvasSlave.h"
#include "canvas/gl/CanvasGLResources.h"

namespace scprivate
{
namespace
{
/** 0 without a context. */
std::uint64_t contextOf (const SimpleCanvas& canvas) noexcept
{
    const auto* resources = canvas.getResources();
    return resources != nullptr ? resources->serial : 0;
}
} // namespace

template <typename Visit>
void SlaveHost::forEachSlave (Visit visit)
{
    const basekit::ScopedLock guard (slaveListLock);

    // JUCE does not report the removal of a child that is not showing, so the list may be behind.
    for (auto* slave : slaves)
        if (slave->getParentComponent() == this)
            visit (*slave);
}

void SlaveHost::childrenChanged()
{
    std::vector<SimpleCanvasSlave*> children;

    for (auto* child : getChildren())
        if (auto* slave = dynamic_cast<SimpleCanvasSlave*> (child))
            children.push_back (slave);

    // Each leaves the list of its previous host first, with no lock of this one held: that host may be a parent of
    // this one, whose lock comes first.
    for (auto* slave : children)
        slave->leaveParentList();

    const basekit::ScopedLock guard (slaveListLock);

    for (auto* slave : slaves)
        slave->listedBy = nullptr;

    slaves = std::move (children);

    for (auto* slave : slaves)
        slave->listedBy = this;
}

void SlaveHost::leaveParentList()
{
    if (auto* host = listedBy.getComponent())
    {
        const basekit::ScopedLock guard (host->slaveListLock);
        std::erase (host->slaves, this);
    }
}

void SlaveHost::renderSlaves (SimpleCanvas& canvas, double scale)
{
    forEachSlave (
        [&] (SimpleCanvasSlave& slave)
        {
            if (!slave.isVisible())
                return;

            tellContextCreated (slave, canvas);
            const auto state = canvas.scopedSave();
            canvas.translate (float (slave.getX()), float (slave.getY()));
            slave.renderInto (canvas, scale);
        });
}

void SlaveHost::tellContextCreated (SimpleCanvasSlave& slave, SimpleCanvas& canvas)
{
    const auto context = contextOf (canvas);
    if (context == 0 || slave.toldOfContext.exchange (context) == context)
        return;

    slave.contextCreated (canvas);
    slave.tellSlavesContextCreated (canvas);
}

void SlaveHost::tellSlavesContextCreated (SimpleCanvas& canvas)
{
    forEachSlave ([&] (SimpleCanvasSlave& slave) { tellContextCreated (slave, canvas); });
}

void SlaveHost::tellSlavesContextClosing (SimpleCanvas& canvas)
{
    const auto context = contextOf (canvas);

    forEachSlave (
        [&] (SimpleCanvasSlave& slave)
        {
            slave.tellSlavesContextClosing (canvas);
            if (context != 0 && slave.toldOfContext.exchange (0) == context)
                slave.contextClosing (canvas);
        });
}
} // namespace scprivate
