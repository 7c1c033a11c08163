#include "framework/chain/RampedValue.h"

#include "dsp/math/FastMath.h"

#include <cmath>
#include <utility>

namespace dsp1d
{
RampedValue::RampedValue (Curve shape, double initialValue, double ms) noexcept
    : curve (shape),
      rampMs (ms),
      length (msToSamples (ms, sampleRate)),
      start (initialValue),
      target (initialValue),
      current (initialValue)
{}

void RampedValue::prepare (double rate) noexcept
{
    sampleRate = rate;
    length = msToSamples (rampMs, sampleRate);
    reset();
}

void RampedValue::setRampMs (double ms) noexcept
{
    rampMs = ms;
    length = msToSamples (rampMs, sampleRate);
    jump();
}

void RampedValue::setTarget (double value) noexcept
{
    if (value == target)
        return;

    start = current;
    target = value;
    remaining = length;

    if (length <= 0)
        jump();
}

void RampedValue::jump() noexcept
{
    start = current = target;
    remaining = 0;
}

void RampedValue::reset() noexcept
{
    jump();
    jumpPending = true;
}

void RampedValue::follow (double value, bool isReset) noexcept
{
    setTarget (value);

    if (std::exchange (jumpPending, false) || isReset)
        jump();
}

double RampedValue::next() noexcept
{
    if (remaining <= 1)
    {
        jump();
        return current;
    }

    const double fraction = static_cast<double> (length - --remaining) / length;
    current = curve == Curve::linear ? start + fraction * (target - start) : gainAt (fraction);
    return current;
}

double RampedValue::gainAt (double fraction) const noexcept
{
    // A glide from or to silence has no logarithm, so both ends are lifted by -145 dB.
    constexpr double floorGain = 5.623413251903491e-8;
    const double lift = start == 0.0 || target == 0.0 ? floorGain : 0.0;

    const double from = fastLnDouble (start + lift);
    const double to = fastLnDouble (target + lift);
    return std::clamp (fastExpDouble (from + fraction * (to - from)) - lift, std::min (start, target),
                       std::max (start, target));
}

void RampedValue::multiplyBlock (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept
{
    if (isRamping())
        forEachStretch (out.length, [&] (int first, auto gains)
                        { out.slice (first, gains.length).multiply (in.slice (first, gains.length), gains); });
    else if (target == 1.0)
        out.copyFrom (in);
    else
        out.scaleFrom (in, target);
}

void RampedValue::crossfadeBlock (AudioBufferView<double> out, AudioBufferView<const double> a,
                                  AudioBufferView<const double> b) noexcept
{
    if (isSettledAt (1.0))
    {
        out.copyFrom (b);
        return;
    }

    forEachStretch (
        std::min ({ out.length, a.length, b.length }),
        [&] (int first, auto weights)
        {
            const int count = weights.length;
            out.slice (first, count).crossfadeByCurve (a.slice (first, count), b.slice (first, count), weights);
        });
}
} // namespace dsp1d
