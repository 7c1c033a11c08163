#include "dsp/convolution/ConvolutionKernel.h"

#include <algorithm>
#include <bit>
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
    if (planned && ir.hasShape (channels, length))
        return;

    ir.resize (channels, length);
    plan();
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

    if (fill == 0)
        restartOlderSum();
}

template <typename T>
void ConvolutionKernel<T>::plan()
{
    // Stays false if an allocation fails on the way.
    planned = false;

    if (mapping == nullptr || inputCount <= 0 || requestedBlockSize <= 0 || ir.rows() <= 0)
        return;

    const bool fitToIR = partitioning == Partitioning::fitShortIR && ir.length() < requestedBlockSize;
    const int wanted = std::max (fitToIR ? 2 * ir.length() : requestedBlockSize, minFrameLength);
    frameLength = static_cast<int> (std::bit_ceil (static_cast<unsigned> (wanted)));

    planRoutes();
    planBuffers();
    transformIR (0, ir.rows());
    reset();
    planned = true;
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
    noise.resize (fftSize);
    resizeAll (irSpectra, partitions, ir.rows(), fft.numBins());
    resizeAll (inputSpectra, partitions + spareSpectra, inputCount, fft.numBins());
    inputFrame.resize (inputCount, fftSize);
    accOlder.resize (outputs, fft.numBins());
    accTotal.resize (outputs, fft.numBins());
    ifftOut.resize (outputs, fftSize);
    overlap.resize (outputs, frameLength);
}

template <typename T>
void ConvolutionKernel<T>::transformIR (int firstRow, int rowCount) noexcept
{
    for (int start = 0; auto& spectra : irSpectra)
    {
        const auto partition = ir.slice (start, std::min (frameLength, ir.length() - start));
        fft.forwardZeroPadded (spectra.view().sliceRows (firstRow, rowCount), partition.sliceRows (firstRow, rowCount),
                               raw);
        start += frameLength;
    }
}

template <typename T>
void ConvolutionKernel<T>::reset() noexcept
{
    for (auto& spectra : inputSpectra)
        spectra.clear();

    inputFrame.clear();
    overlap.clear();
    ringIndex = fill = 0;
    frameIsBegun = false;
    restartOlderSum();
}

template <typename T>
void ConvolutionKernel<T>::process (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept
{
    if (!planned || ir.isEmpty())
    {
        out.sliceRows (0, std::min (in.rows, out.rows)).copyFrom (in);
        return clearRowsFrom (out, in.rows);
    }

    const int total = std::min (in.length, out.length);

    for (int done = 0; done < total;)
    {
        const int count = std::min (frameLength - fill, total - done);
        analyse (in.slice (done, count));
        synthesise (out.slice (done, count));
        done += count;
    }

    out.slice (total, out.length - total).clear();
}

template <typename T>
void ConvolutionKernel<T>::beginFrame (AudioBufferView<const T> in) noexcept
{
    frameIsBegun = planned && !ir.isEmpty() && fill == 0 && in.length == frameLength;

    if (frameIsBegun)
        analyse (in);
}

template <typename T>
void ConvolutionKernel<T>::endFrame (AudioBufferView<T> out) noexcept
{
    if (std::exchange (frameIsBegun, false) && planned && out.length == frameLength)
        synthesise (out);
}

template <typename T>
void ConvolutionKernel<T>::analyse (AudioBufferView<const T> in) noexcept
{
    // From here on only the copy is read, which is what lets `out` be `in`.
    inputFrame.slice (fill, in.length).copyFrom (in);
    fft.forward (inputSpectrum (0), inputFrame, raw);

    sumOlderPartitions (partitionCount());

    for (int o = 0; o < outputChannels(); ++o)
        if (isEnabled (o))
            accTotal.rowView (o).copyFrom (accOlder.rowView (o));

    accumulate (accTotal, 0, 0, allOutputs);
}

template <typename T>
void ConvolutionKernel<T>::synthesise (AudioBufferView<T> out) noexcept
{
    for (int o = 0; o < outputChannels(); ++o)
        if (isEnabled (o))
            fft.inverse (ifftOut.rowView (o), accTotal.rowView (o), raw);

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

    inputFrame.slice (0, frameLength).clear();
    fill = 0;
    ringIndex = (ringIndex == 0 ? partitionCount() + spareSpectra : ringIndex) - 1;
    restartOlderSum();
}

template <typename T>
void ConvolutionKernel<T>::keepOverlap (int output) noexcept
{
    std::copy_n (ifftOut[output] + frameLength, frameLength, overlap[output]);
}

template <typename T>
void ConvolutionKernel<T>::restartOlderSum() noexcept
{
    accOlder.clear();
    nextOlderPartition = 1;
}

template <typename T>
void ConvolutionKernel<T>::sumOlderPartitions (int end) noexcept
{
    for (; nextOlderPartition < end; ++nextOlderPartition)
        accumulate (accOlder, nextOlderPartition, 0, allOutputs);
}

template <typename T>
void ConvolutionKernel<T>::workAhead (double share) noexcept
{
    if (planned)
        sumOlderPartitions (
            nextOlderPartition
            + static_cast<int> ((partitionCount() - nextOlderPartition) * std::clamp (share, 0.0, 1.0)));
}

template <typename T>
typename ConvolutionKernel<T>::Spectra& ConvolutionKernel<T>::inputSpectrum (int framesBack) noexcept
{
    const auto index = static_cast<std::size_t> (ringIndex) + static_cast<std::size_t> (framesBack);
    return inputSpectra[index < inputSpectra.size() ? index : index - inputSpectra.size()];
}

template <typename T>
void ConvolutionKernel<T>::accumulate (Spectra& sum, int partition, int framesBack, int onlyOutput) noexcept
{
    // One output alone is summed only to rebuild it. Without the noise that costs half as much, which keeps a switch of
    // long IRs within a block; the noise is back in that output's sums from the next frame on.
    const bool addNoise = onlyOutput == allOutputs && noiseEnabled.load (std::memory_order_relaxed);
    const auto& X = inputSpectrum (partition + framesBack);
    const auto& H = irSpectra[static_cast<std::size_t> (partition)];

    bool noiseIsHeard = false;

    for (int o = 0; o < sum.rows(); ++o)
    {
        const auto& route = routes[static_cast<std::size_t> (o)];

        if (!route.enabled || (onlyOutput != allOutputs && o != onlyOutput))
            continue;

        if (addNoise)
            noise.multiplyAccumulate (sum[o], X[route.input], H[route.irChannel]);
        else
            complexMultiplyAccumulate (sum[o], X[route.input], H[route.irChannel], sum.length());

        noiseIsHeard = addNoise;
    }

    // Noise that no output hears need not be made.
    if (noiseIsHeard)
        noise.renew();
}

template <typename T>
void ConvolutionKernel<T>::setOutputEnabled (int output, bool enabled, AudioBufferView<T> lastFrame) noexcept
{
    if (output < 0 || output >= outputChannels() || isEnabled (output) == enabled)
        return;

    routes[static_cast<std::size_t> (output)].enabled = enabled;

    if (enabled && !ir.isEmpty())
        rebuild (output, lastFrame);
}

template <typename T>
void ConvolutionKernel<T>::rebuild (int output, AudioBufferView<T> lastFrame) noexcept
{
    const bool wantsLastFrame = output < lastFrame.rows;

    if (wantsLastFrame)
    {
        recomputeFrame (output, 2);
        keepOverlap (output);
    }

    recomputeFrame (output, 1);

    if (wantsLastFrame)
        lastFrame.rowView (output).add (ifftOut.rowView (output), overlap.rowView (output));

    keepOverlap (output);

    // Within a frame the other outputs have their older sums, and this one must catch up.
    if (fill > 0)
        recomputeFrame (output, 0);
    else
        restartOlderSum();
}

template <typename T>
void ConvolutionKernel<T>::recomputeFrame (int output, int framesBack) noexcept
{
    accOlder.rowView (output).clear();

    for (int partition = 1; partition < partitionCount(); ++partition)
        accumulate (accOlder, partition, framesBack, output);

    accTotal.rowView (output).copyFrom (accOlder.rowView (output));
    accumulate (accTotal, 0, framesBack, output);
    fft.inverse (ifftOut.rowView (output), accTotal.rowView (output), raw);
}

template class ConvolutionKernel<float>;
template class ConvolutionKernel<double>;
} // namespace dsp1d
