#pragma once

#include <vector>

/** The band fold, the first fold of a resampled response: the samples that the resampler's kernel puts ahead of time
    zero, which a response that starts at its first sample must not have, folded into the samples after it so that the
    response keeps its spectrum over the lower part of the band. */
namespace dsp1d::ResponseFold
{
/** A response's row: `numAhead` samples ahead of time zero, then `length` samples. */
struct Row
{
    const float* samples;
    int numAhead, length;

    const float* kept() const noexcept { return samples + numAhead; }
};

/** The samples d[0 .. M) whose response over the band [0, w] radians comes closest, in the least-squares sense, to that
    of the samples p[-P .. -1] ahead of them. The normal equations have the entries S (m - k), with
    S (x) = integral from 0 to w of cos (x omega) = sin (w x) / x, and a touch of ridge keeps the samples small where
    the band leaves them free.
*/
std::vector<double> bandFold (const float* ahead, int numAhead, int numSamples, double w);

/** The first `length` samples of the row from time zero on, with a fold added to them. */
std::vector<double> folded (const Row& row, const std::vector<double>& fold, int length);

/** A row with its samples ahead of time zero wrapped to the end of `size` samples, so that its transform has time zero
    at the start, as that of a fold of it has, and its samples from time zero on up to `length`. */
std::vector<double> aheadWrapped (const Row& row, int size, int length);
} // namespace dsp1d::ResponseFold
