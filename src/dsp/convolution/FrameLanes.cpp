#include "dsp/convolution/FrameLanes.h"

#include "dsp/convolution/PartitionPlan.h"

#include <algorithm>
#include <cstring>

namespace dsp1d
{
template <typename T>
void FrameLanes<T>::resize (int laneCount, int partition, int frames)
{
    partitionLength = partition;
    uses = 0;
    lanes.resize (static_cast<std::size_t> (laneCount));

    for (auto& lane : lanes)
        lane.resize (std::max (frames, 1), partition);

    const int fftSize = 2 * partition;
    inPasses.resize (PartitionPlan::cutsTransforms (partition) ? static_cast<std::size_t> (laneCount) : 0);
    claims = 0;

    for (auto& transform : inPasses)
    {
        transform.frame.resize (1, fftSize);
        transform.spectrum.resize (1, 2 * PartitionPlan::binsOf (partition));
        transform.fft.init (fftSize, PartitionPlan::longestPass);
        transform.filled = -1;
        transform.taken = transform.claim = transform.lastUsed = 0;
    }
}

template <typename T>
typename FrameLanes<T>::Place FrameLanes<T>::placeFor (FrameSeat& seat, std::int64_t frameNumber, const T* samples,
                                                       int filled) noexcept
{
    const auto place = decide (seat, frameNumber, samples, filled);
    lanes[static_cast<std::size_t> (seat.lane)].lastUsed = ++uses;
    return place;
}

template <typename T>
typename FrameLanes<T>::Place FrameLanes<T>::decide (FrameSeat& seat, std::int64_t frameNumber, const T* samples,
                                                     int filled) const noexcept
{
    Place place;

    if (!follow (seat, frameNumber, samples, filled, place))
        place = take (seat, frameNumber, samples, filled);

    return place;
}

// Beyond `filled` the frames are zero, so the same samples up to there make the same transform. A lane's frames are
// only ever written as its newest, and the newest only ever grows, so those before stay as they were until the lane
// has gone round: a kernel that found its frames there one after another finds them there still, and one that follows
// kernels which heard calls of several frames before it finds them there, until the lane has gone round.
template <typename T>
bool FrameLanes<T>::follow (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled,
                            Place& place) const noexcept
{
    if (seat.inStep == 0)
        return false;

    const auto& lane = lanes[static_cast<std::size_t> (seat.lane)];

    // Within a frame the samples only grow, and those up to the last comparison are known. Only the newest frame of
    // the lane grows.
    if (seat.frame == frameNumber)
    {
        if (lane.holds (seat.serial, samples, filled, seat.filled))
            place = { seat.lane, seat.serial, false };
        else if (lane.serial == seat.serial && lane.filledOf (seat.serial) < filled
                 && lane.begins (seat.serial, samples, seat.filled))
            place = { seat.lane, seat.serial, true };
        else
            return false;

        seat.filled = filled;
        return true;
    }

    if (seat.frame + 1 != frameNumber)
        return false;

    if (lane.holds (seat.serial + 1, samples, filled))
        place = { seat.lane, seat.serial + 1, false };
    else if (lane.serial == seat.serial)
        place = { seat.lane, seat.serial + 1, true };
    else
        return false;

    seat.serial += 1;
    seat.frame = frameNumber;
    seat.filled = filled;
    seat.inStep = std::min (seat.inStep + 1, lane.depth());
    return true;
}

template <typename T>
typename FrameLanes<T>::Place FrameLanes<T>::take (FrameSeat& seat, std::int64_t frameNumber, const T* samples,
                                                   int filled) const noexcept
{
    std::size_t chosen = 0;

    for (std::size_t i = 0; i < lanes.size(); ++i)
    {
        const auto& lane = lanes[i];

        // The newest first, where a kernel that hears the calls of the others finds its frame.
        for (auto serial = lane.serial; serial > lane.serial - lane.depth(); --serial)
            if (lane.holds (serial, samples, filled))
            {
                seat = { static_cast<int> (i), serial, frameNumber, filled, 1 };
                return { seat.lane, seat.serial, false };
            }

        if (lane.lastUsed < lanes[chosen].lastUsed)
            chosen = i;
    }

    // The lane no one has used for longest starts a stream anew.
    seat = { static_cast<int> (chosen), lanes[chosen].serial + 1, frameNumber, filled, 1 };
    return { seat.lane, seat.serial, true };
}

template <typename T>
bool FrameLanes<T>::takeMade (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled, T* spectrum,
                              int spectrumLength) noexcept
{
    FrameSeat next = seat;
    const auto place = decide (next, frameNumber, samples, filled);

    if (place.make)
        return false;

    seat = next;
    auto& lane = lanes[static_cast<std::size_t> (place.lane)];
    lane.lastUsed = ++uses;
    copyOut (lane, place.serial, spectrum, spectrumLength);
    return true;
}

template <typename T>
PassTicket FrameLanes<T>::joinPasses (const T* frame, int filled) noexcept
{
    if (inPasses.empty())
        return {};

    std::size_t chosen = 0;
    const auto bytes = static_cast<std::size_t> (filled) * sizeof (T);

    for (std::size_t i = 0; i < inPasses.size(); ++i)
    {
        auto& transform = inPasses[i];

        if (transform.filled == filled && std::memcmp (transform.frame[0], frame, bytes) == 0)
        {
            transform.lastUsed = ++uses;
            return { static_cast<int> (i), transform.claim };
        }

        if (transform.lastUsed < inPasses[chosen].lastUsed)
            chosen = i;
    }

    // The one no one has used for longest begins anew.
    auto& transform = inPasses[chosen];
    std::copy_n (frame, transform.frame.length(), transform.frame[0]);
    transform.filled = filled;
    transform.taken = 0;
    transform.claim = ++claims;
    transform.lastUsed = ++uses;
    return { static_cast<int> (chosen), transform.claim };
}

template <typename T>
std::optional<bool> FrameLanes<T>::advance (const PassTicket& ticket, int pass) noexcept
{
    auto& transform = inPasses[static_cast<std::size_t> (ticket.index)];

    if (transform.claim != ticket.claim)
        return std::nullopt;

    const int passes = transform.fft.passes();
    bool finished = false;
    T* const spectrum = transform.spectrum[0];

    for (; transform.taken <= pass && transform.taken < passes; ++transform.taken)
    {
        transform.fft.forwardPass (transform.taken, spectrum, spectrum + PartitionPlan::binsOf (partitionLength),
                                   transform.frame[0]);
        finished = transform.taken == passes - 1;
    }

    return finished;
}

template <typename T>
void FrameLanes<T>::copyOut (const FrameLane<T>& lane, std::int64_t serial, T* spectrum, int length) noexcept
{
    std::copy_n (lane.spectrum (serial), length, spectrum);
}

template <typename T>
void FrameLanes<T>::store (FrameLane<T>& lane, std::int64_t serial, const T* samples, int filled, const T* spectrum,
                           int length) noexcept
{
    const auto row = static_cast<std::size_t> (serial % lane.depth());
    std::copy_n (spectrum, length, lane.spectrum (serial));
    std::copy_n (samples, filled, lane.samples[static_cast<int> (row)]);
    lane.filled[row] = filled;
    lane.serial = serial;
}

template <typename T>
LaneReach<T> FrameLanes<T>::reach (const FrameSeat& seat, std::int64_t frameNumber, int framesKept) const noexcept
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

template class FrameLanes<float>;
template class FrameLanes<double>;
} // namespace dsp1d
