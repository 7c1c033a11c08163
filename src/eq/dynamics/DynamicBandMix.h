#pragma once

#include "dsp/buffers/AudioBufferView.h"

namespace dsp1d
{
/** Moves a band's gain without designing it again, by blending filters that are designed at fixed gains.

    A position of 0 is the static filter, 1 the "above" one and -1 the "below" one. In between, the gain at the band's
    centre moves evenly in decibels. Where it has to pass 0 dB, the dry signal stands in for a filter of that gain.
    One thread at a time.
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

    /** One side of the static gain: the way from the static design to a limit design. */
    struct Limit
    {
        /** Whether the way crosses 0 dB, and from which side. The numbers are those of the settings' records. */
        enum class Kind
        {
            sameSign = 0,     ///< Both gains on one side of 0 dB, or one of them at 0 dB.
            upFromCut = 1,    ///< The limit is a boost and the static gain a cut.
            downFromBoost = 2 ///< The limit is a cut and the static gain a boost.
        };

        void set (double limitDecibels, double staticDecibels) noexcept;

        Kind kind = Kind::sameSign;
        double limitDb = 0.0, staticDb = 0.0;
        double limitFactor = 1.0, staticFactor = 1.0;
    };

    DynamicBandMix() = default;
    DynamicBandMix (double aboveDb, double belowDb, double staticDb) noexcept
    {
        setLimits (aboveDb, belowDb, staticDb);
    }

    void setLimits (double aboveDb, double belowDb, double staticDb) noexcept;

    /** At most two weights are not 0, and they sum to 1. */
    Paths<double> weightsAt (double position) const noexcept;

    /** `positions` has one row. `out` may be one of the signals. */
    void process (AudioBufferView<double> out, AudioBufferView<const double> positions,
                  const Paths<AudioBufferView<const double>>& signals) const noexcept;

private:
    Limit above, below;
};
} // namespace dsp1d
