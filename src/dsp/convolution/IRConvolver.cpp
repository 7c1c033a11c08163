#include "dsp/convolution/IRConvolver.h"

#include <algorithm>

namespace dsp1d
{
template <typename T>
IRConvolver<T>::IRConvolver()
{
    tail.setChannelMapping (head.getChannelMapping());
}

template <typename T>
void IRConvolver<T>::setChannelMapping (const FIRChannelMapping::Ptr& mapping)
{
    head.setChannelMapping (mapping);
    tail.setChannelMapping (mapping);
    restartTailPeriod();
}

template <typename T>
void IRConvolver<T>::setBlockSize (int channels, int blockSize)
{
    constexpr int minBlockSize = 32;
    head.setFormat (channels, std::clamp (blockSize, minBlockSize, split));
    tail.setFormat (channels, split);
    restartTailPeriod();
}

template <typename T>
void IRConvolver<T>::setIRSize (int channels, int length)
{
    channels = channels == ABuffer<T>::keep ? head.irChannels() : channels;
    length = length == ABuffer<T>::keep ? irLength() : length;

    head.setIRSize (channels, std::min (length, split));
    tail.setIRSize (channels, std::max (length - split, 0));
    restartTailPeriod();
}

template <typename T>
void IRConvolver<T>::setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept
{
    tail.endFrame (tailOutput);
    head.setIRRows (firstRow, headOf (samples));
    tail.setIRRows (firstRow, tailOf (samples));
}

template <typename T>
AudioBufferView<const T> IRConvolver<T>::headOf (AudioBufferView<const T> impulse) noexcept
{
    return impulse.slice (0, std::min (impulse.length, split));
}

template <typename T>
AudioBufferView<const T> IRConvolver<T>::tailOf (AudioBufferView<const T> impulse) noexcept
{
    const int start = headOf (impulse).length;
    return impulse.slice (start, impulse.length - start);
}

template <typename T>
void IRConvolver<T>::setOutputEnabled (int output, bool enabled) noexcept
{
    tail.endFrame (tailOutput);
    head.setOutputEnabled (output, enabled);
    tail.setOutputEnabled (output, enabled, tailOutput);
}

template <typename T>
void IRConvolver<T>::setNoiseShaping (bool on) noexcept
{
    head.setNoiseShaping (on);
    tail.setNoiseShaping (on);
}

template <typename T>
void IRConvolver<T>::restartTailPeriod()
{
    tail.endFrame (tailOutput);
    tailFill = 0;
    tailOutput = {}; // Not ready until both buffers exist.
    tailInput.resize (std::max (tail.inputChannels(), 0), split);
    tailOutput.resize (tail.outputChannels(), split);
}

template <typename T>
void IRConvolver<T>::reset() noexcept
{
    head.reset();
    tail.reset();
    tailInput.clear();
    tailOutput.clear();
    tailFill = 0;
}

template <typename T>
void IRConvolver<T>::process (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept
{
    if (tail.isIREmpty() || !isReady())
        return head.process (out, in);

    const int total = std::min (in.length, out.length);

    for (int done = 0; done < total;)
    {
        const int count = std::min (split - tailFill, total - done);
        processWithinPeriod (out.slice (done, count), in.slice (done, count));
        done += count;
    }
}

template <typename T>
void IRConvolver<T>::processWithinPeriod (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept
{
    tail.endFrame (tailOutput);
    tailInput.slice (tailFill, in.length).copyFrom (in);
    head.process (out, in);
    out.sliceRows (0, std::min (out.rows, outputChannels())).addFrom (tailOutput.slice (tailFill, in.length));
    tailFill += in.length;

    if (tailFill < split)
    {
        // At this pace the older partitions are done one block before the period ends.
        tail.workAhead (static_cast<double> (in.length) / (split - tailFill));
        return;
    }

    // The result is not due before the next block, so that block takes the inverse transform off this one.
    tail.beginFrame (tailInput);
    tailFill = 0;
}

template class IRConvolver<float>;
template class IRConvolver<double>;
} // namespace dsp1d
