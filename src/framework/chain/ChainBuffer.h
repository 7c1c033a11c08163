#pragma once

#include "dsp/buffers/AudioBufferView.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp1d
{
/** How the samples of a ChainBuffer lie in memory. */
enum class BufferLayout : std::int32_t
{
    pairs = 0, ///< Channels 2k and 2k + 1 share one row, frame by frame. An odd last channel stays planar.
    planar = 1
};

/** The audio on one port of a signal-chain module: a small header over storage that it does not own.

    The storage starts with its layout flag, so every header over it agrees on the layout, and the samples are
    rearranged in place only when a reader asks for the other one. Rows are packed at the current number of frames.
    Like a view, a const header still gives access to the samples. Nothing here allocates.
*/
class ChainBuffer
{
public:
    /** One channel, in whichever layout the buffer has. Valid until the layout changes. */
    struct Channel
    {
        double* first;
        int step;

        double& operator[] (int frame) const noexcept { return first[frame * step]; }
    };

    static constexpr std::size_t flagBytes = sizeof (BufferLayout);

    static constexpr std::size_t storageBytes (int channels, int frames) noexcept
    {
        return static_cast<std::size_t> (channels) * static_cast<std::size_t> (frames) * sizeof (double) + flagBytes;
    }

    ChainBuffer() = default;

    /** `storage` holds storageBytes() bytes and starts `flagBytes` before an address aligned for doubles. */
    ChainBuffer (std::byte* storage, int channels, int frames, BufferLayout) noexcept;

    int numChannels() const noexcept { return channelCount; }
    int numFrames() const noexcept { return frameCount; }

    /** A header over the same storage with another shape; -1 keeps a dimension. */
    ChainBuffer withShape (int channels = -1, int frames = -1) const noexcept;

    BufferLayout layout() const noexcept;

    /** Relabels a buffer that is about to be overwritten. No sample moves. */
    void setLayout (BufferLayout) const noexcept;

    /** Whether both headers lie over the same storage, and so share their layout. */
    bool sharesStorageWith (const ChainBuffer& other) const noexcept { return storage == other.storage; }

    /** Rearranges the samples unless they have this layout already. */
    void convertLayout (BufferLayout) const noexcept;

    /** Converts if need be, and returns one row per channel. */
    AudioBufferView<double> asPlanar() const noexcept;

    /** Converts if need be, and returns one row per pair of channels. */
    AudioBufferView<MyComplex<double>> asInterleavedPairs() const noexcept;

    Channel channel (int index) const noexcept;

    /** Every sample, for work that treats all channels and frames alike. */
    std::span<double> samples() const noexcept;

    void clear() const noexcept;
    void scale (double gain) const noexcept;

    /** Both keep this buffer's layout and leave `source`, which has as many frames, as it is.
        If the channel counts differ, its first channel goes to every channel.
    */
    void copyFrom (const ChainBuffer& source) const noexcept;
    void addFrom (const ChainBuffer& source) const noexcept;

private:
    void copyRearranging (const ChainBuffer& source) const noexcept;
    AudioBufferView<double> planarView() const noexcept;
    AudioBufferView<MyComplex<double>> pairView() const noexcept;

    std::byte* storage = nullptr;
    int channelCount = 0;
    int frameCount = 0;
};

/** Owns the storage of several equal ChainBuffers, in one allocation, each with 64-byte aligned samples. */
class ChainBufferPool
{
public:
    ChainBufferPool() = default;
    ChainBufferPool (const ChainBufferPool&) = delete;
    ChainBufferPool& operator= (const ChainBufferPool&) = delete;

    /** Replaces the buffers by `count` silent planar ones. A negative frame count means none. */
    void allocate (int count, int channels, int frames);

    int size() const noexcept { return static_cast<int> (buffers.size()); }
    const ChainBuffer& operator[] (int index) const noexcept { return buffers[static_cast<std::size_t> (index)]; }

    /** Buffer `index`, shaped and labelled for a caller that is about to overwrite it. */
    ChainBuffer take (int index, int channels, int frames, BufferLayout) const noexcept;

private:
    std::vector<std::byte> memory;
    std::vector<ChainBuffer> buffers;
};
} // namespace dsp1d
