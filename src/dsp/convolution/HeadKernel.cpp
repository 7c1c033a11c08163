#include "dsp/convolution/HeadKernel.h"

#include "dsp/convolution/ConvolutionCosts.h"

#include "dsp/math/Dispatch.h"
#include "dsp/math/VectorKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dsp1d
{
namespace
{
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
void HeadKernel<T>::planOwn (int)
{
    firstPartition.resize (this->ir.rows(), this->frameLength + 2 * (directTile - 1));
    firstPartition.clear();
    accAhead.resize (static_cast<int> (this->routes.size()), 2 * this->numBins());
}

template <typename T>
void HeadKernel<T>::irRowsTransformed (int firstRow, int rowCount) noexcept
{
    const int taps = std::min (this->frameLength, this->ir.length());

    for (int row = firstRow; row < std::min (firstRow + rowCount, firstPartition.rows()); ++row)
        std::copy_n (this->ir[row], taps, firstPartition[row] + directTile - 1);
}

template <typename T>
void HeadKernel<T>::irRowsReplaced() noexcept
{
    // Between frames the next one's older sum is made already, and must hear the new rows; within one, so are the
    // shares of it summed ahead.
    if (fill == 0)
        return sumOlderPartitions();

    const Bins ahead { 0, aheadBins };
    this->clearBins (accAhead, ahead);
    this->accumulate (accAhead, 2, laterAheadPartitions(), -1, this->allOutputs, ahead, false);
}

template <typename T>
void HeadKernel<T>::resetOwn() noexcept
{
    // A frame that is filled call by call is cleared as far as the first call leaves it.
    restOfFrameClear = false;
    fill = aheadBins = 0;
    olderInTime = false;
}

template <typename T>
void HeadKernel<T>::process (AudioBufferView<T> out, AudioBufferView<const T> in,
                             const ConvolutionCall<T>& call) noexcept
{
    if (!this->planned || this->ir.isEmpty())
    {
        out.sliceRows (0, std::min (in.rows, out.rows)).copyFrom (in);
        return clearRowsFrom (out, in.rows);
    }

    this->lanes.enter (call.transforms, this->frameLength);
    const int total = std::min (in.length, out.length);
    const typename ConvolutionNoise<T>::Sharing sharing (this->noise, call.noiseSums);

    for (int done = 0; done < total;)
    {
        const int count = std::min (this->frameLength - fill, total - done);
        const auto frameStart = call.position + done - fill;

        // Neither this frame's output nor the overlap it leaves for the next one is heard.
        if (frameStart + 2 * this->frameLength <= call.unheardUntil)
        {
            keepUnheard (in.slice (done, count), call.unheardUntil < frameStart + 3 * this->frameLength);
            out.slice (done, count).clear();
        }
        else
        {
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

    this->lanes.leave();
    out.slice (total, out.length - total).clear();
}

template <typename T>
void HeadKernel<T>::analyse (AudioBufferView<const T> in) noexcept
{
    // A whole frame in one call is compared with the shared transforms as it comes, and copied only to be transformed
    // here. Otherwise, from here on only the copy is read, which is what lets `out` be `in`.
    if (fill == 0 && in.length == this->frameLength && this->lanes.isIn())
        for (int row = 0; row < this->inputCount; ++row)
            this->transformFrame (row, this->frameLength, in.row (in.rows == this->inputCount ? row : 0));
    else
    {
        writeFrame (in);
        transformInputs (fill + in.length);
    }

    this->sumCurrentPartition (fill + in.length < this->frameLength);
}

template <typename T>
void HeadKernel<T>::writeFrame (AudioBufferView<const T> in) noexcept
{
    // What a call leaves of the frame is read as zeros, by the transforms and the direct sums, and cleared only when a
    // call leaves some: calls of whole frames never clear it.
    const int end = fill + in.length;

    if (end < this->frameLength && !restOfFrameClear)
    {
        this->inputFrame.slice (end, this->frameLength - end).clear();
        restOfFrameClear = true;
    }

    this->inputFrame.slice (fill, in.length).copyFrom (in);
}

template <typename T>
bool HeadKernel<T>::sumsNewestDirectly (int count) const noexcept
{
    return ConvolutionCosts::sumsNewestDirectly (this->frameLength, fill, count);
}

// The output is the older frames' share and the overlap, as in any call, and the first partition's sum over the frame
// so far, from the samples themselves. That leaves the frame's transform to the call that finishes it.
template <typename T>
void HeadKernel<T>::playNewestDirectly (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept
{
    writeFrame (in);

    if (!olderInTime)
        synthesiseOlder();

    // The noise moves on as if the first partition were summed in spectra.
    this->passOver (0, 1);

    const int taps = std::min (this->frameLength, this->ir.length());

    for (int o = 0; o < out.rows; ++o)
    {
        if (o >= this->outputChannels() || !this->isEnabled (o))
        {
            out.rowView (o).clear();
            continue;
        }

        const auto& route = this->routes[static_cast<std::size_t> (o)];
        addVectors (out[o], this->ifftOut[o] + fill, this->overlap[o] + fill, out.length);
        addConvolution<directTile> (out[o], this->inputFrame[route.input], firstPartition[route.irChannel], taps, fill,
                                    out.length);
    }

    fill += out.length;
}

template <typename T>
void HeadKernel<T>::synthesiseOlder() noexcept
{
    // One generation of the noise, which a call that sums the first partition in spectra adds too, keeps the output
    // as far from denormal numbers here.
    const T* const noiseSum =
        this->noise.isOn() ? this->noise.sumAhead (0, this->numBins(), this->partitionsHeard (0, 1, 0)) : nullptr;

    for (int o = 0; o < this->outputChannels(); ++o)
    {
        if (!this->isEnabled (o))
            continue;

        if (noiseSum == nullptr)
        {
            this->inverseSplit (o, this->accOlder[o]);
            continue;
        }

        for (const int part : { 0, this->numBins() })
            addVectors (this->accTotal[o] + part, this->accOlder[o] + part, noiseSum, this->numBins());

        this->inverseSplit (o, this->accTotal[o]);
    }

    olderInTime = true;
}

template <typename T>
void HeadKernel<T>::transformInputs (int filled) noexcept
{
    for (int row = 0; row < this->inputCount; ++row)
        this->transformFrame (row, filled);
}

// What a frame that is not heard keeps: its input's transform, which the delay line holds for later frames, and the
// older sums of the next frame if that one is heard or leaves an overlap that is.
template <typename T>
void HeadKernel<T>::keepUnheard (AudioBufferView<const T> in, bool nextFrameHeard) noexcept
{
    writeFrame (in);
    fill += in.length;
    this->passOver (0, 1);

    if (fill < this->frameLength)
        return;

    transformInputs (this->frameLength);
    restOfFrameClear = false;
    fill = 0;
    olderInTime = false;

    if (nextFrameHeard)
        return finishOlderSums();

    this->advanceRing();
    aheadBins = 0;
    this->passOver (1, this->partitionCount() - 1);
}

template <typename T>
void HeadKernel<T>::sumOlderPartitions() noexcept
{
    this->accOlder.clear();
    this->accumulateAll (this->accOlder, 1, this->partitionCount() - 1);
}

template <typename T>
void HeadKernel<T>::synthesise (AudioBufferView<T> out) noexcept
{
    olderInTime = false;

    for (int o = 0; o < this->outputChannels(); ++o)
        if (this->isEnabled (o))
            this->inverseSplit (o, this->accTotal[o]);

    for (int o = 0; o < out.rows; ++o)
    {
        if (o < this->outputChannels() && this->isEnabled (o))
            addVectors (out[o], this->ifftOut[o] + fill, this->overlap[o] + fill, out.length);
        else
            out.rowView (o).clear();
    }

    fill += out.length;

    if (fill == this->frameLength)
        finishFrame();
}

template <typename T>
void HeadKernel<T>::finishFrame() noexcept
{
    for (int o = 0; o < this->outputChannels(); ++o)
        if (this->isEnabled (o))
            this->keepOverlap (o);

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
void HeadKernel<T>::sumAheadSoFar() noexcept
{
    if (fill == 0)
        return;

    // In 64 bits: for a long partition the product outgrows an int.
    const auto share = static_cast<std::int64_t> (fill) * this->numBins() / this->frameLength;

    // The sums ahead are cut at whole vectors of the noise.
    constexpr int vector = PartitionPlan::binsPerNoiseVector;
    sumAheadUpTo (static_cast<int> (share) / vector * vector);
}

template <typename T>
void HeadKernel<T>::sumAheadUpTo (int bins) noexcept
{
    if (bins <= aheadBins || laterAheadPartitions() == 0)
        return;

    // Their noise comes with the first older partition's, so it does not depend on when the shares were made.
    const Bins share { aheadBins, bins - aheadBins };
    this->accumulate (accAhead, 2, laterAheadPartitions(), -1, this->allOutputs, share, false, 0, Into::replacing);
    aheadBins = bins;
}

template <typename T>
void HeadKernel<T>::finishOlderSums() noexcept
{
    sumAheadUpTo (this->numBins());

    // The frame just finished, still the newest in the delay line, is the first older partition's input. The noise of
    // all the older partitions comes with it, as one sum. Without later ones, nothing was summed ahead, and it starts
    // the sums.
    const bool withNoise = this->noise.isOn();
    const int heardAhead = this->partitionsHeard (2, laterAheadPartitions(), -1);
    const auto into = laterAheadPartitions() == 0 ? Into::replacing : Into::adding;
    const int heard = this->accumulate (accAhead, 1, std::min (this->partitionCount() - 1, 1), -1, this->allOutputs,
                                        { 0, this->numBins() }, withNoise, heardAhead, into);

    if (withNoise)
        this->noise.skip (heard + heardAhead);

    this->accOlder.swap (accAhead);
    aheadBins = 0;
    olderInTime = false;
    this->advanceRing();
}

template <typename T>
void HeadKernel<T>::rebuild (int output) noexcept
{
    if (fill == 0)
    {
        this->recomputeFrame (output, 1);
        this->keepOverlap (output);
        return this->recomputeOlder (output, 0);
    }

    // Within a frame the other outputs have their older sums, the current partial frame and the shares of the next
    // frame's older sums so far, and this one must catch up.
    this->recomputeFrame (output, 1);
    this->keepOverlap (output);
    this->recomputeOlder (output, 0);

    // The next call that transforms the frame sums its newest partition anew; one that sums it directly reads the
    // older share in time.
    if (olderInTime)
        this->inverseSplit (output, this->accOlder[output]);

    for (T* const part : { accAhead[output], accAhead[output] + this->numBins() })
        std::fill_n (part, aheadBins, T {});

    this->accumulate (accAhead, 2, laterAheadPartitions(), -1, output, { 0, aheadBins }, false);
}

template class HeadKernel<float>;
template class HeadKernel<double>;
} // namespace dsp1d
