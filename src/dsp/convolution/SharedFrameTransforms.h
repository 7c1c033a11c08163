#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/FrameSteps.h"
#include "dsp/convolution/NoiseSumMemo.h"
#include "dsp/fft/RealFFTInPasses.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dsp1d
{
/** The forward transforms of the input frames that kernels made, for the other kernels that hear the same input in the
    same frames. Per partition length a few lanes each follow one stream of input: the samples of its newest frame so
    far, and the split spectra of its last frames, numbered. A kernel compares its frame's samples with a lane's and
    takes the transform instead of making it again; while it stays in step with a lane frame after frame, it reads its
    older spectra there rather than in its own copies, so that kernels of one stream read each spectrum from one place.
    Beside them, the noise sums that kernels of each length made lately. One thread at a time; only resize() allocates.
*/
template <typename T>
class SharedFrameTransforms
{
public:
    SharedFrameTransforms() = default;

    // Kernels know the lanes by the id of their last resize, which a copy would carry to lanes that then go apart.
    SharedFrameTransforms (const SharedFrameTransforms&) = delete;
    SharedFrameTransforms& operator= (const SharedFrameTransforms&) = delete;

    /** Room for `lanes` streams of each of the partition lengths, each keeping the spectra of its last `frames` frames
        of that length. Kernels forget what they knew of these lanes.
    */
    void resize (int lanes, std::span<const int> partitions, std::span<const int> frames);

    /** Another for every resize of any of them, so that kernels know what they knew is gone. */
    std::uint64_t generation() const noexcept { return id; }

    /** Where one input row of a kernel has its frames in the lanes of its partition. */
    struct Seat
    {
        int lane = -1;
        std::int64_t serial = 0; // The lane's number of the frame `frame`.
        std::int64_t frame = 0;  // The newest of the kernel's frames whose transform is in the lane, by its count.
        int filled = 0;          // The samples of that frame when it was last compared.
        int inStep = 0;          // Of its frames up to `frame`, how many in a row the lane holds; 0 for none.
    };

    class Lane
    {
    public:
        int depth() const noexcept { return spectra.rows(); }
        const T* spectrum (std::int64_t frameSerial) const noexcept { return spectra[frameSerial % depth()]; }

    private:
        friend class SharedFrameTransforms;

        /** Whether its newest frame is `frame` as far as `count`, given that it is so up to `known`. */
        bool holds (const T* frame, int count, int known = 0) const noexcept;

        /** Whether its newest frame begins as `frame`, given that it does up to `known`. */
        bool begins (const T* frame, int known) const noexcept;
        T* spectrum (std::int64_t frameSerial) noexcept { return spectra[frameSerial % depth()]; }

        ABuffer<T> samples;         // The newest frame, as far as `filled`.
        ABuffer<T> spectra;         // Split, as the kernels keep them; frame `serial` in row serial % rows.
        int filled = -1;            // -1 before the first.
        std::int64_t serial = 0;    // Of the newest frame; one more for each frame after it.
        std::uint64_t lastUsed = 0; // The `uses` of its length when a kernel last took or made a transform here.
    };

    /** The frames back, first ... end - 1, whose spectra of an input row are in its lane as they are in the kernel's
        own ring; frame k back is the lane's number serialNow - k. Only whole frames: the current one may still grow,
        there as here.
    */
    struct Reach
    {
        const Lane* lane = nullptr;
        std::int64_t serialNow = 0;
        int first = 0, end = 0;
    };

    /** A kernel's share in a transform cut into passes that the kernels hearing the same frame make together. */
    struct Ticket
    {
        int index = -1;
        std::uint64_t claim = 0;

        bool isValid() const noexcept { return index >= 0; }
    };

    /** The lanes of one partition length. */
    class Lanes
    {
    public:
        /** Puts into `spectrum`, of `spectrumLength` values, the split transform of the kernel's frame `frameNumber`
            of its count, whose `samples` are zero beyond `filled`: taken from a lane that holds it, or made by
            make() into `spectrum` and left in one. Returns whether it was made.
        */
        template <typename Make>
        bool transform (Seat& seat, std::int64_t frameNumber, const T* samples, int filled, T* spectrum,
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

        /** Whether transform() would make the transform now rather than take it from a lane. */
        bool wouldMake (const Seat& seat, std::int64_t frameNumber, const T* samples, int filled) const noexcept
        {
            Seat next = seat;
            return decide (next, frameNumber, samples, filled).make;
        }

        /** For a kernel at frame `frameNumber` of its count that keeps `framesKept` frames of its own. */
        Reach reach (const Seat& seat, std::int64_t frameNumber, int framesKept) const noexcept;

        NoiseSumMemo<T>& noiseSums() noexcept { return sums; }

        /** For a kernel that cuts its transforms into passes: a share in the one of `frame`, two partitions long and
            zero beyond `filled`, that others make or have made, or in a new one. None if the lanes keep no such
            transforms.
        */
        Ticket joinPasses (const T* frame, int filled) noexcept;

        /** Takes the passes of the ticket's transform up to `pass` that no one has taken yet. Returns whether this
            call took its last; nothing if another frame has taken its place since.
        */
        std::optional<bool> advance (const Ticket& ticket, int pass) noexcept;

        /** The split spectrum, once its last pass is taken. */
        const T* spectrumOf (const Ticket& ticket) const noexcept
        {
            return inPasses[static_cast<std::size_t> (ticket.index)].spectrum[0];
        }

    private:
        friend class SharedFrameTransforms;

        /** Where the transform of a frame is: in `lane` as frame `serial`, or to be made and left there. */
        struct Place
        {
            int lane = 0;
            std::int64_t serial = 0;
            bool make = false;
        };

        Place placeFor (Seat& seat, std::int64_t frameNumber, const T* samples, int filled) noexcept;

        /** Where the transform is, with the seat moved on to it. */
        Place decide (Seat& seat, std::int64_t frameNumber, const T* samples, int filled) const noexcept;
        bool follow (Seat& seat, std::int64_t frameNumber, const T* samples, int filled, Place& place) const noexcept;
        Place take (Seat& seat, std::int64_t frameNumber, const T* samples, int filled) const noexcept;
        static void copyOut (const Lane& lane, std::int64_t serial, T* spectrum, int length) noexcept;
        static void store (Lane& lane, std::int64_t serial, const T* samples, int filled, const T* spectrum,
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

        int partition = 0;
        std::uint64_t uses = 0, claims = 0;
        std::vector<Lane> lanes;
        std::vector<InPasses> inPasses; // As many as lanes, for a partition whose transforms kernels cut.
        NoiseSumMemo<T> sums;
    };

    /** Those for frames of `partition` samples, or null. */
    Lanes* find (int partition) noexcept;

private:
    std::vector<Lanes> lengths;
    std::uint64_t id = 0;
};
} // namespace dsp1d
