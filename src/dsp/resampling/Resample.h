#pragma once

#include "dsp/buffers/ABuffer.h"

/** @file
    Rate conversion of whole arrays. Rates are in Hz. Both functions allocate and lock, so they are not for the audio
    thread, and both throw the integer 3 for rates that are not finite and positive or are absurdly far apart.
*/
namespace dsp1d
{
/** Returns ceil (length * speed * targetRate / sourceRate) samples of every row, and at least one.

    Sample values are preserved, not their sum: an IR would get louder as its rate goes up (see resampleResponse()).
*/
ABuffer<float> resampleArray (AudioBufferView<const float> source, float targetRate, float sourceRate,
                              float speed = 1.0f, float cutoff = 22050.0f);

/** Resamples an impulse response so that it stays the same filter: of the same gain, and of the same shape in the band
    that both rates and the cutoff let through. Its samples are scaled by sourceRate / targetRate, and what the
    interpolation rings ahead of the first sample is folded into the samples after it, so that nothing comes earlier.
    The fold holds the level of every sixth-octave band to 20 kHz (or to 0.95 of the source's Nyquist where that is
    lower), the mean level from 80 Hz to 8 kHz and the timing of the bands below, and puts its error above the top band
    and above the source's Nyquist. A plain fold, which weighs the gap between the top band and the lower Nyquist only
    lightly, bounds it: neither the level, the shape to 8 and to 16 kHz nor the timing is worse than there, nor is the
    first sample larger or the energy above the source's Nyquist more, and neither of those two is more than a fold of
    the lower 80 % of the band gives; a heard band may miss by up to 0.8 dB where the plain fold's miss less. Into the
    gap it puts what the plain fold does, and less where a fold that holds the level keeps all of that: for smooth and
    dark cabinets from 88.2 kHz and above to 44.1 or 48 kHz that is still up to ten times what the fold of 80 % of the
    band puts there, since less would cost them their shape from 8 to 16 kHz. Where a response's top bands still miss,
    as those of an impulse or of a few taps at full level do, it holds them harder. As long as resampleArray() makes it.
*/
ABuffer<float> resampleResponse (AudioBufferView<const float> source, float targetRate, float sourceRate,
                                 float cutoff = 22050.0f);

/** Moves rows of magnitudes from the bins of one sample rate to as many bins of another. `out` may be `in`. */
void resampleSpectrum (AudioBufferView<float> out, AudioBufferView<const float> in, float targetRate, float sourceRate);
} // namespace dsp1d
