#pragma once

#include "cabinet/slots/TakeOverQuota.h"
#include "core/threads/SpinLocks.h"
#include "dsp/buffers/ABuffer.h"
#include "framework/chain/ProcessSpec.h"

#include <atomic>
#include <memory>

namespace er3
{
/** A slot's convolver, which one other thread can give a new impulse response while the audio thread plays it.

    A response of the same shape goes into the running engine, which keeps its history. Any other needs new buffers, so
    a whole engine is built beside it and handed over. Either way the change is a crossfade of 40 ms, also to and from
    an empty response, which passes the input through, and the audio thread neither waits nor allocates. Only a change
    after a reset, before anything has played, takes over at once.
*/
class HandOffConvolver
{
public:
    HandOffConvolver();
    ~HandOffConvolver();

    /** Forgets the response. No other call may overlap this one. */
    void prepare (const dsp1d::ProcessSpec&);

    /** Not on the audio thread. Does nothing before prepare(), or if nothing differs from the last call.

        The first two rows count. The output is the left input through each, or with `stereo` each input through its
        own; a single row serves both sides. An empty response passes the input through.
    */
    void setIR (dsp1d::AudioBufferView<const float> ir, bool stereo);

    /** Before processing. A response of the same shape then waits for the quota; one of another shape, whose engine is
        built beside, never does. Without a quota there is no limit.
    */
    void drawTakeOversFrom (TakeOverQuota& quota) noexcept { takeOvers = &quota; }

    /** Audio thread. The block is no longer than prepared. `out` may be `in`. */
    void process (dsp1d::AudioBufferView<double> out, dsp1d::AudioBufferView<const double> in) noexcept;

    /** Forgets the input so far. Must not overlap process(). */
    void reset() noexcept;

private:
    class Engine;

    void takeOver() noexcept;
    static void run (Engine*, dsp1d::AudioBufferView<double> out, dsp1d::AudioBufferView<const double> in) noexcept;

    dsp1d::ProcessSpec spec;
    int latestInputs = 0;

    // Handed over under the lock. No engine means no response.
    BackoffSpinLock handOffLock;
    dsp1d::ABuffer<double> latestIR;
    std::unique_ptr<Engine> offered;
    std::atomic<bool> engineIsNew { false }, samplesAreNew { false };

    // The audio thread's. It can't free an engine, so once a fade is over, the next setIR() does.
    std::unique_ptr<Engine> playing, outgoing;
    std::atomic<bool> fading { false };
    dsp1d::ABuffer<double> outgoingBlock;
    int fadePos = 0, fadeLength = 1;
    bool hasPlayed = false;
    TakeOverQuota* takeOvers = nullptr;
};
} // namespace er3
