#pragma once

#include "dsp/resampling/BandMeasures.h"

#include <vector>

/** What a fold of a response is judged by: the figures that it is taken or refused on, and the margin that every heard
    band of it must come within. */
namespace dsp1d::ResponseFold
{
/** What a fold of a row gives: its samples from time zero on, how its bands miss the response's, its worst delay to
    8 kHz, its energy above the file's Nyquist and above the highest heard band, and its peak. */
struct Judged
{
    std::vector<double> y;
    BandMiss miss;
    double delay = 0, above = 0, beyond = 0;
    double peak = 0; // the largest magnitude of its samples
};

/** The margin, in dB, within which each heard band of a fold must meet the response's, each relative to its own level.
 */
constexpr double heardBoundDb = 0.95;
} // namespace dsp1d::ResponseFold
