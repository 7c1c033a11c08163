#include "dsp/resampling/PenaltySearch.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FoldBands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <deque>
#include <limits>
#include <numbers>
#include <numeric>

namespace dsp1d::ResponseFold
{
namespace
{
// The rounds: the bounds pressed this far inside, in dB for the bands and shares of a hundredth of that for the other
// figures, each with the penalty's weight growing by these steps; a round ends after this many descent steps or where
// one gains less than this share.
constexpr std::array<double, 5> insideDb { 0.0, 0.002, 0.01, 0.03, 0.1 };
constexpr std::array<double, 5> penaltyWeights { 1.0, 1.0e2, 1.0e4, 1.0e6, 1.0e8 };
constexpr int descentSteps = 400, remembered = 12, halvings = 40;
constexpr double leastGain = 1.0e-13, hingeScale = 1.0e-3, sufficientShare = 1.0e-4;

double dot (const std::vector<double>& a, const std::vector<double>& b)
{
    return std::inner_product (a.begin(), a.end(), b.begin(), 0.0);
}

/** The penalised energy above the Nyquist of a fold, and its gradient in the samples it moves. */
class Penalised
{
public:
    Penalised (const FoldJudge& judge, FFTKernel<double>& fft, const std::vector<double>& start, int M,
               const SearchBounds& bounds)
        : judge (judge),
          fft (fft),
          start (start),
          M (M),
          bounds (bounds),
          heard (heardBins (judge.bands.heardTop, judge.binHz, judge.bins())),
          timed (timedBands (judge.bands, judge.bins())),
          re (judge.bins()),
          im (judge.bins()),
          inverse (static_cast<std::size_t> (fft.size()))
    {
        for (const auto& band : heard)
        {
            ofReference.push_back (band.in (judge.power));
            searchable = searchable && ofReference.back() > 0 && std::isfinite (ofReference.back());
        }

        // A band the response has nothing in has no difference in dB to hold, nor one to measure.
        if (!searchable)
            return;

        const Bins ofStart (fft, start.data(), judge.judged);
        const auto energy = energies (ofStart);
        scale = aboveOf (energy);

        // Each band of the start, held apart: a figure that is a band's worst on these bins need not be on finer ones,
        // so no band may come further from the response, or later, than it does in the start.
        std::vector<double> differences;
        double level = 0;
        std::size_t levelled = 0;

        for (std::size_t b = 0; b < heard.size(); ++b)
        {
            differences.push_back (10 * std::log10 (heard[b].in (energy) / ofReference[b]));

            if (heard[b].hz < levelTopHz)
            {
                level += differences.back();
                ++levelled;
            }
        }

        level /= static_cast<double> (std::max<std::size_t> (levelled, 1));

        for (const double difference : differences)
            startsOff.push_back (std::abs (difference - level));

        for (const auto& [hz, lo, hi] : timed)
        {
            const auto [crossRe, crossIm] = crossOver (ofStart, judge.reference, lo, hi);
            startsDelay.push_back (std::abs (std::atan2 (crossIm, crossRe))
                                   / (2 * std::numbers::pi * hz / judge.bands.targetRate));
        }

        if (!(scale > 0))
            scale = 1;
    }

    double inside = 0, weight = 1;

    /** Whether every heard band of the response holds energy, and so every figure penalised is finite. */
    bool canSearch() const noexcept { return searchable; }

    std::vector<double> foldOf (const std::vector<double>& x) const
    {
        auto y = start;

        for (int m = 0; m < M; ++m)
            y[static_cast<std::size_t> (m + 1)] += x[static_cast<std::size_t> (m)];

        return y;
    }

    double operator() (const std::vector<double>& x, std::vector<double>& gradient)
    {
        const auto y = foldOf (x);
        const Bins Y (fft, y.data(), judge.judged);
        const auto energy = energies (Y);
        const auto bins = judge.bins();
        std::vector<double> perBin (bins, 0.0); // the weight on each bin's energy
        std::fill (re.begin(), re.end(), 0.0);
        std::fill (im.begin(), im.end(), 0.0);
        double penalty = 0;

        const auto hinge = [&] (double value, double bound)
        {
            if (!(value > bound))
                return 0.0;

            const double over = (value - bound) / hingeScale;
            penalty += weight * over * over;
            return 2 * weight * over / hingeScale;
        };

        const double toDb = 10 / std::numbers::ln10;
        const auto numBands = heard.size();
        std::vector<double> differences (numBands), ofBand (numBands), onDifference (numBands, 0.0);
        double level = 0;
        std::size_t levelled = 0;

        for (std::size_t b = 0; b < numBands; ++b)
        {
            ofBand[b] = std::max (heard[b].in (energy), std::numeric_limits<double>::min());
            differences[b] = toDb * std::log (ofBand[b] / ofReference[b]);

            if (heard[b].hz < levelTopHz)
            {
                level += differences[b];
                ++levelled;
            }
        }

        level /= static_cast<double> (std::max<std::size_t> (levelled, 1));
        const double sign = level >= 0 ? 1 : -1;
        double onLevel = sign * hinge (std::abs (level), std::max (bounds.levelDb - inside * 0.01, 0.0));

        for (std::size_t b = 0; b < numBands; ++b)
        {
            const double off = differences[b] - level;
            double bound = bounds.heardDb - inside;

            if (b < levelled)
                bound = std::min (bound, heldInside (std::min (bounds.shapeDb, startsOff[b])));
            else if (heard[b].hz < std::min (wideTopHz, judge.bands.timingTop))
                bound = std::min (bound, heldInside (std::min (bounds.wideShapeDb, startsOff[b])));

            const double w = (off >= 0 ? 1 : -1) * hinge (std::abs (off), bound);
            onDifference[b] += w;
            onLevel -= w;
        }

        for (std::size_t b = 0; b < levelled; ++b)
            onDifference[b] += onLevel / static_cast<double> (levelled);

        for (std::size_t b = 0; b < numBands; ++b)
            if (onDifference[b] != 0)
                for (auto k = heard[b].lo; k <= heard[b].hi; ++k)
                    perBin[k] += onDifference[b] * toDb / ofBand[b] * heard[b].shareOf (k);

        // The energy above the Nyquist, the objective, and above the highest heard band, held.
        const double beyond = judge.energyBeyond (energy);
        const double onBeyond = hinge (beyond / bounds.beyond, 1.0) / bounds.beyond;

        for (std::size_t k = 0; k < bins; ++k)
        {
            const double hz = judge.hzOf (k);
            perBin[k] += (hz >= judge.bands.fileNyquist ? 1 / scale : 0.0) + (hz > judge.bands.fitTop ? onBeyond : 0.0);
        }

        for (std::size_t k = 0; k < bins; ++k)
        {
            re[k] = 2 * perBin[k] * Y.re[k];
            im[k] = 2 * perBin[k] * Y.im[k];
        }

        // The delay of each timed band: the phase of its cross spectrum with the reference, over its centre.
        for (std::size_t t = 0; t < timed.size(); ++t)
        {
            const auto& [hz, lo, hi] = timed[t];
            const auto [crossRe, crossIm] = crossOver (Y, judge.reference, lo, hi);
            const double phase = std::atan2 (crossIm, crossRe),
                         omega = 2 * std::numbers::pi * hz / judge.bands.targetRate;
            const double w = (phase >= 0 ? 1 : -1)
                             * hinge (std::abs (phase) / omega, heldInside (std::min (bounds.delay, startsDelay[t])))
                             / omega;
            const double norm = crossRe * crossRe + crossIm * crossIm;

            if (w == 0 || !(norm > 0))
                continue;

            // d phase / d Y = i R c / |c|^2, as real and imaginary parts of the bin's weight.
            for (auto k = lo; k <= hi; ++k)
            {
                const std::complex<double> r (judge.reference.re[k], judge.reference.im[k]), c (crossRe, crossIm);
                const auto g = w * std::complex<double> (0, 1) * r * c / norm;
                re[k] += g.real();
                im[k] += g.imag();
            }
        }

        const double objective = aboveOf (energy) / scale;

        // Back to the samples: the transform's inverse sums the inner bins twice and divides by the points.
        const auto points = static_cast<double> (fft.size());

        for (std::size_t k = 0; k < bins; ++k)
        {
            const double share = (k == 0 || k + 1 == bins) ? points : points / 2;
            re[k] *= share;
            im[k] *= share;
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());
        gradient.assign (static_cast<std::size_t> (M), 0.0);

        for (int m = 0; m < M; ++m)
        {
            const double sample = y[static_cast<std::size_t> (m + 1)];
            const double bound = bounds.peak * (1 - 1.0e-9);
            gradient[static_cast<std::size_t> (m)] =
                inverse[static_cast<std::size_t> (m + 1)]
                + (sample >= 0 ? 1 : -1) * hinge (std::abs (sample) / bound, 1.0) / bound;
        }

        return objective + penalty;
    }

private:
    static constexpr double levelTopHz = 8001, wideTopHz = 16001;

    /** A held figure's bound, pressed a hundredth of the round's margin inside, or half of it where it is less. */
    double heldInside (double bound) const { return bound - std::min (inside * 0.01, bound / 2); }

    double aboveOf (const std::vector<double>& energy) const
    {
        double above = 0;

        for (std::size_t k = 0; k < energy.size(); ++k)
            above += judge.hzOf (k) >= judge.bands.fileNyquist ? energy[k] : 0.0;

        return above;
    }

    const FoldJudge& judge;
    FFTKernel<double>& fft;
    const std::vector<double>& start;
    const int M;
    const SearchBounds bounds;
    const std::vector<HeardBins> heard;
    const std::vector<TimedBand> timed;
    std::vector<double> ofReference, startsOff, startsDelay;
    double scale = 1;
    bool searchable = true;
    std::vector<double> re, im, inverse;
};

/** A quasi-Newton descent (L-BFGS, backtracking) of `f` from `x`. */
template <typename F>
void descend (F& f, std::vector<double>& x)
{
    const auto n = x.size();
    std::vector<double> g, gNext, xNext;
    double fx = f (x, g);

    // From a figure that is no number no step descends.
    if (std::isnan (fx))
        return;

    std::deque<std::vector<double>> steps, turns;
    std::deque<double> rho;

    // Without curvature to go by, a step a thousandth long down the gradient.
    const auto downTheGradient = [&] (std::vector<double>& q)
    {
        q = g;
        const double length = std::sqrt (dot (g, g));

        for (auto& v : q)
            v *= 1.0e-3 / std::max (length, std::numeric_limits<double>::min());
    };

    for (int step = 0; step < descentSteps; ++step)
    {
        auto q = g;
        std::vector<double> alpha (steps.size());

        for (auto i = static_cast<long> (steps.size()) - 1; i >= 0; --i)
        {
            const auto j = static_cast<std::size_t> (i);
            alpha[j] = rho[j] * dot (steps[j], q);

            for (std::size_t v = 0; v < n; ++v)
                q[v] -= alpha[j] * turns[j][v];
        }

        if (!steps.empty())
        {
            const double gamma = dot (steps.back(), turns.back()) / dot (turns.back(), turns.back());

            for (auto& v : q)
                v *= gamma;
        }
        else
            downTheGradient (q);

        for (std::size_t j = 0; j < steps.size(); ++j)
        {
            const double beta = rho[j] * dot (turns[j], q);

            for (std::size_t v = 0; v < n; ++v)
                q[v] += (alpha[j] - beta) * steps[j][v];
        }

        double slope = -dot (g, q);

        if (!(slope < 0))
        {
            steps.clear();
            turns.clear();
            rho.clear();
            downTheGradient (q);
            slope = -dot (g, q);
        }

        double t = 1, fNext = 0;
        bool descended = false;

        for (int halving = 0; halving < halvings; ++halving, t *= 0.5)
        {
            xNext = x;

            for (std::size_t v = 0; v < n; ++v)
                xNext[v] -= t * q[v];

            fNext = f (xNext, gNext);
            descended = fNext <= fx + sufficientShare * t * slope;

            if (descended)
                break;
        }

        if (!descended)
            return;

        std::vector<double> s (n), u (n);

        for (std::size_t v = 0; v < n; ++v)
        {
            s[v] = xNext[v] - x[v];
            u[v] = gNext[v] - g[v];
        }

        if (const double su = dot (s, u); su > std::numeric_limits<double>::min())
        {
            steps.push_back (std::move (s));
            turns.push_back (std::move (u));
            rho.push_back (1 / su);

            if (static_cast<int> (steps.size()) > remembered)
            {
                steps.pop_front();
                turns.pop_front();
                rho.pop_front();
            }
        }

        const double gain = std::abs (fx - fNext) / std::max (std::abs (fx), std::numeric_limits<double>::min());
        x = std::move (xNext);
        g = gNext;
        fx = fNext;

        if (gain < leastGain)
            return;
    }
}
} // namespace

void penaltySearch (const FoldJudge& judge, FFTKernel<double>& fft, const std::vector<double>& start, int M,
                    const SearchBounds& bounds, const std::function<bool (const std::vector<double>&)>& take)
{
    Penalised f (judge, fft, start, M, bounds);

    if (!f.canSearch())
        return;

    for (const double inside : insideDb)
    {
        f.inside = inside;
        std::vector<double> x (static_cast<std::size_t> (M), 0.0);
        bool done = false;

        for (const double weight : penaltyWeights)
        {
            f.weight = weight;
            descend (f, x);
            done = take (f.foldOf (x)) || done;
        }

        if (done)
            return;
    }
}
} // namespace dsp1d::ResponseFold
