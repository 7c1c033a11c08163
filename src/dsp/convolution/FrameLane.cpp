/*
 * Keeps the last frames of one stream in a ring of rows, where a frame's serial modulo the depth
 * picks its row, and compares a kernel's samples with them.
 */
#include "dsp/convolution/FrameLane.h"

#include "dsp/convolution/PartitionPlan.h"

#include <cstring>

namespace dsp1d
{
template <typename T>
void FrameLane<T>::resize (int frames, int partition)
{
    samples.resize (frames, partition);
    spectra.resize (frames, 2 * PartitionPlan::binsOf (partition));
    filled.assign (static_cast<std::size_t> (frames), -1);
    serial = 0;
    lastUsed = 0;
}

// Compared bit for bit: samples that only compare equal, as the zeros of both signs, need not transform alike.
template <typename T>
bool FrameLane<T>::holds (std::int64_t frameSerial, const T* frame, int count, int known) const noexcept
{
    return filledOf (frameSerial) == count && begins (frameSerial, frame, known);
}

template <typename T>
bool FrameLane<T>::begins (std::int64_t frameSerial, const T* frame, int known) const noexcept
{
    const int count = filledOf (frameSerial);
    const auto bytes = static_cast<std::size_t> (count - known) * sizeof (T);
    // The count is tested first: for a frame not kept it is -1, and `bytes` has then wrapped round
    // to a huge length.
    return count >= known && std::memcmp (frame + known, samples[frameSerial % depth()] + known, bytes) == 0;
}

template <typename T>
int FrameLane<T>::filledOf (std::int64_t frameSerial) const noexcept
{
    // With depth 4 and serial 10, frames 7 to 10 are kept; 6 shared row 2 with 10. Serials below 0
    // come from take() searching a young lane.
    const bool kept = frameSerial <= serial && frameSerial > serial - depth() && frameSerial >= 0;
    return kept ? filled[static_cast<std::size_t> (frameSerial % depth())] : -1;
}

template class FrameLane<float>;
template class FrameLane<double>;
} // namespace dsp1d
