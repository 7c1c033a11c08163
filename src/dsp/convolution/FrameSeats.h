#pragma once

#include "dsp/convolution/FrameLanes.h"
#include "dsp/convolution/SharedFrameTransforms.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dsp1d
{
/** What one kernel knows of the lanes of its partition: where each of its input rows finds its frames there, the
    lanes it is in during a call, and its share in the transforms in passes that it makes with others. All of it
    holds for one resize of one set of lanes only, as another may give the same places and claims to other frames;
    entering another, or the same one resized, forgets it. The kernel's thread only; only resize() allocates.
*/
template <typename T>
class FrameSeats
{
public:
    /** For a kernel of `rows` input rows, which forgets. */
    void resize (int rows);

    /** Where its rows were, as after a reset. A transform in passes that was begun goes on from its own passes. */
    void forget() noexcept;

    /** Takes the lanes for frames of `partition` samples in `shared`, which may be null, until leave(). Returns
        whether there are any.
    */
    bool enter (SharedFrameTransforms<T>* shared, int partition) noexcept;
    void leave() noexcept { lanes = nullptr; }
    bool isIn() const noexcept { return lanes != nullptr; }

    /** FrameLanes::transform() for input row `row`, in the lanes entered. */
    template <typename Make>
    bool transform (int row, std::int64_t frameNumber, const T* samples, int filled, T* spectrum, int spectrumLength,
                    Make&& make) noexcept
    {
        return lanes->transform (seatOf (row), frameNumber, samples, filled, spectrum, spectrumLength, make);
    }

    /** FrameLanes::reach() for input row `row`; none outside the lanes. */
    LaneReach<T> reach (int row, std::int64_t frameNumber, int framesKept) const noexcept
    {
        return lanes != nullptr ? lanes->reach (seatOf (row), frameNumber, framesKept) : LaneReach<T> {};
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
    bool takePass (int row, std::int64_t frameNumber, int pass, int passes, const T* samples, int filled, T* spectrum,
                   int spectrumLength, MakePass&& makePass) noexcept;

private:
    struct Row
    {
        FrameSeat seat;
        PassTicket ticket;  // To the transform in passes that others make with it, or none.
        bool found = false; // Its transform in passes was in a lane already.
        int ownPasses = 0;  // Of its transform in passes, made here alone.
    };

    FrameSeat& seatOf (int row) noexcept { return rows[static_cast<std::size_t> (row)].seat; }
    const FrameSeat& seatOf (int row) const noexcept { return rows[static_cast<std::size_t> (row)].seat; }

    std::vector<Row> rows;
    std::uint64_t lanesId = 0;      // The resize of the lanes that the rows' seats and tickets refer to.
    FrameLanes<T>* lanes = nullptr; // Until leave().
};

template <typename T>
template <typename MakePass>
bool FrameSeats<T>::takePass (int row, std::int64_t frameNumber, int pass, int passes, const T* samples, int filled,
                              T* spectrum, int spectrumLength, MakePass&& makePass) noexcept
{
    auto& at = rows[static_cast<std::size_t> (row)];

    if (pass == 0)
    {
        at.found =
            lanes != nullptr && lanes->takeMade (at.seat, frameNumber, samples, filled, spectrum, spectrumLength);
        at.ownPasses = 0;
        at.ticket = lanes != nullptr && !at.found ? lanes->joinPasses (samples, filled) : PassTicket {};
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
