#pragma once

#include "dsp/convolution/Ringing.h"
#include "eq/design/SectionCascade.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace dsp1d
{
/** The most that one recursive filter is said to ring for: about 87 s at 192 kHz. Only a filter whose poles touch the
    unit circle, which no stable design has, comes near it. */
inline constexpr int maxCascadeRinging = 1 << 24;

/** How many samples a digital cascade rings for after a unit impulse, as `ringingLength` counts for a response: a bound
    on the last sample at or above `floorDb`, worked out from its poles without running it. Each section's response
    after its first sample is a sum of its poles' powers, whose weights come from its partial fractions (or, for poles
    that nearly coincide, from the mean-value bound on their divided difference); the sections ring in series. Neither
    locks nor allocates. 1 for an empty cascade, which passes the input.
*/
int ringingLength (const SectionCascade& digital, double floorDb = ringingFloorDb) noexcept;

/** How long a cascade rings for with its tail lifted, kept where it is designed at the cost of a copy of its
    coefficients, and worked out where it is read, at the one floor that the lift counts at (see `RingingLadder`). A
    design on the audio thread, made in every block while a band moves, so pays for its ringing no more than a copy;
    the thread that asks for the tail pays one `ringingLength`, or next to nothing when the cascade and the step are
    those of the read before.

    One thread stores at a time. Any thread reads: a read takes no lock and is never waited for, and takes its copy
    again if a store overlapped it. Neither locks nor allocates.
*/
class KeptRinging
{
public:
    /** An empty cascade, which passes the input. */
    KeptRinging() = default;

    void store (const SectionCascade& digital) noexcept;

    /** How many samples the last cascade stored rings for with its tail lifted by `liftDb`, as
        `RingingLadder::lengthFor` counts a lift: `ringingLength` at `RingingLadder::floorDbFor (liftDb)`. */
    int lengthFor (double liftDb) const noexcept;

private:
    struct Section
    {
        std::atomic<int> numeratorCount, denominatorCount;
        std::array<std::atomic<double>, SmallPoly::capacity> numerator, denominator;
    };

    /** The cascade as stored at `storedAt`, a version that no store was running at. */
    SectionCascade load (std::uint32_t& storedAt) const noexcept;

    // Odd while a store runs.
    std::atomic<std::uint32_t> version { 0 };
    std::atomic<int> used { 0 };
    std::array<Section, SectionCascade::capacity> sections;

    // The last read's version, step and length in one word, so that a read takes all three at once; `noRead` matches no
    // version and step.
    static constexpr int lengthBits = 25, stepBits = 6;
    static_assert (maxCascadeRinging < 1 << lengthBits && RingingLadder::steps < 1 << stepBits);
    static constexpr std::uint64_t noRead = ~std::uint64_t { 0 };
    mutable std::atomic<std::uint64_t> lastRead { noRead };
};
} // namespace dsp1d
