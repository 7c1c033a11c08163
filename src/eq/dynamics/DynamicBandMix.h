#pragma once

#include "dsp/buffers/AudioBufferView.h"

namespace dsp1d
{
/** Moves a band's gain without designing it again, by blending filters that are designed at fixed gains.

    A position of 0 is the static filter, 1 the "above" one and -1 the "below" one. In between, the gain at the band's
    centre moves evenly in decibels. Where it has to pass 0 dB, the dry signal stands in for a filter of that gain.
*/
class DynamicBandMix
{
public:
    /** Something for each of the four signals. */
    template <typename T>
    struct Paths
    {
        T above {}, below {}, still {}, dry {};
    };

    DynamicBandMix (double aboveDb, double belowDb, double staticDb) noexcept
        : above (aboveDb), below (belowDb), still (staticDb)
    {}

    /** At most two weights are not 0, and they sum to 1. */
    Paths<double> weightsAt (double position) const noexcept;

    /** `positions` has one row. `out` may be one of the signals. */
    void process (AudioBufferView<double> out, AudioBufferView<const double> positions,
                  const Paths<AudioBufferView<const double>>& signals) const noexcept;

private:
    struct Gain
    {
        explicit Gain (double decibels) noexcept;

        double db, factor;
    };

    Gain above, below, still;
};
} // namespace dsp1d
