#pragma once

#include "dsp/buffers/AudioBufferView.h"
#include "dsp/math/SampleTime.h"

#include <algorithm>
#include <array>

namespace dsp1d
{
/**
    A control value that glides to its target in a fixed time, and arrives exactly. One thread at a time.

    Every glide moves along a raised cosine in time: it leaves its start and reaches its target at rest, so it cannot
    click. The curve names the law the glide follows between its ends.
*/
class RampedValue
{
public:
    enum class Curve
    {
        linear,          ///< A straight path in the value.
        smooth = linear, ///< The same: said where the glide stands in for a switch.
        decibels         ///< For linear gains: a straight path in decibels, or in the gain from or to silence
                         ///< (-145 dB), and when it takes over from such a glide.
    };

    /** Short enough to feel immediate, long enough not to click. */
    static constexpr double defaultRampMs = 9.0;

    RampedValue (Curve, double initialValue, double rampMs = defaultRampMs) noexcept;

    /** Sets the rate, then resets. */
    void prepare (double sampleRate) noexcept;

    /** Sets the glide time, then jumps. */
    void setRampMs (double ms) noexcept;

    /** Starts a whole glide from the value reached so far, unless this is the target already. A glide that takes over
        from a running one leaves at the speed that one had, so that a switch back does not click. */
    void setTarget (double value) noexcept;

    /** Ends the glide at its target. */
    void jump() noexcept;

    /** Jumps, and makes the next follow() jump too. */
    void reset() noexcept;

    /** Call once a block: setTarget(), and then a jump if this is the first block after a reset. */
    void follow (double value, bool isReset = false) noexcept;

    bool isRamping() const noexcept { return remaining > 0; }
    bool isSettledAt (double value) const noexcept { return !isRamping() && target == value; }
    double getTarget() const noexcept { return target; }
    double getCurrent() const noexcept { return current; }

    /** Advances by one sample. */
    double next() noexcept;

    /** Advances by a block, handing its values to `use (firstSample, oneRowView)` a stretch at a time. */
    template <typename Use>
    void forEachStretch (int numSamples, Use use)
    {
        constexpr int stretch = 128;
        std::array<double, stretch> values;

        for (int first = 0; first < numSamples; first += stretch)
        {
            const int count = std::min (stretch, numSamples - first);
            std::generate_n (values.begin(), count, [this] { return next(); });
            use (first, AudioBufferView<const double>::ofRow (values.data(), count));
        }
    }

    /** Advances by a block and multiplies every row by the values. `out` may be `in`. */
    void multiplyBlock (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept;

    /** Advances by a block and blends from `a` at a value of 0 to `b` at 1. `out` may be either. */
    void crossfadeBlock (AudioBufferView<double> out, AudioBufferView<const double> a,
                         AudioBufferView<const double> b) noexcept;

private:
    double valueAt (double fraction) const noexcept;
    double speedInLaw (bool wasInDecibels) const noexcept; // of the last sample
    bool wouldPassSilence() const noexcept;

    Curve curve;
    double rampMs;
    double sampleRate = defaultSampleRate;
    int length;
    int remaining = 0;
    double start, target, current;
    double step = 0.0;      // the change of the last sample
    double takenOver = 0.0; // the speed the glide left at, in its law, per whole glide
    bool inDecibels = false;
    bool speedFadesNearSilence = false; // a gain glide whose speed taken over would take it below 0
    bool jumpPending = false;
};
} // namespace dsp1d
