#pragma once

#include "dsp/resampling/FoldBands.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace dsp1d
{
template <typename T>
class FFTKernel;
}

/** What judges a fold of a response against the response itself: their transforms, the energy in their bins and
    sixth-octave bands, and the delay between them in the bands that are timed. */
namespace dsp1d::ResponseFold
{
/** The transform of a row on every bin of `fft`, as its real and imaginary parts. */
struct Bins
{
    std::vector<double> re, im;

    Bins (FFTKernel<double>& fft, const double* samples, int length);
};

/** The energy in every bin of a transform. */
std::vector<double> energies (const Bins& bins);

/** The mean of `power` over the sixth of an octave around each of its bins of `binHz`. */
std::vector<double> sixthOctaveMeans (const std::vector<double>& power, double binHz);

/** How two responses differ in their sixth-octave bands, each relative to its own mean from 80 Hz to 8 kHz, in dB. */
struct BandMiss
{
    double heardDb = 0;     // the largest difference in any band that is heard
    double levelDb = 0;     // the mean difference from 80 Hz to 8 kHz
    double shapeDb = 0;     // the largest difference from that mean, 80 Hz to 8 kHz
    double wideShapeDb = 0; // the same from 80 Hz to 16 kHz, or to where the timing is held where that is lower
};

/** The energies of the reference and of the response in the band cut at the top of what is heard, where they are
    measured apart from the bins (CutBand). */
struct CutEnergies
{
    double ofReference, ofResponse;
};

/** How a response misses its reference in the bands that are heard, from the difference in dB of each band, in order,
    and its centre; the first `levelled` of them lie below the level's top. */
BandMiss missOfBands (const std::vector<double>& differences, const std::vector<double>& centres, std::size_t levelled,
                      const FoldBands& bands);

/** How `response` misses `reference` in the bands that are heard; both are energies in bins of `binHz`. The band cut
    at the top of what is heard takes `cut` where it is given. */
BandMiss bandMiss (const std::vector<double>& reference, const std::vector<double>& response, double binHz,
                   const FoldBands& bands, const std::optional<CutEnergies>& cut = std::nullopt);

/** A sixth-octave band that is timed: its centre and its first and last bins. */
struct TimedBand
{
    double hz;
    std::size_t lo, hi;
};

/** The bands from 80 Hz to 8 kHz whose delay judges a fold, on `bins` bins of a transform of the new rate. */
std::vector<TimedBand> timedBands (const FoldBands& bands, std::size_t bins);

/** The cross spectrum of two transforms over the bins lo .. hi: the sum of Y conj (R), as its real and imaginary
    parts. */
std::pair<double, double> crossOver (const Bins& y, const Bins& r, std::size_t lo, std::size_t hi);

/** The delay, in samples, of a fold whose transform is `ofFold` against the response whose transform is `reference` in
    each band that worstDelay() times. */
std::vector<double> bandDelays (const Bins& ofFold, const Bins& reference, const FoldBands& bands);

/** The delay of each band that bandDelays() times, with its sign: positive where the band comes later than the
    response's, negative where it comes earlier. */
std::vector<double> signedBandDelays (const Bins& ofFold, const Bins& reference, const FoldBands& bands);

/** The largest delay, in samples, of a fold whose transform is `ofFold` against the response whose transform is
    `reference` (of aheadWrapped()) in any sixth-octave band from 80 Hz to 8 kHz, from the phase of their cross
    spectrum in it. */
double worstDelay (const Bins& ofFold, const Bins& reference, const FoldBands& bands);
} // namespace dsp1d::ResponseFold
