#pragma once

#include "framework/stages/Balance.h"

namespace dsp1d
{
/** A pan that glides for 9 ms. Stereo is balanced linearly, mono is spread to stereo by the pan law, and any other
    block is copied. One thread at a time.
*/
class PlacementPanner
{
public:
    /** The law that leaves the centre at full level.
        Any other is the drop at the centre in dB, along a power of a sine. */
    static constexpr double balanceLaw = 0.0;

    static constexpr double positionOf (double pan) noexcept { return (std::clamp (pan, -1.0, 1.0) + 1.0) / 2.0; }

    PlacementPanner() noexcept { reset(); }

    void prepare (double sampleRate) noexcept { position.prepare (sampleRate); }

    /** The next setPan() takes effect without a glide. */
    void reset() noexcept { position.reset(); }

    void setLaw (double centreDropDb) noexcept { law = centreDropDb; }

    /** From -1 (left) to 1 (right). */
    void setPan (double pan) noexcept { position.follow (positionOf (pan)); }

    /** The pan that the glide goes to, from -1 to 1. */
    double getPan() const noexcept { return std::clamp (position.getTarget(), 0.0, 1.0) * 2.0 - 1.0; }

    bool isRamping() const noexcept { return position.isRamping(); }
    bool isCentred() const noexcept { return position.isSettledAt (centreBalance); }

    /** The gains of the left and the right channel by the law, at the pan that the glide goes to. For displays. */
    std::array<double, 2> getGains() const noexcept { return gainsAt (position.getTarget()); }

    /** `out` may be `in`. */
    void process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept;

private:
    std::array<double, 2> gainsAt (double p) const noexcept;
    void spreadMono (AudioBufferView<double> stereo) noexcept;

    RampedValue position { RampedValue::Curve::linear, centreBalance };
    double law = 6.0;
};
} // namespace dsp1d
