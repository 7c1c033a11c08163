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
    const basekit::ScopedLock guard (slaveListLock);

    for (auto* slave : slaves)
        slave->listedBy = nullptr;

    slaves.clear();

    for (auto* child : getChildren())
    {
        if (auto* slave = dynamic_cast<SimpleCanvasSlave*> (child))
        {
            slave->leaveParentList();
            slave->listedBy = this;
            slaves.push_back (slave);
        }
    }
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
