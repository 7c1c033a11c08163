#pragma once

#include "dsp/convolution/ConvolutionCore.h"

namespace dsp1d
{
/** A later stage's uniformly partitioned convolution, whose IR starts two frames late, so that a frame's result is
    due one frame after its input is complete: the work of a whole frame is cut into steps (FrameSteps), which the
    owner spreads over the next frame's time, and the long transforms among them into passes. The result is the same
    however the steps are spread.

    Who may call what, and what allocates, is as for ConvolutionCore.
*/
template <typename T>
class StageKernel : public ConvolutionCore<T>
{
public:
    StageKernel() = default;

    int stepsPerFrame() const noexcept { return this->planned ? steps.count() : 0; }

    /** What each of those steps does. */
    const FrameSteps& frameSteps() const noexcept { return steps; }

    /** What a frame in steps is wanted for. The steps of the work that is not wanted are passed over at no cost, and
        the noise goes on as if they were taken.
    */
    enum class FrameWork
    {
        all,
        olderSums,     ///< Not its result, which is never played, but the next frame's sums of the older partitions.
        transformOnly, ///< Only its input's transform, which later frames read.
    };

    /** Starts the steps of a whole frame. The steps of the frame before must all have been taken. */
    void beginSteps (AudioBufferView<const T> frame) noexcept;

    /** The frame to fill for beginFilledSteps(), a frame long. What it holds at first is undefined. */
    AudioBufferView<T> frameToFill() noexcept { return nextFrame.view().slice (0, this->frameLength); }

    /** As beginSteps(), with the frame filled in frameToFill(), which is then free for the next one. A frame that is
        not wanted for `all` leaves `result` as it was and keeps no overlap, so the result of the frame after it is not
        right either.
    */
    void beginFilledSteps (FrameWork work = FrameWork::all) noexcept;

    /** Whether step `step` of the frame begun last does any work. */
    bool stepWorks (int step) const noexcept;

    /** Takes the steps that are left up to `step`. The frame's result goes into `result`, a frame long per output. The
        input's transform is taken from `transforms` if it is there, and left there for others; the noise's sums from
        `noiseSums` likewise. Either may be null.
    */
    void takeSteps (int step, AudioBufferView<T> result, SharedFrameTransforms<T>* transforms = nullptr,
                    NoiseSumMemo<T>* noiseSums = nullptr) noexcept;
    bool hasStepsLeft() const noexcept { return nextStep < stepsPerFrame(); }

    /** An output that is enabled again, with no steps left, sounds as if it had always been on once this has rebuilt
        the result being played and the one just finished. The frames it rebuilds lack the noise.
    */
    void rebuildLate (int output, AudioBufferView<T> playing, AudioBufferView<T> result) noexcept;

private:
    using Core = ConvolutionCore<T>;
    using typename Core::Into;
    using Kind = FrameSteps::Kind;

    PartitionPlan::Steps stepLayout() const noexcept override { return PartitionPlan::stepsFor (this->frameLength); }
    void planOwn (int partitions) override;
    void irRowsTransformed (int, int) noexcept override {}
    void irCleared() noexcept override {}
    // The next frame's steps sum the older partitions anew.
    void irRowsReplaced() noexcept override {}
    // Its owner rebuilds it, who holds its results.
    void outputEnabledAgain (int) noexcept override {}
    void resetOwn() noexcept override;

    void takeStep (int index, AudioBufferView<T> result) noexcept;
    bool works (FrameSteps::Step step) const noexcept;
    void forwardStep (FrameSteps::Step step) noexcept;
    void newestStep (int share) noexcept;
    void inverseStep (FrameSteps::Step step, AudioBufferView<T> result) noexcept;
    void synthesiseOutput (int output, AudioBufferView<T> result) noexcept;
    void takeOlderStep (int olderStep) noexcept;
    void passOverStep (FrameSteps::Step step) noexcept;

    FrameSteps steps;
    int nextStep = 0;     // Of the frame that runs in steps.
    ABuffer<T> nextFrame; // Filled while the frame before runs in steps.
    FrameWork frameWork = FrameWork::all;
};
} // namespace dsp1d
