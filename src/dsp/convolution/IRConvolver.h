#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/ConvolutionKernel.h"
#include "dsp/convolution/FIRChannelMapping.h"

namespace dsp1d
{
/** Convolution without latency for IRs of any length, in float or double.

    The head, the first 4096 taps, runs in partitions near the host's block size. The tail runs in partitions of 4096:
    since its taps start that late, what it computes from one period of input is not due until the next. Its work is
    spread over the period.

    The owner serialises all calls except setNoiseShaping(). Those that are not noexcept allocate and interrupt the
    sound.
*/
template <typename T>
class IRConvolver
{
public:
    /** Taps in the head, and samples in a period of the tail. */
    static constexpr int split = 4096;

    IRConvolver();

    /** A parallel mapping applies until another is set. */
    void setChannelMapping (const FIRChannelMapping::Ptr& mapping);

    /** The block size only tunes the head; process() takes any length. */
    void setBlockSize (int channels, int blockSize);

    void setImpulse (AudioBufferView<const float> impulse) { loadImpulse (impulse); }
    void setImpulse (AudioBufferView<const double> impulse) { loadImpulse (impulse); }

    /** Makes room for setIRRows(); -1 keeps a dimension. */
    void setIRSize (int channels, int length);

    /** Replaces some IR channels and keeps the history. For a clean change, disable their outputs meanwhile. */
    void setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept;

    /** An output that is enabled again sounds as if it had been running with its present IR all along. */
    void setOutputEnabled (int output, bool enabled) noexcept;

    void setNoiseShaping (bool on) noexcept;

    bool isReady() const noexcept { return head.isReady() && tail.isReady() && tailOutput.rows() == outputChannels(); }
    int irLength() const noexcept { return head.irLength() + tail.irLength(); }
    int outputChannels() const noexcept { return head.outputChannels(); }

    /** `out` may be `in`. Without an IR the input passes through. */
    void process (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept;

    /** Forgets the input so far. */
    void reset() noexcept;

private:
    template <typename Source>
    void loadImpulse (AudioBufferView<const Source> impulse)
    {
        if constexpr (std::is_same_v<Source, T>)
        {
            head.setIR (headOf (impulse));
            tail.setIR (tailOf (impulse));
            restartTailPeriod();
        }
        else
        {
            ABuffer<T> converted (impulse.rows, impulse.length);
            converted.view().convertFrom (impulse);
            loadImpulse<T> (converted);
        }
    }

    static AudioBufferView<const T> headOf (AudioBufferView<const T> impulse) noexcept;
    static AudioBufferView<const T> tailOf (AudioBufferView<const T> impulse) noexcept;

    void restartTailPeriod();
    void processWithinPeriod (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept;

    ConvolutionKernel<T> head, tail { ConvolutionKernel<T>::Partitioning::followBlock };
    ABuffer<T> tailInput;  // Collected during this period.
    ABuffer<T> tailOutput; // Played during this period.
    int tailFill = 0;
};
} // namespace dsp1d
