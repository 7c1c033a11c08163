#pragma once

#include "cabinet/slots/HeardInput.h"
#include "cabinet/slots/SlotEngine.h"
#include "dsp/buffers/AudioBufferView.h"
#include "framework/chain/ProcessSpec.h"

#include <cstdint>
#include <memory>

namespace er3
{
/** Builds a slot's engines, on the thread that sets a response: each transforms its response, then hears as much of
    the slot's recent input as the response rings for, so that it enters the ringing of the input before it as if it
    had played all along. The audio thread then only catches it up on the samples that came meanwhile. How much it
    hears is HistorySize's.
*/
class EngineBuilder
{
public:
    /** `slot`: its place in its group, from 0, which sets where in their periods its engines take their steps. */
    explicit EngineBuilder (int slot) noexcept : slotInGroup (slot) {}

    /** The engines built from now on play `format` and hear `history`, which must outlive them. Not while build() runs.
     */
    void prepare (const dsp1d::ProcessSpec& format, const HeardInput& history) noexcept
    {
        spec = format;
        heard = &history;
    }

    /** An engine for `ir`, which it does not keep, with `inputs` inputs and a plan that fits calls of `callLength`,
        having heard the history up to the last block played. `readBeside`: the bytes of IR spectra that the other
        slots of the group read for each sample. `seat`: which of the slot's two places in the group's step periods it
        takes, 0 or 1, so that the two engines of a crossfade take their heavy steps in different blocks. Throws
        `std::bad_alloc`. After prepare() only.
    */
    std::unique_ptr<SlotEngine> build (dsp1d::AudioBufferView<const double> ir, int inputs, int callLength,
                                       std::int64_t readBeside, int seat) const;

private:
    /** Hears the history up to the last block played, starting at a frame that the other engines of the group
        also start at, as far back as the response rings.
    */
    void hearHistory (SlotEngine&) const noexcept;

    const int slotInGroup;
    dsp1d::ProcessSpec spec;
    const HeardInput* heard = nullptr;
};
} // namespace er3
