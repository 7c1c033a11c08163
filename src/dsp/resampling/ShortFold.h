#pragma once

#include <limits>
#include <optional>
#include <vector>

namespace dsp1d
{
/** Where a short response's fold is judged: its rates, the top of its heard and timed bands and the upper edge of
    its highest heard band, in Hz, and the points of the transform whose bins `power` and the reference's own bins are
    on. */
struct ShortBands
{
    double targetRate, fileNyquist, heardTop, timingTop, fitTop;
    int size;
};

/** The figures that a fold of a short response must keep at least as well as the folds it would replace: its mean
    level and its shapes to 8 kHz and to the top of the timed band, in dB, its worst delay to 8 kHz in samples, its
    energy above the file's Nyquist and the magnitude of its first sample; and the bounds of what may grow: the
    magnitude of every sample, and the energy above the highest heard band, which an infinite bound leaves free; and
    the fine structure inside the heard bands: the furthest any twenty-fourth-octave band may lie from the reference's,
    relative to each one's own level, in dB, and the furthest its phase delay may lie where the reference has content,
    in samples, which infinite bounds leave free. */
struct ShortFigures
{
    double levelDb, shapeDb, wideShapeDb, delay, above, first, peak, beyond;
    double fineDb = std::numeric_limits<double>::infinity(), fineDelay = std::numeric_limits<double>::infinity();
};

/** Whether the top of what is heard lies at or below the new rate's Nyquist, where the short-response searches may
    bring the bands down in steps, start again from smoothed starts and search again within a lower peak. Past it,
    every band that starts above the Nyquist is judged on the Nyquist's bin alone and the band across it on its few
    bins below, so such searches would press that one bin, which finer transforms weigh as next to nothing, at the
    cost of the bins below it: cabinets cut to a few dozen samples and taken to 22.05 kHz would keep their bands to
    16 kHz up to 0.58 dB worse than the band fold, one taken to 32 kHz would miss its band at 16 kHz by 3 dB, and a
    dark cabinet of 69 samples taken from 44.1 to 38 kHz would miss its heard band by 3.57 dB where it misses it by
    0.94 dB, measured finer. */
bool stepsBands (const ShortBands& bands);

/** Solves L L' x = b in place, L the lower triangle of the n by n rows of `factor`, as a Cholesky factor leaves it. */
void solveFactored (const std::vector<double>& factor, std::vector<double>& b, std::size_t n);

/** The responses no longer than this many samples are searched over every sample: as many as the longest correction
    of a row's fold spans (5.8 ms at 48 kHz) and its first sample, so that every response no longer than its
    correction may be. Held to 64, the fold of a few taps cut to 300 samples from 150 kHz at 44.1 kHz, 89 samples,
    which its timing search cannot hold, came 1.7e-4 samples later than the fold before the top bands were
    corrected. */
inline constexpr int shortFoldSamples = 279;

/** A response of at most shortFoldSamples samples, found from `start` by moving every one of them, each of whose
    sixth-octave bands is within `heardDb` of the reference's, whose energies per bin are `power` and whose bins are
    `re` and `im`, each relative to its own mean to 8 kHz, with every figure kept as well as `kept`; or nothing where
    the search finds none. Only where `missed`, the folds replaced missing a heard band, does it start again from the
    band fold smoothed, aim the delay nearer its bound and start from the band fold with part of its first sample moved
    to its second; a fold that only comes later has a search of its own after this one, which those starts would
    forestall with folds that keep its figures less well. Deterministic, and bounded in work.
*/
std::optional<std::vector<double>> shortFold (const std::vector<double>& start, const std::vector<double>& power,
                                              const std::vector<double>& re, const std::vector<double>& im,
                                              const ShortBands& bands, const ShortFigures& kept, double heardDb,
                                              bool missed);
} // namespace dsp1d
