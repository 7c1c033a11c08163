#pragma once

#include "support/Signals.h"

#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

/** @file
    How the fold of a response's early ringing is judged: the cabinets it is judged on, the band-limited reference a
    fold is measured against, the sixth-octave and twenty-fourth-octave figures, and the band fold that no fold may
    exceed in its first sample or above the file's Nyquist. Rates are in Hz. Any thread; every function allocates.
*/
namespace foldfigures
{
using Spectrum = std::vector<std::complex<double>>;

constexpr double twoPi = 2 * std::numbers::pi;

/** The judge's transform size, in bins. */
constexpr std::size_t spectrumSize = 1 << 17;

/** The transform of a signal whose sample `origin` is time zero, on `size` bins (a power of two). */
Spectrum spectrumOf (const test::Signal& signal, std::size_t origin, std::size_t size);

/** How a response at a new rate differs from its band-limited copy, in sixths of an octave from 80 Hz. */
struct Figures
{
    double levelDb = 0;      // the mean difference from 80 Hz to 8 kHz
    double shapeDb = 0;      // the largest difference from that mean, 80 Hz to 8 kHz
    double wideShapeDb = 0;  // the same to 16 kHz, or to 0.75 x the file's Nyquist where that is lower
    double heardDb = 0;      // the same over every band up to 20 kHz, or to 0.95 x the file's Nyquist where lower
    double heardAtHz = 0;    // where that is
    double delay = 0;        // the largest delay of a band up to 8 kHz, in samples of the new rate
    double aboveNyquist = 0; // the energy above the file's Nyquist
    double aboveHeard = 0;   // above the upper edge of the highest band centred in what is heard, or above its top
};

struct Measured
{
    test::Signal response, reference;
    std::size_t origin; // the reference's sample at time zero
};

/** The rate pairs the fold is judged at, file rate first, in Hz: from each usual rate to each other usual session rate;
    from file rates between the usual ones, each to 44.1 and 48 kHz and a few higher; and from file rates on a geometric
    sweep from 22.05 to 192 kHz. */
std::vector<std::pair<int, int>> usualRatePairs();
std::vector<std::pair<int, int>> ratePairsBetweenTheUsualRates();
std::vector<std::pair<int, int>> sweptRatePairs();

/** A response at a new rate through the resampler's own kernel, with each new sample read at its exact place, zeros
    ahead of it so that its ringing ahead of time zero is kept whole. Unscaled: a constant passes unchanged. */
struct BandLimited
{
    test::Signal samples;
    std::size_t origin; // the sample at time zero
};

BandLimited bandLimited (const test::Signal& ir, double fileRate, double sessionRate);

/** The response at a new rate, and the band-limited copy of it that rings ahead of time zero, scaled as the
    response is. */
Measured resampled (const test::Signal& ir, double fileRate, double sessionRate);

/** The energy of a signal from `lowHz` up to `highHz`, or to the Nyquist, from its transform `bins`. */
double energyBetween (const Spectrum& bins, double sessionRate, double lowHz, double highHz = 1.0e9);

/** `y` is the transform of the response, on `spectrumSize` bins or on as many more as it has. */
Figures measure (const Measured& m, const Spectrum& y, double fileRate, double sessionRate);

/** The fold of the reference's samples ahead of time zero into its first 32, or all of a shorter response's, whose
   response comes closest to theirs over the lower 80 % of the band, in the least-squares sense with a touch of ridge,
   by Gaussian elimination of the normal equations of the band integrals sin (w x) / x: the band fold, which no fold may
   exceed in its first sample or above the file's Nyquist.
*/
test::Signal bandFolded (const Measured& m, double fileRate, double sessionRate);

/** How far a fold departs from its reference inside the heard bands, where sixth-octave figures do not look: the worst
    band of a twenty-fourth of an octave from 80 Hz to `topHz`, or to `topOfFileRate` of the file's rate where that is
    lower (16 kHz and 80 % of the file's Nyquist unless asked), each relative to its own level from 80 Hz to 8 kHz, in
    dB; and the worst phase delay over the bins there whose reference lies within 20 dB of its level, in samples. Read
    on bins four times finer than the judge's. */
struct FineFigures
{
    double magnitudeDb = 0, delay = 0;
};

FineFigures fineFiguresOf (const Measured& m, double fileRate, double sessionRate, double topHz = 16000,
                           double topOfFileRate = 0.4);

/** Responses that start at full level, at a file's rate. */
test::Signal startingAtItsPeak (double rate);

/** Noise through a few broad resonances and a gentle top cut, as a close microphone hears a speaker, cut at its peak.
 */
test::Signal cutCabinet (double rate);

/** Decaying resonances that all start at their crest. */
test::Signal smoothCabinet (double rate);

/** Noise of `seconds` through `poles` poles at `hz`, cut at its peak. */
test::Signal polesCutAtPeak (double rate, int poles, double hz, unsigned seed, double seconds);

/** Noise through four poles at 5 kHz, so that the top octave lies 40 dB and more below the middle, as real cabinets
    have it, cut at its peak. */
test::Signal darkCabinet (double rate);

/** Noise through two poles at 8 kHz, a gentle tilt, cut at its peak. */
test::Signal tiltedCabinet (double rate);

/** Noise through twelve poles at 2.5 kHz, far darker than the dark cabinet, cut at its peak. */
test::Signal veryDarkCabinet (double rate);

/** Noise through six poles at 4 kHz, half a second long, cut at its peak. */
test::Signal longTiltedCabinet (double rate);

/** The very dark cabinet half a second long, longer at 44.1 and 48 kHz than the transform that judges its fold. */
test::Signal longVeryDarkCabinet (double rate);

/** A bare impulse. */
test::Signal anImpulse (double rate);

/** A few taps at full level, as a direct box or a bare speaker model gives: brighter still than a bare impulse at
    the top of the band, whose ringing ahead of time zero a fold of a high rate's response must hold in the top band
    where nothing above the file's Nyquist weighs against it. */
test::Signal fewTaps (double rate);
} // namespace foldfigures
