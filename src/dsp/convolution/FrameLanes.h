#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/FrameLane.h"
#include "dsp/convolution/FrameSeat.h"
#include "dsp/convolution/LaneReach.h"
#include "dsp/convolution/PassTicket.h"
#include "dsp/fft/RealFFTInPasses.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dsp1d
{
/** The lanes of one partition length, each following one stream of input. A kernel compares its frame's samples with
    a lane's and takes the transform instead of making it again, also when the kernels before it heard calls of several
    frames and the lane has moved on; while it stays in step with a lane frame after frame, it reads its older spectra
    there rather than in its own copies, so that kernels of one stream read each spectrum from one place. One thread at
    a time; only resize() allocates.

    Why the samples are compared rather than the frames' positions alone: kernels that place their frames at the same
    position in one count do not always hold the same samples there. A slot that wakes up hears its own input, faded
    in, for its first blocks, beside slots that hear the group's; a convolver reset inside a frame holds silence up to
    where it was reset, where the others hold the input; and a convolver handed these lanes may hear another input
    altogether, which costs it only the transforms it makes itself. A key by position would have to carry all of that,
    and a key that is wrong once plays another slot's sound. The compare is bit for bit, and costs one pass over the
    samples that a transform would read several times; the lane's serials number the frames of whichever stream it
    follows now.
*/
template <typename T>
class FrameLanes
{
public:
    /** Room for `laneCount` streams of frames of `partition` samples, each keeping the spectra of its last `frames`.
     */
    void resize (int laneCount, int partition, int frames);

    /** Whether these are lanes for frames of `partition` samples. */
    bool serves (int partition) const noexcept { return partition == partitionLength && !lanes.empty(); }

    /** Puts into `spectrum`, of `spectrumLength` values, the split transform of the kernel's frame `frameNumber` of its
        count, whose `samples` are zero beyond `filled`: taken from a lane that holds it, or made by make() into
        `spectrum` and left in one. Returns whether it was made.
    */
    template <typename Make>
    bool transform (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled, T* spectrum,
                    int spectrumLength, Make&& make) noexcept
    {
        const auto place = placeFor (seat, frameNumber, samples, filled);

        auto& lane = lanes[static_cast<std::size_t> (place.lane)];

        if (!place.make)
            return copyOut (lane, place.serial, spectrum, spectrumLength), false;

        make();
        store (lane, place.serial, samples, filled, spectrum, spectrumLength);
        return true;
    }

    /** As transform(), if a lane holds it; otherwise returns false and leaves all as it was. */
    bool takeMade (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled, T* spectrum,
                   int spectrumLength) noexcept;

    /** For a kernel at frame `frameNumber` of its count that keeps `framesKept` frames of its own. */
    LaneReach<T> reach (const FrameSeat& seat, std::int64_t frameNumber, int framesKept) const noexcept;

    /** For a kernel that cuts its transforms into passes: a share in the one of `frame`, two partitions long and zero
        beyond `filled`, that others make or have made, or in a new one. None if the lanes keep no such transforms.
    */
    PassTicket joinPasses (const T* frame, int filled) noexcept;

    /** Takes the passes of the ticket's transform up to `pass` that no one has taken yet. Returns whether this call
        took its last; nothing if another frame has taken its place since.
    */
    std::optional<bool> advance (const PassTicket& ticket, int pass) noexcept;

    /** The split spectrum, once its last pass is taken. */
    const T* spectrumOf (const PassTicket& ticket) const noexcept
    {
        return inPasses[static_cast<std::size_t> (ticket.index)].spectrum[0];
    }

private:
    /** Where the transform of a frame is: in `lane` as frame `serial`, or to be made and left there. */
    struct Place
    {
        int lane = 0;
        std::int64_t serial = 0;
        bool make = false;
    };

    Place placeFor (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled) noexcept;

    /** Where the transform is, with the seat moved on to it. */
    Place decide (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled) const noexcept;
    bool follow (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled, Place& place) const noexcept;
    Place take (FrameSeat& seat, std::int64_t frameNumber, const T* samples, int filled) const noexcept;
    static void copyOut (const FrameLane<T>& lane, std::int64_t serial, T* spectrum, int length) noexcept;
    static void store (FrameLane<T>& lane, std::int64_t serial, const T* samples, int filled, const T* spectrum,
                       int length) noexcept;

    /** A transform in passes of the newest frame of one stream, as far as its passes are taken. */
    struct InPasses
    {
        ABuffer<T> frame;
        int filled = -1, taken = 0;
        std::uint64_t claim = 0, lastUsed = 0;
        RealFFTInPasses<T> fft;
        ABuffer<T> spectrum;
    };

    int partitionLength = 0;
    std::uint64_t uses = 0, claims = 0;
    std::vector<FrameLane<T>> lanes;
    std::vector<InPasses> inPasses; // As many as lanes, for a partition whose transforms kernels cut.
};
} // namespace dsp1d
