/*
 * Carries audio from the pushing thread through a ring into a sliding frame, which
 * analysePending() hands to analyseFrame(). Pushing and reading use spans from one shared index
 * and take different locks. Clearing and resizing take the analysis lock and then the ring lock,
 * so they exclude both sides.
 */
#include "dsp/display/MultiThreadWindowedDisplayKernel.h"

#include "dsp/buffers/ViewFunctions.h"

#include <mutex>

namespace dsp1d
{
void MultiThreadWindowedDisplayKernel::tryPush (AudioBufferView<const double> block) noexcept
{
    if (!isEnabled())
        return;

    const std::unique_lock guard (ringLock, std::try_to_lock);

    if (!guard)
        return;

    idlePasses.store (0);

    const auto span = fifo.prepareToWrite (block.length);
    ring.slice (span.start1, span.size1).convertFrom (block);
    // The second span is the part that wraps round the ring, so its samples follow the first size1
    // of the block.
    ring.slice (span.start2, span.size2).convertFrom (block.slice (span.size1, span.size2));
    fifo.finishedWrite (span.token, span.total());
}

void MultiThreadWindowedDisplayKernel::analysePending()
{
    const std::scoped_lock guard (analysisLock);

    if (!isEnabled())
        return;

    const auto span = fifo.prepareToRead (ring.length());
    shiftIn (frame.view(), ring.slice (span.start1, span.size1));
    shiftIn (frame.view(), ring.slice (span.start2, span.size2));
    fifo.finishedRead (span.token, span.total());

    // The count stands first so that a pass advances it even when samples were read; a push sets
    // it back to 0.
    if (countIdlePass() && span.total() == 0)
        frame.clear();

    analyseFrame (frame);
}

bool MultiThreadWindowedDisplayKernel::countIdlePass() noexcept
{
    if (idlePasses.load() >= passesBeforeSilence)
        return true;

    idlePasses.fetch_add (1);
    return false;
}

void MultiThreadWindowedDisplayKernel::setEnabled (bool on)
{
    // Asking for the current state again leaves the buffers alone.
    if (enabled.exchange (on) != on)
        clearBuffers();
}

void MultiThreadWindowedDisplayKernel::clearBuffers()
{
    const std::scoped_lock analysisGuard (analysisLock);
    const std::scoped_lock ringGuard (ringLock);
    ring.clear();
    frame.clear();
    idlePasses.store (0);
}

void MultiThreadWindowedDisplayKernel::setChannelsAndFrameLength (int channels, int frameLength)
{
    const std::scoped_lock analysisGuard (analysisLock);
    const std::scoped_lock ringGuard (ringLock);
    ring.resize (channels, 2 * frameLength);
    fifo.setCapacity (ring.length());
    frame.resize (channels, frameLength);
    idlePasses.store (0);
}

int MultiThreadWindowedDisplayKernel::getNumChannels() const
{
    const std::scoped_lock guard (analysisLock);
    return ring.rows();
}
} // namespace dsp1d
