/*
 * Sizes one set of lanes per partition length and finds a set again by a linear scan over them.
 */
#include "dsp/convolution/SharedFrameTransforms.h"

#include <atomic>

namespace dsp1d
{
template <typename T>
void SharedFrameTransforms<T>::resize (int lanes, std::span<const int> partitions, std::span<const int> frames)
{
    // One count per sample type, atomic since objects may be resized on different threads; the
    // first resize takes 1, so 0 means never resized.
    static std::atomic<std::uint64_t> resizes { 0 };
    lengths.resize (partitions.size());

    // A partition with no entry in `frames` gets 1.
    for (std::size_t i = 0; i < partitions.size(); ++i)
        lengths[i].resize (lanes, partitions[i], i < frames.size() ? frames[i] : 1);

    id = ++resizes;
}

template <typename T>
FrameLanes<T>* SharedFrameTransforms<T>::find (int partition) noexcept
{
    for (auto& length : lengths)
        if (length.serves (partition))
            return &length;

    return nullptr;
}

template class SharedFrameTransforms<float>;
template class SharedFrameTransforms<double>;
} // namespace dsp1d
