#include "dsp/convolution/StageKernel.h"

#include <algorithm>

namespace dsp1d
{
template <typename T>
void StageKernel<T>::planOwn (int partitions)
{
    steps = { stepLayout(), inputCount, static_cast<int> (routes.size()), partitions, frameLength };
    nextFrame.resize (inputCount, 2 * frameLength);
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
    if (!planned || frame.length != frameLength)
        return;

    inputFrame.slice (0, frameLength).copyFrom (frame);
    nextStep = 0;
    frameWork = FrameWork::all;
}

template <typename T>
void StageKernel<T>::beginFilledSteps (FrameWork work) noexcept
{
    if (!planned || !nextFrame.hasShape (inputFrame.rows(), inputFrame.length()))
        return;

    // Both halves after the first frame stay zero, so the two may trade places.
    inputFrame.swap (nextFrame);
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
void StageKernel<T>::takeSteps (int step, AudioBufferView<T> result, SharedFrameTransforms<T>* shared) noexcept
{
    lanes.enter (planned ? shared : nullptr, frameLength);
    const typename ConvolutionNoise<T>::Sharing sharing (noise, lanes.noiseSums());

    for (const int last = std::min (step, stepsPerFrame()); nextStep < last; ++nextStep)
        takeStep (nextStep, result);

    lanes.leave();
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
            advanceRing();

            // The next frame takes these over, and without older partitions no step makes them.
            if (partitionCount() == 1)
                accOlder.clear();

            return;
        case Kind::older: return takeOlderStep (step.index);
    }
}

// The noise moves on as if the step were taken.
template <typename T>
void StageKernel<T>::passOverStep (FrameSteps::Step step) noexcept
{
    if (step.kind == Kind::newest)
        noise.passShare (step.index, steps.shares, partitionsHeard (0, 1, 0));
    else if (step.kind == Kind::older)
        noise.passShare (step.index, steps.olderSteps(), partitionsHeard (1, partitionCount() - 1, 0));
}

// The older sums are complete, and the newest partition is added to them share by share.
template <typename T>
void StageKernel<T>::newestStep (int share) noexcept
{
    if (steps.shares == 1)
        return sumCurrentPartition (false);

    if (share == 0)
        accTotal.swap (accOlder);

    const bool withNoise = noise.share (share);
    const int heard = accumulate (accTotal, 0, 1, 0, allOutputs, steps.newestBins (share, numBins()), withNoise);
    noise.afterShare (share, steps.shares, heard);
}

template <typename T>
void StageKernel<T>::takeOlderStep (int olderStep) noexcept
{
    const auto bins = steps.olderBins (olderStep, numBins());
    const bool withNoise = noise.share (olderStep);
    const int heard =
        accumulate (accOlder, 1, partitionCount() - 1, 0, allOutputs, bins, withNoise, 0, Into::replacing);
    noise.afterShare (olderStep, steps.olderSteps(), heard);
}

// A transform cut into passes is made with the others that hear the same frame, if the call shares them.
template <typename T>
void StageKernel<T>::forwardStep (FrameSteps::Step step) noexcept
{
    const int row = step.index;

    if (steps.passes == 1)
        return transformFrame (row, frameLength);

    T* const spectrum = inputSpectrum (0)[row];
    const auto makePass = [&] (int pass)
    { inPasses.forwardPass (pass, spectrum, spectrum + numBins(), inputFrame[row]); };

    if (lanes.takePass (row, framesBegun, step.pass, steps.passes, inputFrame[row], frameLength, spectrum,
                        2 * numBins(), makePass))
        ++transforms;
}

template <typename T>
void StageKernel<T>::inverseStep (FrameSteps::Step step, AudioBufferView<T> result) noexcept
{
    if (steps.passes == 1)
        return synthesiseOutput (step.index, result);

    if (!steps.isLastPass (step))
    {
        if (step.index < result.rows && isEnabled (step.index))
            inPasses.inversePass (step.pass, ifftOut[step.index], accTotal[step.index],
                                  accTotal[step.index] + numBins());
        return;
    }

    if (step.index >= result.rows)
        return;

    if (!isEnabled (step.index))
        return result.rowView (step.index).clear();

    inPasses.inversePass (step.pass, ifftOut[step.index], accTotal[step.index], accTotal[step.index] + numBins());
    ++transforms;
    overlapAdd (step.index, result);
}

template <typename T>
void StageKernel<T>::synthesiseOutput (int output, AudioBufferView<T> result) noexcept
{
    if (output >= result.rows)
        return;

    if (!isEnabled (output))
        return result.rowView (output).clear();

    inverseSplit (output, accTotal[output]);
    overlapAdd (output, result);
}

template <typename T>
void StageKernel<T>::rebuildLate (int output, AudioBufferView<T> playing, AudioBufferView<T> result) noexcept
{
    if (output < 0 || output >= this->outputChannels() || !isEnabled (output) || hasStepsLeft() || ir.isEmpty())
        return;

    // The delay line has turned: the frame just finished is one back, the one being played two.
    recomputeFrame (output, 3);
    keepOverlap (output);
    recomputeFrame (output, 2);
    overlapAdd (output, playing);
    recomputeFrame (output, 1);
    overlapAdd (output, result);
    recomputeOlder (output, 0);
}

template class StageKernel<float>;
template class StageKernel<double>;
} // namespace dsp1d
