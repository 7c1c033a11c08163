#pragma once

#include "dsp/buffers/AudioBufferView.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <type_traits>

namespace dsp1d
{
/** The level below which a response counts as silent: -100 dB below full scale, where a host may stop playing a
    track whose input has stopped. */
inline constexpr double ringingFloorDb = -100.0;

/** How many samples a response rings for: one past the last sample of any row whose magnitude reaches `floorDb`
    (relative to full scale, which a unit impulse through a unit gain gives), or 0 if none does. Neither locks nor
    allocates.
*/
template <typename T>
int ringingLength (AudioBufferView<T> response, double floorDb = ringingFloorDb) noexcept
{
    const auto floor = static_cast<std::remove_const_t<T>> (std::pow (10.0, floorDb / 20.0));
    int length = 0;

    for (int row = 0; row < response.rows; ++row)
        for (int i = response.length; i > length; --i)
            if (std::abs (response[row][i - 1]) >= floor)
            {
                length = i;
                break;
            }

    return length;
}

/** By how much a response may raise the tail of a signal that it is convolved with, as a factor: each sample of the
    result is at most the sum of the response's magnitudes times the largest sample of the signal that it meets, so a
    signal that stays below a floor from some sample on gives a result that stays below the floor times this, from as
    many samples later as the response is long. The largest sum of the rows; 0 for an empty response. Neither locks
    nor allocates.
*/
template <typename T>
double magnitudeSum (AudioBufferView<T> response) noexcept
{
    double largest = 0.0;

    for (int row = 0; row < response.rows; ++row)
    {
        double sum = 0.0;
        for (int i = 0; i < response.length; ++i)
            sum += std::abs ((double) response[row][i]);
        largest = std::max (largest, sum);
    }

    return largest;
}

/** How far gains may lift a response's tail that is followed: gains of more count as this much. The road limits its
    input to +120 dBFS, so a larger lift only makes louder what is clipped already. */
inline constexpr double maxRingingLiftDb = 120.0;

/** How many samples a response rings for while gains of 0 to `maxRingingLiftDb` lift its tail, which moves the floor
    down by as much: in steps of 3 dB, a lift between two steps counting as the larger. Written by one thread at a
    time; read by any thread, without waiting.
*/
class RingingLadder
{
public:
    static constexpr double stepDb = 3.0;
    static constexpr int steps = static_cast<int> (maxRingingLiftDb / stepDb) + 1;

    /** The length at each step, from no lift up. */
    using Lengths = std::array<int, steps>;

    /** The same at every lift: a response that stops, or one that only passes. */
    static Lengths uniform (int length) noexcept
    {
        Lengths lengths;
        lengths.fill (length);
        return lengths;
    }

    /** As `ringingLength` counts at each floor, but no less than `least`, in one pass from the end. */
    template <typename T>
    static Lengths lengthsOf (AudioBufferView<T> response, int least = 0) noexcept
    {
        std::array<double, steps> floors;
        for (int step = 0; step < steps; ++step)
            floors[(std::size_t) step] = std::pow (10.0, (ringingFloorDb - step * stepDb) / 20.0);

        auto lengths = uniform (least);
        for (int row = 0; row < response.rows; ++row)
        {
            // From the end, the deepest floor is reached first.
            int step = steps - 1;
            for (int i = response.length; i > 0 && step >= 0; --i)
                for (const double magnitude = std::abs (response[row][i - 1]);
                     step >= 0 && magnitude >= floors[(std::size_t) step]; --step)
                    lengths[(std::size_t) step] = std::max (lengths[(std::size_t) step], i);
        }

        return lengths;
    }

    explicit RingingLadder (int length = 1) noexcept { store (uniform (length)); }

    void store (const Lengths& lengths) noexcept
    {
        for (int step = 0; step < steps; ++step)
            rungs[(std::size_t) step].store (lengths[(std::size_t) step], std::memory_order_relaxed);
    }

    /** The step that counts a lift of `liftDb`: the one at or above it, but none below 0 or beyond the last. */
    static int stepFor (double liftDb) noexcept
    {
        return std::clamp (static_cast<int> (std::ceil (liftDb / stepDb)), 0, steps - 1);
    }

    /** The floor that a lift of `liftDb` counts at, in decibels. */
    static double floorDbFor (double liftDb) noexcept { return ringingFloorDb - stepFor (liftDb) * stepDb; }

    /** With the tail lifted by `liftDb`; a lift of 0 dB or less gives what `ringingLength` counts. */
    int lengthFor (double liftDb) const noexcept
    {
        return rungs[(std::size_t) stepFor (liftDb)].load (std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<int>, steps> rungs;
};

/** The ringing of two responses in a row: the one convolved with the other. 0 if either is silent. */
inline constexpr int ringingInSeries (int first, int second) noexcept
{
    return first > 0 && second > 0 ? first + second - 1 : 0;
}
} // namespace dsp1d
