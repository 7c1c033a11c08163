#include "dsp/convolution/ConvolutionKernel.h"

#include "dsp/math/Dispatch.h"
#include "dsp/math/VectorKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

namespace dsp1d
{
namespace
{
constexpr bool raw = true;

template <typename Buffer>
void resizeAll (std::vector<Buffer>& buffers, int count, int rows, int length)
{
    buffers.resize (static_cast<std::size_t> (count));

    for (auto& buffer : buffers)
        buffer.resize (rows, length);
}

template <typename T>
void clearRowsFrom (AudioBufferView<T> view, int firstRow) noexcept
{
    if (firstRow < view.rows)
        view.sliceRows (firstRow, view.rows - firstRow).clear();
}

// 256 bits of samples, with the arithmetic of each lane.
template <typename T>
struct Vector256;

template <>
struct Vector256<float>
{
    using Type = float __attribute__ ((vector_size (32)));
};

template <>
struct Vector256<double>
{
    using Type = double __attribute__ ((vector_size (32)));
};

/** Adds to out[0] ... out[count - 1] the samples `from` ... `from + count - 1` of the convolution of `samples` with
    `taps`, a sum over the samples in their order for each. `samples` are zero from the end of the call on, for at
    least `tile` more, and `paddedTaps` has `tile - 1` zeros before its taps and after them: each run of `tile` outputs
    sums the same span of samples, in vectors that stay in registers.
*/
template <int tile, typename T>
void addConvolution (T* out, const T* samples, const T* paddedTaps, int taps, int from, int count) noexcept
{
    using Vector = typename Vector256<T>::Type;
    constexpr int lanes = static_cast<int> (sizeof (Vector) / sizeof (T)), vectors = tile / lanes;
    static_assert (vectors * lanes == tile);

    dispatch (
        [=]
        {
            for (int start = 0; start < count; start += tile)
            {
                const int first = from + start;
                Vector sums[vectors] {};

                for (int k = std::max (first - taps + 1, 0); k < first + tile; ++k)
                {
                    const Vector sample = Vector {} + samples[k];
                    const T* const tap = paddedTaps + (tile - 1) + first - k;

#pragma GCC unroll 8
                    for (int v = 0; v < vectors; ++v)
                    {
                        Vector product;
                        std::memcpy (&product, tap + v * lanes, sizeof (Vector));
                        sums[v] += sample * product;
                    }
                }

                for (int j = 0; j < std::min (tile, count - start); ++j)
                    out[start + j] += sums[j / lanes][j % lanes];
            }
        });
}
} // namespace

template <typename T>
void ConvolutionKernel<T>::setChannelMapping (FIRChannelMapping::Ptr newMapping)
{
    if (newMapping == mapping)
        return;

    mapping = std::move (newMapping);
    plan();
}

template <typename T>
void ConvolutionKernel<T>::setFormat (int inputChannelCount, int newBlockSize)
{
    if (planned && inputChannelCount == inputCount && newBlockSize == requestedBlockSize)
        return;

    inputCount = inputChannelCount;
    requestedBlockSize = newBlockSize;
    plan();
}

template <typename T>
void ConvolutionKernel<T>::setIR (AudioBufferView<const T> samples)
{
    ir.resize (samples.rows, samples.length);
    ir.copyFrom (samples);
    plan();
}

template <typename T>
void ConvolutionKernel<T>::setIRSize (int channels, int length)
{
    if (!planned || !ir.hasShape (channels, length))
    {
        ir.resize (channels, length);
        return plan();
    }

    ir.clear();
    firstPartition.clear();

    for (auto& spectra : irSpectra)
        spectra.clear();

    reset();
}

template <typename T>
void ConvolutionKernel<T>::setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept
{
    if (firstRow < 0 || firstRow + samples.rows > ir.rows() || ir.isEmpty())
        return;

    ir.view().sliceRows (firstRow, samples.rows).copyShifted (samples, 0);

    if (!planned)
        return;

    transformIR (firstRow, samples.rows);

    if (pace != Pace::perCall)
        return;

    // Between frames the next one's older sum is made already, and must hear the new rows; within one, so are the
    // shares of it summed ahead.
    if (fill == 0)
        return sumOlderPartitions();

    const Bins ahead { 0, aheadBins };
    clearBins (accAhead, ahead);
    accumulate (accAhead, 2, laterAheadPartitions(), -1, allOutputs, ahead, false);
}

template <typename T>
void ConvolutionKernel<T>::plan()
{
    // Stays false if an allocation fails on the way.
    planned = false;

    if (mapping == nullptr || inputCount <= 0 || requestedBlockSize <= 0 || ir.rows() <= 0)
        return;

    const int wanted = std::max (requestedBlockSize, minFrameLength);
    frameLength = static_cast<int> (std::bit_ceil (static_cast<unsigned> (wanted)));

    planRoutes();
    planBuffers();
    transformIR (0, ir.rows());
    planned = true;
    reset();
}

template <typename T>
void ConvolutionKernel<T>::planRoutes()
{
    mapping->setChannels (ir.rows(), inputCount);
    routes.resize (static_cast<std::size_t> (mapping->outputChannels()));

    for (int output = 0; auto& route : routes)
    {
        route.input = mapping->inputForOutput (output);
        route.irChannel = mapping->irForOutput (output++);
    }
}

template <typename T>
void ConvolutionKernel<T>::planBuffers()
{
    const int fftSize = 2 * frameLength;
    const int partitions = (ir.length() + frameLength - 1) / frameLength;
    const auto outputs = static_cast<int> (routes.size());

    fft.init (fftSize, WindowType::rectangular, false);
    const auto layout = pace == Pace::inSteps ? PartitionPlan::stepsFor (frameLength) : PartitionPlan::Steps {};
    inPasses.init (layout.passes > 1 ? fftSize : 0, PartitionPlan::longestPass);
    noise.resize (fftSize);
    steps = { layout, inputCount, outputs, partitions, frameLength };
    const int bins = fft.numBins();
    resizeAll (irSpectra, partitions, ir.rows(), 2 * bins);
    resizeAll (inputSpectra, partitions + spareSpectra, inputCount, 2 * bins);
    inputFrame.resize (inputCount, fftSize);
    firstPartition.resize (pace == Pace::perCall ? ir.rows() : 0, frameLength + 2 * (directTile - 1));
    firstPartition.clear();
    nextFrame.resize (pace == Pace::inSteps ? inputCount : 0, fftSize);
    accOlder.resize (outputs, 2 * bins);
    accAhead.resize (pace == Pace::perCall ? outputs : 0, 2 * bins);
    accTotal.resize (outputs, 2 * bins);
    lanes.resize (inputCount);
    termInputs.resize (static_cast<std::size_t> (partitions));
    termIRs.resize (static_cast<std::size_t> (partitions));
    ifftOut.resize (outputs, fftSize);
    overlap.resize (outputs, frameLength);
}

template <typename T>
void ConvolutionKernel<T>::transformIR (int firstRow, int rowCount) noexcept
{
    for (int start = 0; auto& spectra : irSpectra)
    {
        const auto partition = ir.slice (start, std::min (frameLength, ir.length() - start));

        for (int row = firstRow; row < firstRow + rowCount; ++row)
            fft.forwardRawSplit (spectra[row], spectra[row] + numBins(), partition.rowView (row));

        start += frameLength;
    }

    const int taps = std::min (frameLength, ir.length());

    for (int row = firstRow; row < std::min (firstRow + rowCount, firstPartition.rows()); ++row)
        std::copy_n (ir[row], taps, firstPartition[row] + directTile - 1);
}

template <typename T>
void ConvolutionKernel<T>::reset() noexcept
{
    // The delay line is long, and is not cleared: its spectra from before count as silence until new ones replace them.
    heardFrames = 0;
    overlap.clear();

    // Every frame has its older sum ready when it begins. A frame in steps copies the whole frame in; a frame that is
    // filled call by call is cleared as far as the first call leaves it.
    accOlder.clear();
    restOfFrameClear = false;
    ringIndex = fill = aheadBins = 0;
    olderInTime = false;
    nextStep = stepsPerFrame();
    frameWork = FrameWork::all;
    lanes.forget();
}

template <typename T>
void ConvolutionKernel<T>::process (AudioBufferView<T> out, AudioBufferView<const T> in,
                                    SharedFrameTransforms<T>* shared, int unheardFor) noexcept
{
    if (!planned || ir.isEmpty())
    {
        out.sliceRows (0, std::min (in.rows, out.rows)).copyFrom (in);
        return clearRowsFrom (out, in.rows);
    }

    lanes.enter (shared, frameLength);
    const int total = std::min (in.length, out.length);
    const typename ConvolutionNoise<T>::Sharing sharing (noise, lanes.noiseSums());

    for (int done = 0; done < total;)
    {
        const int count = std::min (frameLength - fill, total - done);

        // Neither this frame's output nor the overlap it leaves for the next one is heard.
        if (unheardFor >= 2 * frameLength - fill)
        {
            unheardFor -= count;
            keepUnheard (in.slice (done, count), unheardFor);
            out.slice (done, count).clear();
        }
        else
        {
            unheardFor = 0;

            if (sumsNewestDirectly (count))
                playNewestDirectly (out.slice (done, count), in.slice (done, count));
            else
            {
                analyse (in.slice (done, count));
                synthesise (out.slice (done, count));
            }

            sumAheadSoFar();
        }

        done += count;
    }

    lanes.leave();
    out.slice (total, out.length - total).clear();
}

template <typename T>
void ConvolutionKernel<T>::analyse (AudioBufferView<const T> in) noexcept
{
    // A whole frame in one call is compared with the shared transforms as it comes, and copied only to be transformed
    // here. Otherwise, from here on only the copy is read, which is what lets `out` be `in`.
    if (fill == 0 && in.length == frameLength && lanes.isIn())
        for (int row = 0; row < inputCount; ++row)
            transformFrame (row, frameLength, in.row (in.rows == inputCount ? row : 0));
    else
    {
        writeFrame (in);
        transformInputs (fill + in.length);
    }

    sumCurrentPartition (fill + in.length < frameLength);
}

template <typename T>
void ConvolutionKernel<T>::writeFrame (AudioBufferView<const T> in) noexcept
{
    // What a call leaves of the frame is read as zeros, by the transforms and the direct sums, and cleared only when a
    // call leaves some: calls of whole frames never clear it.
    const int end = fill + in.length;

    if (end < frameLength && !restOfFrameClear)
    {
        inputFrame.slice (end, frameLength - end).clear();
        restOfFrameClear = true;
    }

    inputFrame.slice (fill, in.length).copyFrom (in);
}

template <typename T>
bool ConvolutionKernel<T>::sumsNewestDirectly (int count) const noexcept
{
    if (fill + count >= frameLength)
        return false;

    // The frame's transforms, one each way and the newest partition's products, cost about as much as
    // directSumsPerTransformPoint * 2N log2 2N direct multiply-adds, for a partition of N; the direct sums for a call
    // of c samples from f cost about c * (f + c / 2). Within a partition of up to 128 it is always the direct sums.
    const int transformSize = 2 * frameLength;
    const auto direct = static_cast<std::int64_t> (count) * (fill + count / 2);
    const auto transformPoints =
        static_cast<std::int64_t> (transformSize) * std::countr_zero (static_cast<unsigned> (transformSize));
    return direct <= directSumsPerTransformPoint * transformPoints;
}

// The output is the older frames' share and the overlap, as in any call, and the first partition's sum over the frame
// so far, from the samples themselves. That leaves the frame's transform to the call that finishes it.
template <typename T>
void ConvolutionKernel<T>::playNewestDirectly (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept
{
    writeFrame (in);

    if (!olderInTime)
        synthesiseOlder();

    // The noise moves on as if the first partition were summed in spectra.
    passOver (0, 1);

    const int taps = std::min (frameLength, ir.length());

    for (int o = 0; o < out.rows; ++o)
    {
        if (o >= outputChannels() || !isEnabled (o))
        {
            out.rowView (o).clear();
            continue;
        }

        const auto& route = routes[static_cast<std::size_t> (o)];
        addVectors (out[o], ifftOut[o] + fill, overlap[o] + fill, out.length);
        addConvolution<directTile> (out[o], inputFrame[route.input], firstPartition[route.irChannel], taps, fill,
                                    out.length);
    }

    fill += out.length;
}

template <typename T>
void ConvolutionKernel<T>::synthesiseOlder() noexcept
{
    // One generation of the noise, which a call that sums the first partition in spectra adds too, keeps the output
    // as far from denormal numbers here.
    const T* const noiseSum = noise.isOn() ? noise.sumAhead (0, numBins(), partitionsHeard (0, 1, 0)) : nullptr;

    for (int o = 0; o < outputChannels(); ++o)
    {
        if (!isEnabled (o))
            continue;

        if (noiseSum == nullptr)
        {
            inverseSplit (o, accOlder[o]);
            continue;
        }

        for (const int part : { 0, numBins() })
            addVectors (accTotal[o] + part, accOlder[o] + part, noiseSum, numBins());

        inverseSplit (o, accTotal[o]);
    }

    olderInTime = true;
}

template <typename T>
void ConvolutionKernel<T>::transformInputs (int filled) noexcept
{
    for (int row = 0; row < inputCount; ++row)
        transformFrame (row, filled);
}

// What a frame that is not heard keeps: its input's transform, which the delay line holds for later frames, and the
// older sums of the next frame if that one is heard or leaves an overlap that is.
template <typename T>
void ConvolutionKernel<T>::keepUnheard (AudioBufferView<const T> in, int unheardAfter) noexcept
{
    writeFrame (in);
    fill += in.length;
    passOver (0, 1);

    if (fill < frameLength)
        return;

    transformInputs (frameLength);
    restOfFrameClear = false;
    fill = 0;
    olderInTime = false;

    if (unheardAfter < 2 * frameLength)
        return finishOlderSums();

    advanceRing();
    aheadBins = 0;
    passOver (1, partitionCount() - 1);
}

// From a lane that holds it, if the call shares them.
template <typename T>
void ConvolutionKernel<T>::transformFrame (int row, int filled, const T* samples) noexcept
{
    T* const spectrum = inputSpectrum (0)[row];
    T* const frame = inputFrame[row];
    samples = samples != nullptr ? samples : frame;

    const auto make = [&]
    {
        if (samples != frame)
            std::copy_n (samples, filled, frame);

        forwardSplit (spectrum, inputFrame.view().rowView (row));
    };

    if (!lanes.isIn())
        return make();

    lanes.transform (row, framesBegun, samples, filled, spectrum, 2 * numBins(), make);
}

template <typename T>
typename ConvolutionKernel<T>::LaneReach ConvolutionKernel<T>::laneReach (int row) const noexcept
{
    return lanes.reach (row, framesBegun, static_cast<int> (inputSpectra.size()));
}

template <typename T>
void ConvolutionKernel<T>::sumOlderPartitions() noexcept
{
    accOlder.clear();
    accumulateAll (accOlder, 1, partitionCount() - 1);
}

template <typename T>
void ConvolutionKernel<T>::sumCurrentPartition (bool olderSumsNeededAgain) noexcept
{
    // The older sums are summed anew before they are read again, so the total may take them over.
    if (!olderSumsNeededAgain)
        accTotal.swap (accOlder);
    else
        for (int o = 0; o < outputChannels(); ++o)
            if (isEnabled (o))
                accTotal.rowView (o).copyFrom (accOlder.rowView (o));

    accumulateAll (accTotal, 0, 1);
}

template <typename T>
void ConvolutionKernel<T>::synthesise (AudioBufferView<T> out) noexcept
{
    olderInTime = false;

    for (int o = 0; o < outputChannels(); ++o)
        if (isEnabled (o))
            inverseSplit (o, accTotal[o]);

    for (int o = 0; o < out.rows; ++o)
    {
        if (o < outputChannels() && isEnabled (o))
            addVectors (out[o], ifftOut[o] + fill, overlap[o] + fill, out.length);
        else
            out.rowView (o).clear();
    }

    fill += out.length;

    if (fill == frameLength)
        finishFrame();
}

template <typename T>
void ConvolutionKernel<T>::finishFrame() noexcept
{
    for (int o = 0; o < outputChannels(); ++o)
        if (isEnabled (o))
            keepOverlap (o);

    restOfFrameClear = false;
    fill = 0;

    // The next frame's older partitions are all heard now. Finished by the call that finishes this frame rather than
    // by the next, they are made before a hand-over by whoever fed the convolver so far, and the first call after one
    // finds them ready.
    finishOlderSums();
}

// Of the next frame's older partitions, all but the first hear frames that are whole already. The calls of a frame sum
// them over a share of the bins each, as far as the frame is filled, so that the call which finishes the frame adds
// only the first of them and what the last calls left.
template <typename T>
void ConvolutionKernel<T>::sumAheadSoFar() noexcept
{
    if (fill == 0)
        return;

    // In 64 bits: for a long partition the product outgrows an int.
    const auto share = static_cast<std::int64_t> (fill) * numBins() / frameLength;
    sumAheadUpTo (static_cast<int> (share) / binsPerVector * binsPerVector);
}

template <typename T>
void ConvolutionKernel<T>::sumAheadUpTo (int bins) noexcept
{
    if (bins <= aheadBins || laterAheadPartitions() == 0)
        return;

    // Their noise comes with the first older partition's, so it does not depend on when the shares were made.
    const Bins share { aheadBins, bins - aheadBins };
    accumulate (accAhead, 2, laterAheadPartitions(), -1, allOutputs, share, false, 0, Into::replacing);
    aheadBins = bins;
}

template <typename T>
void ConvolutionKernel<T>::finishOlderSums() noexcept
{
    sumAheadUpTo (numBins());

    // The frame just finished, still the newest in the delay line, is the first older partition's input. The noise of
    // all the older partitions comes with it, as one sum. Without later ones, nothing was summed ahead, and it starts
    // the sums.
    const bool withNoise = noise.isOn();
    const int heardAhead = partitionsHeard (2, laterAheadPartitions(), -1);
    const auto into = laterAheadPartitions() == 0 ? Into::replacing : Into::adding;
    const int heard = accumulate (accAhead, 1, std::min (partitionCount() - 1, 1), -1, allOutputs, { 0, numBins() },
                                  withNoise, heardAhead, into);

    if (withNoise)
        noise.skip (heard + heardAhead);

    accOlder.swap (accAhead);
    aheadBins = 0;
    olderInTime = false;
    advanceRing();
}

template <typename T>
void ConvolutionKernel<T>::advanceRing() noexcept
{
    const int ringLength = partitionCount() + spareSpectra;
    ringIndex = (ringIndex == 0 ? ringLength : ringIndex) - 1;
    ++framesBegun;
    heardFrames = std::min (heardFrames + 1, ringLength);
}

template <typename T>
void ConvolutionKernel<T>::keepOverlap (int output) noexcept
{
    std::copy_n (ifftOut[output] + frameLength, frameLength, overlap[output]);
}

// The steps of a frame: a forward transform per input, the newest partition, an inverse transform per output, the
// turn of the delay line, and then the older partitions, which already belong to the next frame: all of them at once
// over a share of the bins at each step.
template <typename T>
void ConvolutionKernel<T>::beginSteps (AudioBufferView<const T> frame) noexcept
{
    if (!planned || frame.length != frameLength)
        return;

    inputFrame.slice (0, frameLength).copyFrom (frame);
    nextStep = 0;
    frameWork = FrameWork::all;
}

template <typename T>
void ConvolutionKernel<T>::beginFilledSteps (FrameWork work) noexcept
{
    if (!planned || !nextFrame.hasShape (inputFrame.rows(), inputFrame.length()))
        return;

    // Both halves after the first frame stay zero, so the two may trade places.
    inputFrame.swap (nextFrame);
    nextStep = 0;
    frameWork = work;
}

template <typename T>
bool ConvolutionKernel<T>::stepWorks (int step) const noexcept
{
    return works (steps.at (step));
}

template <typename T>
bool ConvolutionKernel<T>::works (FrameSteps::Step step) const noexcept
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
void ConvolutionKernel<T>::takeSteps (int step, AudioBufferView<T> result, SharedFrameTransforms<T>* shared) noexcept
{
    lanes.enter (planned ? shared : nullptr, frameLength);
    const typename ConvolutionNoise<T>::Sharing sharing (noise, lanes.noiseSums());

    for (const int last = std::min (step, stepsPerFrame()); nextStep < last; ++nextStep)
        takeStep (nextStep, result);

    lanes.leave();
}

template <typename T>
void ConvolutionKernel<T>::takeStep (int index, AudioBufferView<T> result) noexcept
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
void ConvolutionKernel<T>::passOverStep (FrameSteps::Step step) noexcept
{
    if (step.kind == Kind::newest)
        noise.passShare (step.index, steps.shares, partitionsHeard (0, 1, 0));
    else if (step.kind == Kind::older)
        noise.passShare (step.index, steps.olderSteps(), partitionsHeard (1, partitionCount() - 1, 0));
}

// The older sums are complete, and the newest partition is added to them share by share.
template <typename T>
void ConvolutionKernel<T>::newestStep (int share) noexcept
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
void ConvolutionKernel<T>::takeOlderStep (int olderStep) noexcept
{
    const auto bins = steps.olderBins (olderStep, numBins());
    const bool withNoise = noise.share (olderStep);
    const int heard =
        accumulate (accOlder, 1, partitionCount() - 1, 0, allOutputs, bins, withNoise, 0, Into::replacing);
    noise.afterShare (olderStep, steps.olderSteps(), heard);
}

// A transform cut into passes is made with the others that hear the same frame, if the call shares them.
template <typename T>
void ConvolutionKernel<T>::forwardStep (FrameSteps::Step step) noexcept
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
void ConvolutionKernel<T>::inverseStep (FrameSteps::Step step, AudioBufferView<T> result) noexcept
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
void ConvolutionKernel<T>::synthesiseOutput (int output, AudioBufferView<T> result) noexcept
{
    if (output >= result.rows)
        return;

    if (!isEnabled (output))
        return result.rowView (output).clear();

    inverseSplit (output, accTotal[output]);
    overlapAdd (output, result);
}

template <typename T>
void ConvolutionKernel<T>::overlapAdd (int output, AudioBufferView<T> target) noexcept
{
    if (output < target.rows)
        addVectors (target[output], ifftOut[output], overlap[output], std::min (target.length, frameLength));

    keepOverlap (output);
}

template <typename T>
void ConvolutionKernel<T>::rebuildLate (int output, AudioBufferView<T> playing, AudioBufferView<T> result) noexcept
{
    if (output < 0 || output >= outputChannels() || !isEnabled (output) || hasStepsLeft() || ir.isEmpty())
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

template <typename T>
void ConvolutionKernel<T>::clearBins (Spectra& spectra, Bins bins) noexcept
{
    for (int row = 0; row < spectra.rows(); ++row)
        clearBins (spectra, row, bins);
}

template <typename T>
void ConvolutionKernel<T>::clearBins (Spectra& spectra, int row, Bins bins) noexcept
{
    std::fill_n (spectra[row] + bins.first, bins.count, T {});
    std::fill_n (spectra[row] + numBins() + bins.first, bins.count, T {});
}

template <typename T>
void ConvolutionKernel<T>::forwardSplit (T* spectrum, AudioBufferView<const T> frame) noexcept
{
    if (steps.passes > 1)
        inPasses.forward (spectrum, spectrum + numBins(), frame.row (0));
    else
        fft.forwardRawSplit (spectrum, spectrum + numBins(), frame);

    ++transforms;
}

// A kernel in steps makes every one of its transforms the same way, so that what it rebuilds is what its steps make.
template <typename T>
void ConvolutionKernel<T>::inverseSplit (int output, const T* spectrum) noexcept
{
    if (steps.passes > 1)
        inPasses.inverse (ifftOut[output], spectrum, spectrum + numBins());
    else
        fft.inverseRawSplit (ifftOut[output], spectrum, spectrum + numBins());

    ++transforms;
}

template <typename T>
typename ConvolutionKernel<T>::Spectra& ConvolutionKernel<T>::inputSpectrum (int framesBack) noexcept
{
    const auto index = static_cast<std::size_t> (ringIndex) + static_cast<std::size_t> (framesBack);
    return inputSpectra[index < inputSpectra.size() ? index : index - inputSpectra.size()];
}

template <typename T>
int ConvolutionKernel<T>::partitionsHeard (int first, int count, int framesBack) const noexcept
{
    // A frame from before the last reset is silence.
    return std::clamp (heardFrames - framesBack - first + 1, 0, count);
}

template <typename T>
void ConvolutionKernel<T>::passOver (int first, int count) noexcept
{
    noise.skipIfOn (partitionsHeard (first, count, 0));
}

template <typename T>
int ConvolutionKernel<T>::accumulate (Spectra& sum, int first, int count, int framesBack, int onlyOutput, Bins bins,
                                      bool withNoise, int noiseOfMore, Into into) noexcept
{
    const int heard = partitionsHeard (first, count, framesBack);
    const T* noiseSum = nullptr;

    for (int o = 0; o < sum.rows(); ++o)
    {
        const auto& route = routes[static_cast<std::size_t> (o)];

        if (onlyOutput != allOutputs && o != onlyOutput)
            continue;

        // What is replaced by no terms is cleared, as an output that is off is.
        if (heard == 0 || !route.enabled)
        {
            if (into == Into::replacing)
                clearBins (sum, o, bins);

            continue;
        }

        // The same noise for every output; none is made for outputs that are off.
        if (withNoise && noiseSum == nullptr)
            noiseSum = noise.sumAhead (bins.first, bins.count, heard + noiseOfMore);

        const auto reach = laneReach (route.input);

        for (int p = 0; p < heard; ++p)
        {
            const auto term = static_cast<std::size_t> (p);
            const int k = first + p + framesBack;
            termInputs[term] = (k >= reach.first && k < reach.end ? reach.lane->spectrum (reach.serialNow - k)
                                                                  : inputSpectrum (k)[route.input])
                               + bins.first;
            termIRs[term] = irSpectra[static_cast<std::size_t> (first + p)][route.irChannel] + bins.first;
        }

        const auto add = into == Into::adding ? splitComplexMultiplyAccumulate<T> : splitComplexMultiplySum<T>;
        add (sum[o] + bins.first, termInputs.data(), termIRs.data(), heard, noiseSum, bins.count, numBins(),
             spectraReach);
        summed += static_cast<long long> (heard) * bins.count;
    }

    return heard;
}

template <typename T>
void ConvolutionKernel<T>::accumulateAll (Spectra& sum, int first, int count) noexcept
{
    // The noise goes on also when no output hears it, so that an output enabled later hears what it would have heard
    // had it never been off.
    const bool withNoise = noise.isOn();
    const int heard = accumulate (sum, first, count, 0, allOutputs, { 0, numBins() }, withNoise);

    if (withNoise)
        noise.skip (heard);
}

template <typename T>
void ConvolutionKernel<T>::setOutputEnabled (int output, bool enabled) noexcept
{
    if (output < 0 || output >= outputChannels() || isEnabled (output) == enabled)
        return;

    routes[static_cast<std::size_t> (output)].enabled = enabled;

    // A kernel in steps is rebuilt by its owner, who holds its results.
    if (enabled && !ir.isEmpty() && pace == Pace::perCall)
        rebuild (output);
}

template <typename T>
void ConvolutionKernel<T>::rebuild (int output) noexcept
{
    if (fill == 0)
    {
        recomputeFrame (output, 1);
        keepOverlap (output);
        return recomputeOlder (output, 0);
    }

    // Within a frame the other outputs have their older sums, the current partial frame and the shares of the next
    // frame's older sums so far, and this one must catch up.
    recomputeFrame (output, 1);
    keepOverlap (output);
    recomputeOlder (output, 0);

    // The next call that transforms the frame sums its newest partition anew; one that sums it directly reads the
    // older share in time.
    if (olderInTime)
        inverseSplit (output, accOlder[output]);

    for (T* const part : { accAhead[output], accAhead[output] + numBins() })
        std::fill_n (part, aheadBins, T {});

    accumulate (accAhead, 2, laterAheadPartitions(), -1, output, { 0, aheadBins }, false);
}

template <typename T>
void ConvolutionKernel<T>::recomputeOlder (int output, int framesBack) noexcept
{
    // One output alone is summed only to rebuild it. Without the noise that costs less, which keeps a switch of long
    // IRs within a block; the noise is back in that output's sums from the next frame on.
    accOlder.rowView (output).clear();
    accumulate (accOlder, 1, partitionCount() - 1, framesBack, output, { 0, numBins() }, false);
}

template <typename T>
void ConvolutionKernel<T>::recomputeFrame (int output, int framesBack) noexcept
{
    recomputeOlder (output, framesBack);
    accTotal.rowView (output).copyFrom (accOlder.rowView (output));
    accumulate (accTotal, 0, 1, framesBack, output, { 0, numBins() }, false);
    inverseSplit (output, accTotal[output]);
}

template class ConvolutionKernel<float>;
template class ConvolutionKernel<double>;
} // namespace dsp1d
