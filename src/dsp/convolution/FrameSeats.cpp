/*
 * Ties a kernel's row records to one generation of the shared lanes and drops them when enter()
 * meets another.
 */
#include "dsp/convolution/FrameSeats.h"

namespace dsp1d
{
template <typename T>
void FrameSeats<T>::resize (int rowCount)
{
    rows.assign (static_cast<std::size_t> (rowCount), {});
}

template <typename T>
void FrameSeats<T>::forget() noexcept
{
    for (auto& row : rows)
    {
        row.seat = {};
        // `found` and `ownPasses` stay: without a ticket, takePass() makes an unfound transform's
        // passes itself, from `ownPasses` on.
        row.ticket = {};
    }
}

template <typename T>
bool FrameSeats<T>::enter (SharedFrameTransforms<T>* shared, int partition) noexcept
{
    lanes = nullptr;

    if (shared == nullptr)
        return false;

    if (shared->generation() != lanesId)
    {
        forget();
        lanesId = shared->generation();
    }

    lanes = shared->find (partition);
    return lanes != nullptr;
}

template class FrameSeats<float>;
template class FrameSeats<double>;
} // namespace dsp1d
