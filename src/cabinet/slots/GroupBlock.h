#pragma once

#include "dsp/buffers/AudioBufferView.h"

#include <cstdint>

namespace dsp1d
{
class StepLedger;
template <typename T>
class SharedFrameTransforms;
template <typename T>
class NoiseSumMemo;
} // namespace dsp1d

namespace er3
{
class FadeTurns;

/** One block as a slot plays it, with all that the slots of its group share in that block: the block's input and
    where it starts in the group's count of samples; the transforms of the input's frames (see
    dsp1d::SharedFrameTransforms); the ledger of the work that the block carries for all of them, by which their later
    stages spread their steps (see dsp1d::StepLedger); the noise sums that their kernels made (see
    dsp1d::NoiseSumMemo); and the turns at which the slots take new engines over (see FadeTurns).

    The slot makes one for each block it plays, from the group it was prepared with (SlotGroupInput::blockOf), and
    hands it down to its engines. A slot that plays alone shares nothing: the pointers are all null. Audio thread only,
    for that one block.
*/
struct GroupBlock
{
    dsp1d::AudioBufferView<const double> input;
    std::int64_t start = 0;
    dsp1d::SharedFrameTransforms<double>* transforms = nullptr;
    dsp1d::StepLedger* ledger = nullptr;
    dsp1d::NoiseSumMemo<double>* noiseSums = nullptr;
    FadeTurns* turns = nullptr;

    std::int64_t end() const noexcept { return start + input.length; }
};
} // namespace er3
