#include "canvas/components/SlaveHost.h"

#include "canvas/components/SimpleCanvasSlave.h"

namespace scprivate
{
template <typename Visit>
void SlaveHost::forEachSlave (Visit visit)
{
    const basekit::ScopedLock guard (slaveListLock);

    for (auto* slave : slaves)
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
            // JUCE does not report the removal of a child that is not showing, so the list may be behind.
            if (!slave.isVisible() || slave.getParentComponent() != this)
                return;

            const auto state = canvas.scopedSave();
            canvas.translate (float (slave.getX()), float (slave.getY()));
            slave.renderInto (canvas, scale);
        });
}

void SlaveHost::tellSlavesContextCreated (SimpleCanvas& canvas)
{
    forEachSlave (
        [&] (SimpleCanvasSlave& slave)
        {
            slave.contextCreated (canvas);
            slave.tellSlavesContextCreated (canvas);
        });
}

void SlaveHost::tellSlavesContextClosing (SimpleCanvas& canvas)
{
    forEachSlave (
        [&] (SimpleCanvasSlave& slave)
        {
            slave.tellSlavesContextClosing (canvas);
            slave.contextClosing (canvas);
        });
}
} // namespace scprivate
