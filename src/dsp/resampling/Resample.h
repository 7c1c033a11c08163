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
    The band fold, of 32 samples, holds the response over the lower 80 % of the band. Where every sixth-octave band up
    to 20 kHz (or to 0.95 of the source's Nyquist where that is lower), the last of them only up to there, then keeps
    its level within 1 dB, relative to the mean from 80 Hz to 8 kHz, that is the result. Where one misses, a correction
    of the samples after the first moves the heard bands centred above 16 kHz (or above 0.75 of the source's Nyquist
    where that is lower) until every band is within 1 dB, keeping the band fold's first sample (where it cannot, the
    band fold stays); then neither the level, the shape to 8 and to 16 kHz, the timing of the bands to 8 kHz nor the
    energy above the source's Nyquist is worse than the band fold's, the bands below those that move being held at
    their energy. Only from 22.05 kHz, where the bands that move end within 180 Hz of the Nyquist, may a response as
    bright there as an impulse put more energy above it: 0.003 % where it lasts 10 ms, up to 6 % where it lasts 5 ms or
    less, and up to twice the band fold's where it lasts a millisecond or less; and from files at rates between the
    usual ones (24 to 39 kHz), where the top bands reach into the cutoff's slope, up to 1.05 dB more. Where a
    correction that holds the bands below can bring the top ones within 1 dB with as little above the Nyquist as the
    band fold, the fold puts no more there, if need be with its top bands pressed to 0.99 dB; where none can, it puts
    little more than the least such a correction does.
    Where the correction would come later than the band fold, it holds the timing of the bands to 8 kHz that come near
    the band fold's latest, or else of every band to 8 kHz, as well, unless both put more above the Nyquist than it
    and the band fold: then a bright response from rates between the usual ones may come up to a thousandth of a
    sample later. One of a few dozen samples from any rate may come later than the band fold in the bands to 8 kHz, as
    measured finer than its fold is judged: mostly by under a thousandth of a sample, from 22.05 kHz by up to two
    thousandths (a 3-sample impulse to 44.1 kHz by 0.014), from 88.2 and 96 kHz by up to eight thousandths, and a
    smooth cabinet cut to 100 samples from 176.4 to 44.1 kHz by 0.039 samples. Every row folds as its copy scaled by
    the power of two that brings its peak from 1 up to 2 does, so scaled back, so that rows a power of two
    apart fold alike to the last bit; one whose fold, so scaled, lies beyond the float range throws the integer 3. As
    long as resampleArray() makes it. The rows are folded side by side, on as many threads as there are rows and
    cores that no other fold in the process takes, the calling thread among them, each row as it would be alone.
*/
ABuffer<float> resampleResponse (AudioBufferView<const float> source, float targetRate, float sourceRate,
                                 float cutoff = 22050.0f);

/** Moves rows of magnitudes from the bins of one sample rate to as many bins of another. `out` may be `in`. */
void resampleSpectrum (AudioBufferView<float> out, AudioBufferView<const float> in, float targetRate, float sourceRate);
} // namespace dsp1d
