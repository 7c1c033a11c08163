#include "dsp/convolution/StageKernel.h"

#include <algorithm>

namespace dsp1d
{
template <typename T>
void StageKernel<T>::planOwn (int partitions)
{
    steps = { stepLayout(), this->inputCount, static_cast<int> (this->routes.size()), partitions, this->frameLength };
    nextFrame.resize (this->inputCount, 2 * this->frameLength);
}

template <typename T>
void StageKernel<T>::resetOwn() noexcept
{
    // A frame in steps copies the whole frame in.
    nextStep = stepsPerFrame();
    frameWork = FrameWork::all;
}

// The steps of a frame: a forward transform per input, the newest partition, an inverse transform per output, the
// turn of the delay line, and then the older partitions, which already belong to the next frame: all of them at once
// over a share of the bins at each step.
template <typename T>
void StageKernel<T>::beginSteps (AudioBufferView<const T> frame) noexcept
{
    if (!this->planned || frame.length != this->frameLength)
        return;

    this->inputFrame.slice (0, this->frameLength).copyFrom (frame);
    nextStep = 0;
    frameWork = FrameWork::all;
}

template <typename T>
void StageKernel<T>::beginFilledSteps (FrameWork work) noexcept
{
    if (!this->planned || !nextFrame.hasShape (this->inputFrame.rows(), this->inputFrame.length()))
        return;

    // Both halves after the first frame stay zero, so the two may trade places.
    this->inputFrame.swap (nextFrame);
    nextStep = 0;
    frameWork = work;
}

template <typename T>
bool StageKernel<T>::stepWorks (int step) const noexcept
{
    return works (steps.at (step));
}

template <typename T>
bool StageKernel<T>::works (FrameSteps::Step step) const noexcept
{
    switch (step.kind)
    {
        case Kind::newest:
        case Kind::inverse: return frameWork == FrameWork::all;
        case Kind::older: return frameWork != FrameWork::transformOnly;
        case Kind::forward:
        case Kind::turn: break;
    }

    return true;
}

template <typename T>
void StageKernel<T>::takeSteps (int step, AudioBufferView<T> result, SharedFrameTransforms<T>* transforms,
                                NoiseSumMemo<T>* noiseSums) noexcept
{
    this->lanes.enter (this->planned ? transforms : nullptr, this->frameLength);
    const typename ConvolutionNoise<T>::Sharing sharing (this->noise, noiseSums);

    for (const int last = std::min (step, stepsPerFrame()); nextStep < last; ++nextStep)
        takeStep (nextStep, result);

    this->lanes.leave();
}

template <typename T>
void StageKernel<T>::takeStep (int index, AudioBufferView<T> result) noexcept
{
    const auto step = steps.at (index);

    if (!works (step))
        return passOverStep (step);

    switch (step.kind)
    {
        case Kind::forward: return forwardStep (step);
        // The older partitions are cleared and summed anew before the next frame reads them.
        case Kind::newest: return newestStep (step.index);
        case Kind::inverse: return inverseStep (step, result);
        case Kind::turn:
            this->advanceRing();

            // The next frame takes these over, and without older partitions no step makes them.
            if (this->partitionCount() == 1)
                this->accOlder.clear();

            return;
        case Kind::older: return takeOlderStep (step.index);
    }
}

// The noise moves on as if the step were taken.
template <typename T>
void StageKernel<T>::passOverStep (FrameSteps::Step step) noexcept
{
    if (step.kind == Kind::newest)
        this->noise.passShare (step.index, steps.shares, this->partitionsHeard (0, 1, 0));
    else if (step.kind == Kind::older)
        this->noise.passShare (step.index, steps.olderSteps(),
                               this->partitionsHeard (1, this->partitionCount() - 1, 0));
}

// The older sums are complete, and the newest partition is added to them share by share.
template <typename T>
void StageKernel<T>::newestStep (int share) noexcept
{
    if (steps.shares == 1)
        return this->sumCurrentPartition (false);

    if (share == 0)
        this->accTotal.swap (this->accOlder);

    const bool withNoise = this->noise.share (share);
    const int heard = this->accumulate (this->accTotal, 0, 1, 0, this->allOutputs,
                                        steps.newestBins (share, this->numBins()), withNoise);
    this->noise.afterShare (share, steps.shares, heard);
}

template <typename T>
void StageKernel<T>::takeOlderStep (int olderStep) noexcept
{
    const auto bins = steps.olderBins (olderStep, this->numBins());
    const bool withNoise = this->noise.share (olderStep);
    const int heard = this->accumulate (this->accOlder, 1, this->partitionCount() - 1, 0, this->allOutputs, bins,
                                        withNoise, 0, Into::replacing);
    this->noise.afterShare (olderStep, steps.olderSteps(), heard);
}

// A transform cut into passes is made with the others that hear the same frame, if the call shares them.
template <typename T>
void StageKernel<T>::forwardStep (FrameSteps::Step step) noexcept
{
    const int row = step.index;

    if (steps.passes == 1)
        return this->transformFrame (row, this->frameLength);

    T* const spectrum = this->inputSpectrum (0)[row];
    const auto makePass = [&] (int pass)
    { this->inPasses.forwardPass (pass, spectrum, spectrum + this->numBins(), this->inputFrame[row]); };

    if (this->lanes.takePass (row, this->framesBegun, step.pass, steps.passes, this->inputFrame[row], this->frameLength,
                              spectrum, 2 * this->numBins(), makePass))
        ++this->transforms;
}

template <typename T>
void StageKernel<T>::inverseStep (FrameSteps::Step step, AudioBufferView<T> result) noexcept
{
    if (steps.passes == 1)
        return synthesiseOutput (step.index, result);

    if (!steps.isLastPass (step))
    {
        if (step.index < result.rows && this->isEnabled (step.index))
            this->inPasses.inversePass (step.pass, this->ifftOut[step.index], this->accTotal[step.index],
                                        this->accTotal[step.index] + this->numBins());
        return;
    }

    if (step.index >= result.rows)
        return;

    if (!this->isEnabled (step.index))
        return result.rowView (step.index).clear();

    this->inPasses.inversePass (step.pass, this->ifftOut[step.index], this->accTotal[step.index],
                                this->accTotal[step.index] + this->numBins());
    ++this->transforms;
    this->overlapAdd (step.index, result);
}

template <typename T>
void StageKernel<T>::synthesiseOutput (int output, AudioBufferView<T> result) noexcept
{
    if (output >= result.rows)
        return;

    if (!this->isEnabled (output))
        return result.rowView (output).clear();

    this->inverseSplit (output, this->accTotal[output]);
    this->overlapAdd (output, result);
}

template <typename T>
void StageKernel<T>::rebuildLate (int output, AudioBufferView<T> playing, AudioBufferView<T> result) noexcept
{
    if (output < 0 || output >= this->outputChannels() || !this->isEnabled (output) || hasStepsLeft()
        || this->ir.isEmpty())
        return;

    // The delay line has turned: the frame just finished is one back, the one being played two.
    this->recomputeFrame (output, 3);
    this->keepOverlap (output);
    this->recomputeFrame (output, 2);
    this->overlapAdd (output, playing);
    this->recomputeFrame (output, 1);
    this->overlapAdd (output, result);
    this->recomputeOlder (output, 0);
}

template class StageKernel<float>;
template class StageKernel<double>;
} // namespace dsp1d
