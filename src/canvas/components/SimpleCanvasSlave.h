#pragma once

#include "canvas/SimpleCanvas.h"
#include "canvas/components/SlaveHost.h"

#include <atomic>
#include <cstdint>

/** A component that a SimpleCanvasMaster draws, clipped to its bounds and in its own coordinates.

    Its parent must be the master or another slave. Its ordinary children are painted over the canvas. The hooks run on
    the threads, and under the rules, that SimpleCanvasMaster describes.

    A frame may be drawing it until it leaves its parent, and a subclass's members die before this base can take it off
    the list. So while its display is showing, take it out of its parent before destroying it.
*/
class SimpleCanvasSlave : public scprivate::SlaveHost
{
public:
    ~SimpleCanvasSlave() override;

    virtual void contextCreated (SimpleCanvas&) {}
    virtual void contextClosing (SimpleCanvas&) {}

    /** The size is in logical pixels; the scale is device pixels to a logical pixel. */
    virtual void paintOnCanvas (SimpleCanvas&, int /*width*/, int /*height*/, double /*scale*/) {}

    /** Draws over this slave's own slaves. */
    virtual void paintAboveSlaves (SimpleCanvas&, int /*width*/, int /*height*/, double /*scale*/) {}

    /** Draws this slave and its visible slaves. The origin must already be at its top left corner. */
    void renderInto (SimpleCanvas& canvas, double scale);

private:
    friend class scprivate::SlaveHost;

    void paintLayers (SimpleCanvas& canvas, double scale);

    // The context whose creation this slave was told of, and not yet its closing; 0 for none.
    std::atomic<std::uint64_t> toldOfContext { 0 };
};
