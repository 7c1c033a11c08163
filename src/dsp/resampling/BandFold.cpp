/*
 * Builds the least-squares fold of the samples ahead of time zero, and lays out rows with that
 * fold added or with those samples wrapped to the end.
 */
#include "dsp/resampling/BandFold.h"

#include "dsp/resampling/LinearSolves.h"
#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <iterator>

namespace dsp1d::ResponseFold
{
std::vector<double> bandFold (const float* ahead, int numAhead, int numSamples, double w)
{
    constexpr double ridge = 1.0e-4;
    std::vector<double> S (static_cast<std::size_t> (numSamples + numAhead)), d (static_cast<std::size_t> (numSamples));

    // At x = 0 the quotient takes its limit w. The ridge touches the matrix diagonal alone, as the
    // right-hand side below uses distances m - n of at least 1.
    for (int x = 0; x < std::ssize (S); ++x)
        S[static_cast<std::size_t> (x)] = x == 0 ? w * (1 + ridge) : platform::sine (w * x) / x;

    for (int m = 0; m < numSamples; ++m)
        for (int n = -numAhead; n < 0; ++n)
            d[static_cast<std::size_t> (m)] += ahead[n + numAhead] * S[static_cast<std::size_t> (m - n)];

    return solveToeplitz (S, d);
}

std::vector<double> folded (const Row& row, const std::vector<double>& fold, int length)
{
    std::vector<double> y (row.kept(), row.kept() + length);

    for (std::size_t i = 0; i < std::min (fold.size(), y.size()); ++i)
        y[i] += fold[i];

    return y;
}

std::vector<double> aheadWrapped (const Row& row, int size, int length)
{
    std::vector<double> wrapped (static_cast<std::size_t> (size));
    // Kept samples stop where the wrapped ones begin: size 8 with 2 ahead keeps at most 6. `size`
    // must be at least numAhead.
    const int kept = std::min (length, size - row.numAhead);
    std::copy_n (row.kept(), kept, wrapped.begin());
    std::copy_n (row.samples, row.numAhead, wrapped.end() - row.numAhead);
    return wrapped;
}
} // namespace dsp1d::ResponseFold
