/*
 * Reads, rearranges, copies and adds blocks of audio whose channels lie either row by row or
 * interleaved in pairs, as told by a flag in front of the samples. Two buffers with equal channel
 * counts and layouts are handled in one flat pass over memory, others pair by pair or channel by
 * channel. The private views neither check nor change the flag, so the public accessors convert
 * before they return one. The pool cuts a single allocation into evenly spaced storages, and
 * allocating again invalidates every header taken from it.
 */
#include "framework/chain/ChainBuffer.h"

#include <algorithm>
#include <cstring>

namespace dsp1d
{
namespace
{
bool haveSameArrangement (const ChainBuffer& a, const ChainBuffer& b) noexcept
{
    return a.numChannels() == b.numChannels() && a.layout() == b.layout();
}

AudioBufferView<double> asOneRow (const ChainBuffer& buffer) noexcept
{
    const auto samples = buffer.samples();
    return AudioBufferView<double>::ofRow (samples.data(), static_cast<int> (samples.size()));
}

template <typename Combine>
void combineInto (const ChainBuffer& destination, const ChainBuffer& source, Combine combine) noexcept
{
    const bool sameChannels = destination.numChannels() == source.numChannels();

    for (int c = 0; c < destination.numChannels(); ++c)
    {
        const auto to = destination.channel (c);
        // Channel access hides the layout, so either side may be planar or paired.
        const auto from = source.channel (sameChannels ? c : 0);

        for (int i = 0; i < destination.numFrames(); ++i)
            to[i] = combine (to[i], from[i]);
    }
}
} // namespace

ChainBuffer::ChainBuffer (std::byte* storageToUse, int channels, int frames, BufferLayout initialLayout) noexcept
    : storage (storageToUse), channelCount (channels), frameCount (frames)
{
    setLayout (initialLayout);
}

ChainBuffer ChainBuffer::withShape (int channels, int frames) const noexcept
{
    auto reshaped = *this;
    reshaped.channelCount = channels < 0 ? channelCount : channels;
    // Rows are packed, so another frame count moves the start of later channels: planar channel 1
    // begins at sample 64 with 64 frames, but at 32 with 32. The caller keeps the shape within the
    // storage.
    reshaped.frameCount = frames < 0 ? frameCount : frames;
    return reshaped;
}

BufferLayout ChainBuffer::layout() const noexcept
{
    BufferLayout flag;
    std::memcpy (&flag, storage, flagBytes);
    return flag;
}

void ChainBuffer::setLayout (BufferLayout flag) const noexcept
{
    std::memcpy (storage, &flag, flagBytes);
}

void ChainBuffer::convertLayout (BufferLayout wanted) const noexcept
{
    if (layout() == wanted)
        return;

    // Five channels convert four; a single channel converts none and only its flag changes.
    const auto paired = withShape (channelCount - channelCount % 2);

    if (wanted == BufferLayout::pairs)
        paired.pairView().interleaveFrom (paired.planarView());
    else
        paired.planarView().deinterleaveFrom (paired.pairView());

    setLayout (wanted);
}

AudioBufferView<double> ChainBuffer::asPlanar() const noexcept
{
    convertLayout (BufferLayout::planar);
    return planarView();
}

AudioBufferView<MyComplex<double>> ChainBuffer::asInterleavedPairs() const noexcept
{
    convertLayout (BufferLayout::pairs);
    return pairView();
}

ChainBuffer::Channel ChainBuffer::channel (int index) const noexcept
{
    const int side = index % 2;
    // With 3 paired channels of 64 frames, channel 1 starts at sample 1 with step 2, while channel
    // 2 has no partner and starts at sample 128 with step 1.
    const bool isPaired = layout() == BufferLayout::pairs && index - side + 1 < channelCount;

    if (isPaired)
        return { samples().data() + (index - side) * frameCount + side, 2 };

    return { samples().data() + index * frameCount, 1 };
}

std::span<double> ChainBuffer::samples() const noexcept
{
    return { reinterpret_cast<double*> (storage + flagBytes), static_cast<std::size_t> (channelCount * frameCount) };
}

void ChainBuffer::clear() const noexcept
{
    asOneRow (*this).clear();
}

void ChainBuffer::scale (double gain) const noexcept
{
    planarView().scale (gain);
}

void ChainBuffer::copyFrom (const ChainBuffer& source) const noexcept
{
    // Headers over one storage share the flag, so in the second branch only the channel counts
    // differ, and nothing is copied. In the third the layouts must differ, which copyRearranging()
    // relies on.
    if (haveSameArrangement (*this, source))
        asOneRow (*this).copyFrom (asOneRow (source));
    else if (source.storage == storage)
        return;
    else if (numChannels() == source.numChannels())
        copyRearranging (source);
    else
        combineInto (*this, source, [] (double, double from) { return from; });
}

void ChainBuffer::copyRearranging (const ChainBuffer& source) const noexcept
{
    // The samples move in one pass from one layout into the other; an odd last channel lies alike in both.
    const int pairs = channelCount / 2, frames = std::min (frameCount, source.frameCount);
    const bool toPairs = layout() == BufferLayout::pairs;

    for (int k = 0; k < pairs; ++k)
    {
        if (toPairs)
            interleavePair (pairView()[k], source.planarView()[2 * k], source.planarView()[2 * k + 1], frames);
        else
            deinterleavePair (planarView()[2 * k], planarView()[2 * k + 1], source.pairView()[k], frames);
    }

    if (channelCount % 2 != 0)
        planarView().rowView (channelCount - 1).copyFrom (source.planarView().rowView (channelCount - 1));
}

void ChainBuffer::addFrom (const ChainBuffer& source) const noexcept
{
    if (haveSameArrangement (*this, source))
        asOneRow (*this).addFrom (asOneRow (source));
    else
        combineInto (*this, source, [] (double to, double from) { return to + from; });
}

AudioBufferView<double> ChainBuffer::planarView() const noexcept
{
    return { samples().data(), frameCount, channelCount, frameCount };
}

AudioBufferView<MyComplex<double>> ChainBuffer::pairView() const noexcept
{
    // Pair k covers exactly the memory of planar rows 2k and 2k + 1, so the layouts can be
    // exchanged in place.
    return { reinterpret_cast<MyComplex<double>*> (samples().data()), frameCount, channelCount / 2, frameCount };
}

void ChainBufferPool::allocate (int count, int channels, int frames)
{
    constexpr std::size_t alignment = 64;

    frames = std::max (frames, 0);
    // Rounding up keeps later buffers aligned like the first: 2 channels of 64 frames need 1028
    // bytes and are spaced 1088 apart.
    const auto pitch = (ChainBuffer::storageBytes (channels, frames) + alignment - 1) / alignment * alignment;

    buffers.clear();
    memory.assign (static_cast<std::size_t> (count) * pitch + alignment, std::byte {});

    // The samples are aligned, not the flag. Memory that begins 16 bytes past a boundary gives an
    // overshoot of 20 and a shift of 44, so the samples start at 64. The shift is 1 to 64 bytes,
    // which the extra alignment in the allocation covers.
    const auto overshoot = (reinterpret_cast<std::uintptr_t> (memory.data()) + ChainBuffer::flagBytes) % alignment;
    auto* storage = memory.data() + (alignment - overshoot);

    for (int i = 0; i < count; ++i, storage += pitch)
        buffers.emplace_back (storage, channels, frames, BufferLayout::planar);
}

ChainBuffer ChainBufferPool::take (int index, int channels, int frames, BufferLayout layout) const noexcept
{
    const auto buffer = (*this)[index].withShape (channels, frames);
    buffer.setLayout (layout);
    return buffer;
}
} // namespace dsp1d
