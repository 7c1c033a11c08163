#pragma once

#include "core/threads/SpinLocks.h"
#include "core/threads/ThreadWork.h"
#include "eq/makeup/FIRMakeup.h"

#include <atomic>

namespace dsp1d
{
/** The make-up of the "Linear" mode: a symmetric FIR with the whole magnitude response of the static bands.

    It is too long to design on the audio thread. There, rebuild() only copies the bands' designs; a job of the worker
    pool turns the latest copy into taps, which a later block picks up.
*/
class LongFIRMakeup final : public FIRMakeup, private miniwl::ThreadWork
{
public:
    LongFIRMakeup (const KernelContext&, const BandSlots&, int length, ChannelPass);
    ~LongFIRMakeup() override { stop(); }

    /** Designs the first FIR on the calling thread, then starts the job. */
    void start() override;

    /** If the job is reading the last copy, this one is put off until the next block. */
    void rebuild (bool wait) override;

private:
    struct BandRecord
    {
        SectionCascade analog;
        std::array<double, 2> weights;
    };

    void install (bool wait) override;
    void run() override;

    BackoffSpinLock snapshotLock, firLock;
    std::vector<BandRecord> snapshot, jobsCopy;
    bool snapshotIsOwed = false;
    std::atomic<bool> snapshotIsNew { false }, firIsNew { false };
};
} // namespace dsp1d
