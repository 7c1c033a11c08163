#include "dsp/convolution/SharedFrameTransforms.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace dsp1d
{
template <typename T>
void SharedFrameTransforms<T>::resize (int lanes, std::span<const int> partitions, std::span<const int> frames)
{
    static std::atomic<std::uint64_t> resizes { 0 };
    lengths.resize (partitions.size());

    for (std::size_t i = 0; i < partitions.size(); ++i)
    {
        auto& length = lengths[i];
        length.partition = partitions[i];
        length.uses = 0;
        length.lanes.resize (static_cast<std::size_t> (lanes));
        length.sums.resize (partitions[i]);

        for (auto& lane : length.lanes)
        {
            lane.samples.resize (1, partitions[i]);
            lane.spectra.resize (std::max (i < frames.size() ? frames[i] : 1, 1), 2 * (partitions[i] + 1));
            lane.filled = -1;
            lane.serial = 0;
            lane.lastUsed = 0;
        }
    }

    id = ++resizes;
}

// Compared bit for bit: samples that only compare equal, as the zeros of both signs, need not transform alike.
template <typename T>
bool SharedFrameTransforms<T>::Lane::holds (const T* frame, int count, int known) const noexcept
{
    return filled == count && begins (frame, known);
}

template <typename T>
bool SharedFrameTransforms<T>::Lane::begins (const T* frame, int known) const noexcept
{
    const auto bytes = static_cast<std::size_t> (filled - known) * sizeof (T);
    return filled >= known && std::memcmp (frame + known, samples[0] + known, bytes) == 0;
}

template <typename T>
typename SharedFrameTransforms<T>::Lanes* SharedFrameTransforms<T>::find (int partition) noexcept
{
    for (auto& length : lengths)
        if (length.partition == partition && !length.lanes.empty())
            return &length;

    return nullptr;
}

template <typename T>
bool SharedFrameTransforms<T>::Lanes::transform (Seat& seat, std::int64_t frameNumber, AudioBufferView<const T> frame,
                                                 int filled, T* spectrum, FFTKernel<T>& fft) noexcept
{
    Job job { frame, filled, spectrum, fft };
    ++uses;

    if (!follow (seat, frameNumber, job))
        take (seat, frameNumber, job);

    lanes[static_cast<std::size_t> (seat.lane)].lastUsed = uses;
    return job.made;
}

// Beyond `filled` the frames are zero, so the same samples up to there make the same transform. A lane's frames are
// only ever written as its newest, and the newest only ever grows, so those before stay as they were until the lane
// has gone round: a kernel that found its frames there one after another finds them there still.
template <typename T>
bool SharedFrameTransforms<T>::Lanes::follow (Seat& seat, std::int64_t frameNumber, Job& job) noexcept
{
    if (seat.inStep == 0)
        return false;

    auto& lane = lanes[static_cast<std::size_t> (seat.lane)];
    const T* const samples = job.frame[0];
    const int filled = job.filled;

    // Within a frame the lane's samples only grow, and those up to the last comparison are known.
    if (seat.frame == frameNumber && lane.serial == seat.serial)
    {
        if (lane.holds (samples, filled, seat.filled))
            copyOut (lane, seat.serial, job);
        else if (lane.filled < filled && lane.begins (samples, seat.filled))
            makeInto (lane, seat.serial, job);
        else
            return false;

        seat.filled = filled;
        return true;
    }

    if (seat.frame + 1 != frameNumber)
        return false;

    if (lane.serial == seat.serial + 1 && lane.holds (samples, filled))
        copyOut (lane, lane.serial, job);
    else if (lane.serial == seat.serial)
        makeInto (lane, seat.serial + 1, job);
    else
        return false;

    seat.serial += 1;
    seat.frame = frameNumber;
    seat.filled = filled;
    seat.inStep = std::min (seat.inStep + 1, lane.depth());
    return true;
}

template <typename T>
void SharedFrameTransforms<T>::Lanes::take (Seat& seat, std::int64_t frameNumber, Job& job) noexcept
{
    const T* const samples = job.frame[0];
    std::size_t chosen = 0;

    for (std::size_t i = 0; i < lanes.size(); ++i)
    {
        auto& lane = lanes[i];

        if (lane.holds (samples, job.filled))
        {
            copyOut (lane, lane.serial, job);
            seat = { static_cast<int> (i), lane.serial, frameNumber, job.filled, 1 };
            return;
        }

        if (lane.lastUsed < lanes[chosen].lastUsed)
            chosen = i;
    }

    // The lane no one has used for longest starts a stream anew.
    auto& lane = lanes[chosen];
    makeInto (lane, lane.serial + 1, job);
    seat = { static_cast<int> (chosen), lane.serial, frameNumber, job.filled, 1 };
}

template <typename T>
void SharedFrameTransforms<T>::Lanes::copyOut (const Lane& lane, std::int64_t serial, Job& job) const noexcept
{
    std::copy_n (lane.spectrum (serial), 2 * job.fft.numBins(), job.spectrum);
}

template <typename T>
void SharedFrameTransforms<T>::Lanes::makeInto (Lane& lane, std::int64_t serial, Job& job) noexcept
{
    job.fft.forwardRawSplit (job.spectrum, job.spectrum + job.fft.numBins(), job.frame);
    job.made = true;
    std::copy_n (job.spectrum, 2 * job.fft.numBins(), lane.spectrum (serial));
    std::copy_n (job.frame[0], job.filled, lane.samples[0]);
    lane.filled = job.filled;
    lane.serial = serial;
}

template <typename T>
typename SharedFrameTransforms<T>::Reach
SharedFrameTransforms<T>::Lanes::reach (const Seat& seat, std::int64_t frameNumber, int framesKept) const noexcept
{
    if (seat.inStep == 0)
        return {};

    // Frame k back is the kernel's frame frameNumber - k, seat.frame - frameNumber + k frames older than the newest
    // it found in the lane; those are in step for as many as inStep, and the lane still keeps its last depth().
    const auto& lane = lanes[static_cast<std::size_t> (seat.lane)];
    const std::int64_t serialNow = seat.serial - seat.frame + frameNumber, behind = frameNumber - seat.frame;
    const std::int64_t first = std::max<std::int64_t> ({ 1, behind, serialNow - lane.serial });
    const std::int64_t end = std::min (behind + seat.inStep, serialNow - lane.serial + lane.depth());
    const auto frames = [framesKept] (std::int64_t k)
    { return static_cast<int> (std::clamp<std::int64_t> (k, 0, framesKept)); };
    return { &lane, serialNow, frames (first), frames (end) };
}

template class SharedFrameTransforms<float>;
template class SharedFrameTransforms<double>;
} // namespace dsp1d
