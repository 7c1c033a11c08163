#pragma once

#include "core/threads/CriticalSection.h"
#include "core/threads/LockFreeFifoIndex.h"
#include "core/threads/SpinLocks.h"
#include "dsp/buffers/ABuffer.h"

#include <atomic>

namespace dsp1d
{
/** Carries audio from the audio thread to a display, which analyses the newest frame of it whenever it repaints.

    tryPush() belongs to the audio thread and never waits. Everything else may come from any other thread, and waits for
    an analysis or a change of configuration that is under way.
*/
class MultiThreadWindowedDisplayKernel
{
public:
    virtual ~MultiThreadWindowedDisplayKernel() = default;

    /** Drops what does not fit, and the whole block while the kernel is disabled or being reconfigured. */
    void tryPush (AudioBufferView<const double> block) noexcept;

    /** Slides what was pushed into the frame and analyses it. From the sixth pass without input the frame is silent. */
    void analysePending();

    /** Disabled at first. Either change clears the buffers. */
    void enable() { setEnabled (true); }
    void disable() { setEnabled (false); }
    bool isEnabled() const noexcept { return enabled.load(); }

    void clearBuffers();

    /** `channels` may be -1 to keep the count. */
    void setChannelsAndFrameLength (int channels, int frameLength);
    int getNumChannels() const;

protected:
    /** Called under the analysis lock. */
    virtual void analyseFrame (AudioBufferView<const float> newest) = 0;

    /** Keeps analysis and configuration apart. The audio thread never takes it. */
    basekit::CriticalSection analysisLock;

private:
    static constexpr int passesBeforeSilence = 5;

    void setEnabled (bool on);
    bool countIdlePass() noexcept;

    // Keeps pushes away while the ring is replaced or cleared. Taken after the analysis lock. Pushing and analysing
    // share no lock: they meet only in the index.
    miniwl::BackoffSpinLock ringLock;
    miniwl::LockFreeFifoIndex fifo;
    ABuffer<float> ring, frame;
    std::atomic<bool> enabled { false };
    std::atomic<int> idlePasses { 0 };
};
} // namespace dsp1d
