#pragma once

#include "cabinet/slots/FadeTurns.h"
#include "cabinet/slots/GroupBlock.h"
#include "cabinet/slots/InputHistory.h"
#include "dsp/convolution/NoiseSumMemo.h"
#include "dsp/convolution/SharedFrameTransforms.h"
#include "dsp/convolution/StepLedger.h"
#include "framework/chain/ProcessSpec.h"

#include <atomic>
#include <cstdint>

namespace er3
{
/** The input that the slots of a group hear alike, which the group owns: its history, which new engines hear; the
    transforms of its frames, the ledger of the work of each block and the noise sums, which the engines that play it
    share; and the turns at which the slots take new engines over. One count of samples since prepare() places all of
    it.

    The group prepares it before its slots, writes each block to it before any slot plays that block, and hands it to
    each slot's process(), which takes what it shares in that block from blockOf(). The slots play on one thread.
*/
class SlotGroupInput
{
public:
    SlotGroupInput();

    /** Forgets the input and the turns given, and counts from 0 again. Before the slots are prepared for the same
        format; no other call may overlap.
    */
    void prepare (const dsp1d::ProcessSpec&);

    /** Audio thread, once a block, before any slot plays it. */
    void write (dsp1d::AudioBufferView<const double> block) noexcept { heard.write (block); }

    /** Any thread. */
    const InputHistory& history() const noexcept { return heard; }

    /** Any thread: the bytes of IR spectra that the slots' latest responses read for each sample, all together. */
    std::int64_t spectraRead() const noexcept { return spectraReadBySlots.load (std::memory_order_relaxed); }

    /** Any thread: a slot's latest response reads `bytesPerSample` more, or fewer. Not forgotten by prepare(). */
    void addSpectraRead (std::int64_t bytesPerSample) noexcept
    {
        spectraReadBySlots.fetch_add (bytesPerSample, std::memory_order_relaxed);
    }

    /** Audio thread: a slot's block `input`, which starts at `start` in this input's count, with what the slots share
        in it.
    */
    GroupBlock blockOf (dsp1d::AudioBufferView<const double> input, std::int64_t start) noexcept
    {
        return { input, start, &frameTransforms, &stepLedger, &noiseSums, &fadeTurns };
    }

private:
    InputHistory heard;
    dsp1d::SharedFrameTransforms<double> frameTransforms;
    dsp1d::StepLedger stepLedger;
    dsp1d::NoiseSumMemo<double> noiseSums;
    FadeTurns fadeTurns;
    std::atomic<std::int64_t> spectraReadBySlots { 0 };
};
} // namespace er3
