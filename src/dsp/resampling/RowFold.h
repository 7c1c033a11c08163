#pragma once

#include "dsp/resampling/BandFold.h"

#include <vector>

namespace dsp1d
{
template <typename T>
class FFTKernel;
}

namespace dsp1d::ResponseFold
{
struct FoldBands;

/** The fold of one row of a resampled response, its samples from time zero on: the band fold, held over the band up
    to `bandEdge` Hz, where every heard band of it keeps its level within the margin; else the band fold with its
    first samples corrected so that its top bands come within it, every other figure kept as well as the band fold
    keeps it. A row with nothing ahead of time zero keeps its samples. The transform of `fft` judges every fold.
    `atTheirPlaces` holds the row's samples, those ahead of time zero too, each read at its own place rather than at
    the place the resampler stepped to: the fold that comes later against it than the band fold does is turned back. */
std::vector<double> foldRow (const Row& row, const FoldBands& bands, double bandEdge, FFTKernel<double>& fft,
                             const float* atTheirPlaces);
} // namespace dsp1d::ResponseFold
