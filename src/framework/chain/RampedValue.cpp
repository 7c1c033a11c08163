#include "framework/chain/RampedValue.h"

#include "dsp/math/FastMath.h"
#include "platform/math/Trigonometry.h"

#include <cmath>
#include <numbers>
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

namespace
{
// Below -145 dB counts as silence, so that a weight that rounding leaves at 1e-17 instead of 0 glides smoothly too.
constexpr double silence = 5.623413251903491e-8;
} // namespace

void RampedValue::setTarget (double value) noexcept
{
    if (value == target)
        return;

    // A glide from or to silence has no logarithm. A path from some floor far down would do almost all of its
    // audible change in its last millisecond, which is a click, so it glides in the gain, and so does one that takes
    // over from it. A glide that takes over leaves at the speed the last one had: a corner there is a click as well.
    const bool wasInDecibels = inDecibels;
    inDecibels = curve == Curve::decibels && std::min (current, value) >= silence && (!isRamping() || inDecibels);
    takenOver = isRamping() ? speedInLaw (wasInDecibels) * length : 0.0;

    start = current;
    target = value;
    remaining = length;
    speedFadesNearSilence =
        curve == Curve::decibels && !inDecibels && takenOver < 0.0 && start > 0.0 && wouldPassSilence();

    if (length <= 0)
        jump();
}

double RampedValue::speedInLaw (bool wasInDecibels) const noexcept
{
    const double before = current - step;

    if (!inDecibels)
        return step;

    return wasInDecibels && before > 0.0 ? std::log (current / before) : 0.0;
}

void RampedValue::jump() noexcept
{
    start = current = target;
    remaining = 0;
    step = 0.0;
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

    const double before = std::exchange (current, valueAt (static_cast<double> (length - --remaining) / length));
    step = current - before;
    return current;
}

namespace
{
double easedAt (double t) noexcept
{
    return (1.0 - platform::cosine (std::numbers::pi * t)) / 2.0;
}

double hermiteAt (double t) noexcept
{
    return t * (1.0 - t) * (1.0 - t);
}
} // namespace

// A gain that falls fast towards silence and is then sent elsewhere would carry its speed below 0, and stopping it
// there is a corner. Such a glide lets the speed fade out as the gain nears silence instead (see valueAt).
bool RampedValue::wouldPassSilence() const noexcept
{
    constexpr int checks = 32;

    for (int i = 1; i < checks; ++i)
    {
        const double t = static_cast<double> (i) / checks;

        if (start + (target - start) * easedAt (t) + takenOver * hermiteAt (t) < 0.0)
            return true;
    }

    return false;
}

// The law's value at the two ends, joined by a raised cosine, plus the Hermite term t (1 - t)^2 that carries the
// speed taken over and is gone at the end.
double RampedValue::valueAt (double t) const noexcept
{
    const double eased = easedAt (t), carried = takenOver * hermiteAt (t);

    if (inDecibels)
    {
        const double from = fastLnDouble (start), to = fastLnDouble (target);
        const double value = fastExpDouble (from + eased * (to - from) + carried);
        return takenOver == 0.0 ? std::clamp (value, std::min (start, target), std::max (start, target)) : value;
    }

    // The start's share of the gain carries the speed in a square, which leaves at the same speed, turns as gently
    // as a gain can that must not pass 0, and is gone at the end.
    if (speedFadesNearSilence)
    {
        const double carrier = 1.0 + carried / (2.0 * start);
        return target * eased + start * (1.0 - eased) * carrier * carrier;
    }

    const double value = start + (target - start) * eased + carried;
    return curve == Curve::decibels ? std::max (value, 0.0) : value;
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
