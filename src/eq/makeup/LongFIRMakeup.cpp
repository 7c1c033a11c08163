/*
 * Moves the FIR design to a worker job by way of two hand-overs. rebuild() leaves band records in
 * snapshot under snapshotLock, and run() copies them, designs the taps under firLock and raises
 * firIsNew for install(). Without `wait`, a lock that is taken makes the audio side try again in a
 * later block.
 */
#include "eq/makeup/LongFIRMakeup.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace dsp1d
{
LongFIRMakeup::LongFIRMakeup (const KernelContext& context, const BandSlots& bandSlots, int length,
                              ChannelPass channelPass)
    : FIRMakeup (context, bandSlots, PhaseMode::linear, length, length, channelPass)
{
    snapshot.reserve (bands.size());
    jobsCopy.reserve (bands.size());
}

void LongFIRMakeup::start()
{
    // Running before the job exists keeps two threads out of jobsCopy and the spectrum. Without an
    // earlier rebuild() this would design nothing.
    run();
    ThreadWork::start();
}

void LongFIRMakeup::rebuild (bool wait)
{
    const auto lock = miniwl::lockOrTry (snapshotLock, wait);
    snapshotIsOwed = !lock.owns_lock();

    if (snapshotIsOwed)
        return;

    snapshot.clear();

    for (const auto& band : bands)
        if (covers (*band))
            snapshot.push_back ({ band->getDesign().getAnalog(), band->channelWeights() });

    snapshotIsNew = true;
}

void LongFIRMakeup::install (bool wait)
{
    if (snapshotIsOwed)
        rebuild (wait);

    if (!firIsNew)
        return;

    if (const auto lock = miniwl::lockOrTry (firLock, wait); lock.owns_lock())
    {
        firIsNew = false;
        stageTaps();
    }
}

void LongFIRMakeup::run()
{
    // The flag is cleared before the copy. A snapshot that arrives in between costs one spare run;
    // clearing afterwards could lose it.
    if (!snapshotIsNew.exchange (false))
        return;

    {
        const std::scoped_lock lock (snapshotLock);
        jobsCopy = snapshot;
    }

    const juce::ScopedNoDenormals noDenormals;
    const auto values = resetSpectrum();

    for (const auto& band : jobsCopy)
        multiplyByResponse (values, frequencies.data(), band.analog, sampleRate, band.weights);

    // The taps are rewritten in place, so the lock spans the whole design.
    const std::scoped_lock lock (firLock);
    designTapsFromSpectrum();
    firIsNew = true;
}
} // namespace dsp1d
