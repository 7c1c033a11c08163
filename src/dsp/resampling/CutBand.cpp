#include "dsp/resampling/CutBand.h"

#include "dsp/fft/RealFFT.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace dsp1d::ResponseFold
{
namespace
{
/** The points of a transform that holds the whole row at four times its length, or at twice it where that would take
    more than a million points, and no coarser than the judge's. An edge bin counts by the share of its width in the
    band as though its energy were even across it, where it varies as finely as the row is long, so a transform twice
    as fine halves what that misses: a few thousandths of a dB at four times the length. */
int finePoints (const Row& row, int size)
{
    constexpr int finestTimes = 4, leastTimes = 2, mostPoints = 1 << 20;
    const int spanned = row.numAhead + row.length;
    int points = size;

    while (points < leastTimes * spanned || (points < finestTimes * spanned && points < mostPoints))
        points *= 2;

    return points;
}

/** The bare transform of that many points, as the judge's kernel would take it: the fine transform is taken once, of
    the whole row and back, and needs none of a kernel's frame, window or bins, which at a million points are 20 MB. */
std::unique_ptr<details::RealFFTBase<double>> transformOf (int points)
{
    std::unique_ptr<details::RealFFTBase<double>> fft;

    if (std::has_single_bit (static_cast<unsigned> (points)))
        fft = std::make_unique<details::PowerOfTwoRealFFT<double>>();
    else
        fft = std::make_unique<details::AnyLengthRealFFT<double>>();

    fft->prepare (points);
    return fft;
}
} // namespace

CutBand::CutBand (const Row& row, const Row& start, const FoldBands& bands, const HeardBins& band,
                  const Bins& judgeReference, int size, int judged)
    : band (band),
      referenceRe (judgeReference.re.begin() + static_cast<std::ptrdiff_t> (band.lo),
                   judgeReference.re.begin() + static_cast<std::ptrdiff_t> (band.hi) + 1),
      referenceIm (judgeReference.im.begin() + static_cast<std::ptrdiff_t> (band.lo),
                   judgeReference.im.begin() + static_cast<std::ptrdiff_t> (band.hi) + 1),
      h (static_cast<std::size_t> (judged))
{
    const int points = finePoints (row, size);
    const auto fft = transformOf (points);
    auto x = aheadWrapped (row, points, row.length);
    std::vector<double> re (static_cast<std::size_t> (fft->numBins())), im (re.size());
    fft->forwardSplit (re.data(), im.data(), x.data());
    const auto fineBand =
        heardBins (bands.heardTop, bands.targetRate / points, re.size()).back(); // the cut band is the last
    const double toJudge = static_cast<double> (size) / points;

    // The band alone, each fine bin by its share; back in time, h = size x, as the inverse divides by the points and
    // the bins below the Nyquist stand for their mirrors too.
    for (std::size_t k = 0; k < re.size(); ++k)
    {
        const double share = k >= fineBand.lo && k <= fineBand.hi ? fineBand.shareOf (k) : 0.0;
        reference += toJudge * share * (re[k] * re[k] + im[k] * im[k]);
        re[k] *= share;
        im[k] *= share;
    }

    fft->inverseSplit (x.data(), re.data(), im.data());

    for (int n = 0; n < judged; ++n)
    {
        h[static_cast<std::size_t> (n)] = size * x[static_cast<std::size_t> (n)];
        heldOff -= h[static_cast<std::size_t> (n)] * start.kept()[n];
    }

    for (int n = 1; n <= row.numAhead; ++n)
        heldOff -= size * x[static_cast<std::size_t> (points - n)] * row.samples[row.numAhead - n];
}

double CutBand::of (const std::vector<double>& y, const Bins& ofFold) const
{
    double cross = heldOff, change = 0;

    for (std::size_t n = 0; n < std::min (h.size(), y.size()); ++n)
        cross += h[n] * y[n];

    for (auto k = band.lo; k <= band.hi; ++k)
    {
        const double re = ofFold.re[k] - referenceRe[k - band.lo], im = ofFold.im[k] - referenceIm[k - band.lo];
        change += band.shareOf (k) * (re * re + im * im);
    }

    return reference + cross + change;
}

double CutBand::along (const Bins& ofFold, const std::vector<double>& step, const Bins& ofStep) const
{
    double cross = 0, change = 0;

    for (std::size_t n = 0; n < std::min (h.size(), step.size()); ++n)
        cross += h[n] * step[n];

    for (auto k = band.lo; k <= band.hi; ++k)
    {
        const double re = ofFold.re[k] - referenceRe[k - band.lo], im = ofFold.im[k] - referenceIm[k - band.lo];
        change += 2 * band.shareOf (k) * (re * ofStep.re[k] + im * ofStep.im[k]);
    }

    return cross + change;
}

std::optional<CutBand> cutBandOf (const Row& row, const Row& start, const FoldBands& bands,
                                  const std::vector<HeardBins>& heard, const Bins& reference, int size, int judged)
{
    if (heard.empty() || !heard.back().cut || judged >= row.length)
        return std::nullopt;

    return CutBand (row, start, bands, heard.back(), reference, size, judged);
}
} // namespace dsp1d::ResponseFold
