/*
 * Convolves input channels with an impulse response cut into partitions of one frame each, by
 * multiplying spectra and overlapping the inverse transforms. Changing the mapping, the format or
 * the IR's shape leads to plan(), which sizes every buffer, transforms the IR and resets. For a
 * frame, the input's spectrum goes into a ring, its product with partition 0 joins the sum that
 * the older frames have already given, and the inverse transform is added to the tail of the frame
 * before. Only then does advanceRing() move on. Outputs that are off are left out of the sums, so
 * their state has to be rebuilt when they return.
 */
#include "dsp/convolution/ConvolutionCore.h"

#include <algorithm>
#include <bit>

namespace dsp1d
{
namespace
{
// Buffers that already have the shape are zeroed in place; the others are allocated anew.
template <typename Buffer>
void resizeAll (std::vector<Buffer>& buffers, int count, int rows, int length)
{
    buffers.resize (static_cast<std::size_t> (count));

    for (auto& buffer : buffers)
        buffer.resize (rows, length);
}
} // namespace

template <typename T>
void ConvolutionCore<T>::setChannelMapping (FIRChannelMapping::Ptr newMapping)
{
    // Compares pointers, so a change inside the mapping object already in use does not lead to a
    // new plan here.
    if (newMapping == mapping)
        return;

    mapping = std::move (newMapping);
    plan();
}

template <typename T>
void ConvolutionCore<T>::setFormat (int inputChannelCount, int newBlockSize)
{
    // The test of `planned` lets a call with an unchanged format try again after a plan that
    // failed or lacked something.
    if (planned && inputChannelCount == inputCount && newBlockSize == requestedBlockSize)
        return;

    inputCount = inputChannelCount;
    requestedBlockSize = newBlockSize;
    plan();
}

template <typename T>
void ConvolutionCore<T>::setIR (AudioBufferView<const T> samples)
{
    ir.resize (samples.rows, samples.length);
    ir.copyFrom (samples);
    plan();
}

template <typename T>
void ConvolutionCore<T>::setIRSize (int channels, int length)
{
    // A planned core of the same shape is silenced in place, without allocating. Any other case
    // needs new buffers and a full plan.
    if (!planned || !ir.hasShape (channels, length))
    {
        ir.resize (channels, length);
        return plan();
    }

    ir.clear();
    irCleared();

    for (auto& spectra : irSpectra)
        spectra.clear();

    reset();
}

template <typename T>
void ConvolutionCore<T>::setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept
{
    if (firstRow < 0 || firstRow + samples.rows > ir.rows() || ir.isEmpty())
        return;

    // With a shift of 0 this copies what fits and zeroes the rest of the row: 600 samples into an
    // IR of length 1000 leave elements 600 to 999 at 0. Nothing of the old response remains behind
    // a shorter one.
    ir.view().sliceRows (firstRow, samples.rows).copyShifted (samples, 0);

    // The samples are stored by now, and the next successful plan() transforms them with the other
    // rows.
    if (!planned)
        return;

    transformIR (firstRow, samples.rows);
    irRowsReplaced();
}

template <typename T>
void ConvolutionCore<T>::plan()
{
    // Stays false if an allocation fails on the way.
    planned = false;

    if (mapping == nullptr || inputCount <= 0 || requestedBlockSize <= 0 || ir.rows() <= 0)
        return;

    frameLength = PartitionPlan::partitionFor (requestedBlockSize);

    planRoutes();
    planBuffers();
    transformIR (0, ir.rows());
    planned = true;
    reset();
}

template <typename T>
void ConvolutionCore<T>::planRoutes()
{
    // The mapping must know both channel counts before it is asked for its outputs.
    mapping->setChannels (ir.rows(), inputCount);
    // Routes that exist already keep their enabled flag, so an output that is off stays off
    // through a new plan.
    routes.resize (static_cast<std::size_t> (mapping->outputChannels()));

    for (int output = 0; auto& route : routes)
    {
        route.input = mapping->inputForOutput (output);
        route.irChannel = mapping->irForOutput (output++);
    }
}

template <typename T>
void ConvolutionCore<T>::planBuffers()
{
    // A frame fills half of the transform. The other half gives the tail of the convolution room,
    // where it would otherwise wrap round onto the start.
    const int fftSize = 2 * frameLength;
    const int partitions = PartitionPlan::partitionsOf (ir.length(), frameLength);
    const auto outputs = static_cast<int> (routes.size());

    fft.init (fftSize, WindowType::rectangular, false);
    passes = stepLayout().passes;
    inPasses.init (passes > 1 ? fftSize : 0, PartitionPlan::longestPass);
    noise.resize (fftSize);
    const int bins = fft.numBins();
    // A row holds the real parts of all bins and then the imaginary parts, hence twice the bins.
    resizeAll (irSpectra, partitions, ir.rows(), 2 * bins);
    // The spare frames let sums reach back further than the current frame: the last partition,
    // looked at `framesBack` frames ago, needs the spectrum at partitions - 1 + framesBack, which
    // is in the ring while framesBack is at most spareFrames.
    resizeAll (inputSpectra, partitions + PartitionPlan::spareFrames, inputCount, 2 * bins);
    inputFrame.resize (inputCount, fftSize);
    accOlder.resize (outputs, 2 * bins);
    accTotal.resize (outputs, 2 * bins);
    lanes.resize (inputCount);
    termInputs.resize (static_cast<std::size_t> (partitions));
    termIRs.resize (static_cast<std::size_t> (partitions));
    ifftOut.resize (outputs, fftSize);
    overlap.resize (outputs, frameLength);
    planOwn (partitions);
}

template <typename T>
void ConvolutionCore<T>::transformIR (int firstRow, int rowCount) noexcept
{
    for (int start = 0; auto& spectra : irSpectra)
    {
        // The last partition may be shorter: 150 samples in frames of 64 give slices of 64, 64 and
        // 22.
        const auto partition = ir.slice (start, std::min (frameLength, ir.length() - start));

        for (int row = firstRow; row < firstRow + rowCount; ++row)
            fft.forwardRawSplit (spectra[row], spectra[row] + numBins(), partition.rowView (row));

        start += frameLength;
    }

    irRowsTransformed (firstRow, rowCount);
}

template <typename T>
void ConvolutionCore<T>::reset() noexcept
{
    // The delay line is long, and is not cleared: its spectra from before count as silence until new ones replace them.
    heardFrames = 0;
    overlap.clear();

    // Every frame has its older sum ready when it begins.
    accOlder.clear();
    ringIndex = 0;
    lanes.forget();
    resetOwn();
}

// From a lane that holds it, if the call shares them.
template <typename T>
void ConvolutionCore<T>::transformFrame (int row, int filled, const T* samples) noexcept
{
    T* const spectrum = inputSpectrum (0)[row];
    T* const frame = inputFrame[row];
    samples = samples != nullptr ? samples : frame;

    const auto make = [&]
    {
        // Only the first `filled` elements are written, but the whole row is transformed. What
        // lies beyond them has to be zero already. Without `samples`, the row itself holds the
        // input.
        if (samples != frame)
            std::copy_n (samples, filled, frame);

        forwardSplit (spectrum, inputFrame.view().rowView (row));
    };

    if (!lanes.isIn())
        return make();

    lanes.transform (row, framesBegun, samples, filled, spectrum, 2 * numBins(), make);
}

template <typename T>
typename ConvolutionCore<T>::LaneReach ConvolutionCore<T>::laneReach (int row) const noexcept
{
    return lanes.reach (row, framesBegun, static_cast<int> (inputSpectra.size()));
}

// Completes the spectrum of the current frame. Partition 0 is the only one that meets the newest
// input, so while a frame is still filling, the older sums can be used again and just this product
// made anew.
template <typename T>
void ConvolutionCore<T>::sumCurrentPartition (bool olderSumsNeededAgain) noexcept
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
void ConvolutionCore<T>::advanceRing() noexcept
{
    // The index runs backwards, so older frames lie at higher indices: in a ring of 5 it goes 0,
    // 4, 3. The new slot is that of the oldest frame, which the next transform overwrites.
    // heardFrames stops at the ring's length, beyond which no sum reaches.
    const auto ringLength = static_cast<int> (inputSpectra.size());
    ringIndex = (ringIndex == 0 ? ringLength : ringIndex) - 1;
    ++framesBegun;
    heardFrames = std::min (heardFrames + 1, ringLength);
}

template <typename T>
void ConvolutionCore<T>::keepOverlap (int output) noexcept
{
    std::copy_n (ifftOut[output] + frameLength, frameLength, overlap[output]);
}

template <typename T>
void ConvolutionCore<T>::overlapAdd (int output, AudioBufferView<T> target) noexcept
{
    // The target is overwritten, not added to. This must come before keepOverlap(), which replaces
    // the tail read here. An output without a target row still keeps its tail for the next frame.
    if (output < target.rows)
        addVectors (target[output], ifftOut[output], overlap[output], std::min (target.length, frameLength));

    keepOverlap (output);
}

template <typename T>
void ConvolutionCore<T>::clearBins (Spectra& spectra, Bins bins) noexcept
{
    for (int row = 0; row < spectra.rows(); ++row)
        clearBins (spectra, row, bins);
}

template <typename T>
void ConvolutionCore<T>::clearBins (Spectra& spectra, int row, Bins bins) noexcept
{
    std::fill_n (spectra[row] + bins.first, bins.count, T {});
    std::fill_n (spectra[row] + numBins() + bins.first, bins.count, T {});
}

template <typename T>
void ConvolutionCore<T>::forwardSplit (T* spectrum, AudioBufferView<const T> frame) noexcept
{
    if (passes > 1)
        inPasses.forward (spectrum, spectrum + numBins(), frame.row (0));
    else
        fft.forwardRawSplit (spectrum, spectrum + numBins(), frame);

    ++transforms;
}

// A kernel in steps makes every one of its transforms the same way, so that what it rebuilds is what its steps make.
template <typename T>
void ConvolutionCore<T>::inverseSplit (int output, const T* spectrum) noexcept
{
    if (passes > 1)
        inPasses.inverse (ifftOut[output], spectrum, spectrum + numBins());
    else
        fft.inverseRawSplit (ifftOut[output], spectrum, spectrum + numBins());

    ++transforms;
}

template <typename T>
typename ConvolutionCore<T>::Spectra& ConvolutionCore<T>::inputSpectrum (int framesBack) noexcept
{
    // With 10 slots and ringIndex 8, 3 frames back is 11, which wraps to slot 1. One subtraction
    // is enough while framesBack is below the ring's length.
    const auto index = static_cast<std::size_t> (ringIndex) + static_cast<std::size_t> (framesBack);
    return inputSpectra[index < inputSpectra.size() ? index : index - inputSpectra.size()];
}

// How many of `count` partitions from `first` on have input to meet. heardFrames counts the frames
// before the current one, hence the + 1: with 2 of them, partitions 1 to 7 and framesBack 0, the
// result is 2, as partitions 1 and 2 meet those frames and the rest meet silence.
template <typename T>
int ConvolutionCore<T>::partitionsHeard (int first, int count, int framesBack) const noexcept
{
    // A frame from before the last reset is silence.
    return std::clamp (heardFrames - framesBack - first + 1, 0, count);
}

template <typename T>
void ConvolutionCore<T>::passOver (int first, int count) noexcept
{
    // Moves the noise on by as many terms as summing these partitions would have used, so that
    // later sums get the same noise as if the work had been done.
    noise.skipIfOn (partitionsHeard (first, count, 0));
}

// Sums the products of partitions first to first + count - 1 with the input spectra they meet,
// within `bins`, and returns the number of terms. `count` must not exceed the number of
// partitions, for which the term lists are sized. The noise is only looked at ahead; the caller
// moves it on.
template <typename T>
int ConvolutionCore<T>::accumulate (Spectra& sum, int first, int count, int framesBack, int onlyOutput, Bins bins,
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
            // A shared lane counts frames by serial number, upwards in time, where the ring counts
            // backwards from now: with serialNow 10, k = 3 is serial 7. Frames outside the lane's
            // reach come from this core's own ring.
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
void ConvolutionCore<T>::accumulateAll (Spectra& sum, int first, int count) noexcept
{
    // The noise goes on also when no output hears it, so that an output enabled later hears what it would have heard
    // had it never been off.
    const bool withNoise = noise.isOn();
    const int heard = accumulate (sum, first, count, 0, allOutputs, { 0, numBins() }, withNoise);

    // Skipped once, after all outputs have read the same stretch.
    if (withNoise)
        noise.skip (heard);
}

template <typename T>
void ConvolutionCore<T>::setOutputEnabled (int output, bool enabled) noexcept
{
    // An unchanged state returns early, so that a running output is not rebuilt.
    if (output < 0 || output >= outputChannels() || isEnabled (output) == enabled)
        return;

    routes[static_cast<std::size_t> (output)].enabled = enabled;

    if (enabled && !ir.isEmpty())
        outputEnabledAgain (output);
}

template <typename T>
void ConvolutionCore<T>::recomputeOlder (int output, int framesBack) noexcept
{
    // One output alone is summed only to rebuild it. Without the noise that costs less, which keeps a switch of long
    // IRs within a block; the noise is back in that output's sums from the next frame on.
    accOlder.rowView (output).clear();
    // An IR of one partition gives a count of 0 here, and the row stays cleared.
    accumulate (accOlder, 1, partitionCount() - 1, framesBack, output, { 0, numBins() }, false);
}

// Rebuilds one output's frame from the spectra in the ring and leaves it in ifftOut, whose second
// half is the tail that the following frame needs. The output's accOlder row then belongs to the
// frame `framesBack` ago, so sums for a later frame have to be rebuilt after this call.
template <typename T>
void ConvolutionCore<T>::recomputeFrame (int output, int framesBack) noexcept
{
    recomputeOlder (output, framesBack);
    accTotal.rowView (output).copyFrom (accOlder.rowView (output));
    accumulate (accTotal, 0, 1, framesBack, output, { 0, numBins() }, false);
    inverseSplit (output, accTotal[output]);
}

// The member templates are defined here and not in the header, so a further sample type would need
// its own line.
template class ConvolutionCore<float>;
template class ConvolutionCore<double>;
} // namespace dsp1d
