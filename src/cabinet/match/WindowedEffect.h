#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/buffers/ViewFunctions.h"

#include <type_traits>

namespace dsp1d
{
/** Gathers blocks of any length into hops of one length. One thread at a time; only initialiseStream() allocates. */
template <typename T>
class PaddingWindowedStream
{
public:
    virtual ~PaddingWindowedStream() = default;

protected:
    void initialiseStream (int channels, int hopLength)
    {
        hop.resize (channels, hopLength);
        filled = 0;
    }

    void clearStream() noexcept { filled = 0; }

    /** Takes either precision. Channel i comes from row i modulo the block's rows. The block is only read. */
    template <typename Sample>
    void push (AudioBufferView<const Sample> block) noexcept
    {
        for (int done = 0; done < block.length && block.rows > 0 && !hop.isEmpty();)
        {
            const auto count = std::min (block.length - done, hop.length() - filled);
            for (int channel = 0; channel < hop.rows(); ++channel)
            {
                const auto to = hop.rowView (channel).slice (filled, count);
                const auto from = block.rowView (channel % block.rows).slice (done, count);
                if constexpr (std::is_same_v<Sample, T>)
                    to.copyFrom (from);
                else
                    to.convertFrom (from);
            }

            done += count;
            filled = (filled + count) % hop.length();
            if (filled == 0)
                processHop (hop);
        }
    }

    virtual void processHop (AudioBufferView<const T>) noexcept = 0;

private:
    ABuffer<T> hop;
    int filled = 0;
};

/** Slides a frame along the stream, one hop at a time. */
template <typename T>
class WindowedEffect : public PaddingWindowedStream<T>
{
protected:
    void initialiseFrames (int channels, int frameLength, int hopLength)
    {
        this->initialiseStream (channels, hopLength);
        frame.resize (channels, frameLength);
    }

    void clearFrames() noexcept
    {
        this->clearStream();
        frame.clear();
    }

    virtual void processFrame (AudioBufferView<const T>) noexcept = 0;

private:
    void processHop (AudioBufferView<const T> newest) noexcept final
    {
        shiftIn (frame.view(), newest);
        processFrame (frame);
    }

    ABuffer<T> frame;
};
} // namespace dsp1d
