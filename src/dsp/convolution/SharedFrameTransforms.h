#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/FrameSteps.h"
#include "dsp/convolution/NoiseSumMemo.h"
#include "dsp/convolution/StepLedger.h"
#include "dsp/fft/RealFFTInPasses.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dsp1d
{
/** The forward transforms of the input frames that kernels made, for the other kernels that hear the same input in the
    same frames. Per partition length a few lanes each follow one stream of input: the samples of its last frames, the
    newest as far as it is filled so far, and their split spectra, numbered. A kernel compares its frame's samples with
    a lane's and takes the transform instead of making it again, also when the kernels before it heard calls of several
    frames and the lane has moved on; while it stays in step with a lane frame after frame, it reads its older spectra
    there rather than in its own copies, so that kernels of one stream read each spectrum from one place.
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

    /** The later stages' steps in the block being played, by those who share the transforms. */
    StepLedger& stepLedger() noexcept { return ledger; }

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

        /** Whether it still keeps frame `frameSerial`, and that frame is `frame` as far as `count`, given that it is
            so up to `known`.
        */
        bool holds (std::int64_t frameSerial, const T* frame, int count, int known = 0) const noexcept;

        /** Whether it still keeps frame `frameSerial`, and that frame begins as `frame`, given that it does up to
            `known`.
        */
        bool begins (std::int64_t frameSerial, const T* frame, int known) const noexcept;

        /** Of frame `frameSerial`, or -1 if it is not kept. */
        int filledOf (std::int64_t frameSerial) const noexcept;
        T* spectrum (std::int64_t frameSerial) noexcept { return spectra[frameSerial % depth()]; }

        ABuffer<T> samples;         // Of the frames whose spectra it keeps, in the same rows.
        ABuffer<T> spectra;         // Split, as the kernels keep them; frame `serial` in row serial % rows.
        std::vector<int> filled;    // How far each row's frame is filled; -1 before the first.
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

        /** As transform(), if a lane holds it; otherwise returns false and leaves all as it was. */
        bool takeMade (Seat& seat, std::int64_t frameNumber, const T* samples, int filled, T* spectrum,
                       int spectrumLength) noexcept;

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

    /** What one kernel knows of the lanes of its partition: where each of its input rows finds its frames there, the
        lanes it is in during a call, and its share in the transforms in passes that it makes with others. All of it
        holds for one resize of one set of lanes only, as another may give the same places and claims to other frames;
        entering another, or the same one resized, forgets it. The kernel's thread only; only resize() allocates.
    */
    class Seats
    {
    public:
        /** For a kernel of `rows` input rows, which forgets. */
        void resize (int rows);

        /** Where its rows were, as after a reset. A transform in passes that was begun goes on from its own passes. */
        void forget() noexcept;

        /** Takes the lanes for frames of `partition` samples in `shared`, which may be null, until leave(). Returns
            whether there are any.
        */
        bool enter (SharedFrameTransforms* shared, int partition) noexcept;
        void leave() noexcept { lanes = nullptr; }
        bool isIn() const noexcept { return lanes != nullptr; }

        /** Those of the lanes entered, or null. */
        NoiseSumMemo<T>* noiseSums() noexcept { return lanes != nullptr ? &lanes->noiseSums() : nullptr; }

        /** Lanes::transform() for input row `row`, in the lanes entered. */
        template <typename Make>
        bool transform (int row, std::int64_t frameNumber, const T* samples, int filled, T* spectrum,
                        int spectrumLength, Make&& make) noexcept
        {
            return lanes->transform (seatOf (row), frameNumber, samples, filled, spectrum, spectrumLength, make);
        }

        /** Lanes::reach() for input row `row`; none outside the lanes. */
        Reach reach (int row, std::int64_t frameNumber, int framesKept) const noexcept
        {
            return lanes != nullptr ? lanes->reach (seatOf (row), frameNumber, framesKept) : Reach {};
        }

        /** Pass `pass` of `passes` of the transform of input row `row`'s frame `frameNumber`, whose `samples` are two
            partitions long and zero beyond `filled`, into `spectrum`. A row's passes are asked for in order, all of
            them, within the lanes or outside them. At the first, one that a lane holds already is taken from there;
            otherwise the kernels that hear the same frame make it together, each pass once, and the one whose pass
            finishes it leaves it in a lane. Outside the lanes, or once another frame has taken the place of the one
            made together, makePass (k) makes pass k here, the passes so far first. Returns whether the last pass
            finished a transform, rather than found it made.
        */
        template <typename MakePass>
        bool takePass (int row, std::int64_t frameNumber, int pass, int passes, const T* samples, int filled,
                       T* spectrum, int spectrumLength, MakePass&& makePass) noexcept;

    private:
        struct Row
        {
            Seat seat;
            Ticket ticket;      // To the transform in passes that others make with it, or none.
            bool found = false; // Its transform in passes was in a lane already.
            int ownPasses = 0;  // Of its transform in passes, made here alone.
        };

        Seat& seatOf (int row) noexcept { return rows[static_cast<std::size_t> (row)].seat; }
        const Seat& seatOf (int row) const noexcept { return rows[static_cast<std::size_t> (row)].seat; }

        std::vector<Row> rows;
        std::uint64_t lanesId = 0; // The resize of the lanes that the rows' seats and tickets refer to.
        Lanes* lanes = nullptr;    // Until leave().
    };

private:
    std::vector<Lanes> lengths;
    std::uint64_t id = 0;
    StepLedger ledger;
};

template <typename T>
template <typename MakePass>
bool SharedFrameTransforms<T>::Seats::takePass (int row, std::int64_t frameNumber, int pass, int passes,
                                                const T* samples, int filled, T* spectrum, int spectrumLength,
                                                MakePass&& makePass) noexcept
{
    auto& at = rows[static_cast<std::size_t> (row)];

    if (pass == 0)
    {
        at.found =
            lanes != nullptr && lanes->takeMade (at.seat, frameNumber, samples, filled, spectrum, spectrumLength);
        at.ownPasses = 0;
        at.ticket = lanes != nullptr && !at.found ? lanes->joinPasses (samples, filled) : Ticket {};
    }

    if (at.found)
        return false;

    const bool last = pass == passes - 1;

    if (lanes != nullptr && at.ticket.isValid())
    {
        if (const auto made = lanes->advance (at.ticket, pass))
        {
            if (!last)
                return false;

            std::copy_n (lanes->spectrumOf (at.ticket), spectrumLength, spectrum);
            lanes->transform (at.seat, frameNumber, samples, filled, spectrum, spectrumLength, [] {});
            return *made;
        }

        // Another frame took its place: the passes so far are made here.
        at.ticket = {};
    }

    for (; at.ownPasses <= pass; ++at.ownPasses)
        makePass (at.ownPasses);

    if (last && lanes != nullptr)
        lanes->transform (at.seat, frameNumber, samples, filled, spectrum, spectrumLength, [] {});

    return last;
}
} // namespace dsp1d
