#pragma once

#include "framework/chain/RampedValue.h"

#include <atomic>

namespace dsp1d
{
/** Turns a stereo block into mid and side and back, or leaves it alone, and blends between the two for 9 ms when that
    choice changes. During the blend, decoding does not quite undo encoding. Blocks have two rows.
*/
class MidSideBlendStage
{
public:
    void prepare (double sampleRate) noexcept { blend.prepare (sampleRate); }
    void reset() noexcept { blend.reset(); }

    /** Chooses the pair that the next encode() turns to. Any thread. */
    void setMidSide (bool on) noexcept { midSide = on; }

    void encode (AudioBufferView<double> io) noexcept;

    /** Call once after each encode(), with a block of the same length. */
    void decode (AudioBufferView<double> io) noexcept;

private:
    std::atomic<bool> midSide { false };

    /** From 0 for left and right to 1 for mid and side. */
    RampedValue blend { RampedValue::Curve::linear, 0.0 };
};
} // namespace dsp1d
