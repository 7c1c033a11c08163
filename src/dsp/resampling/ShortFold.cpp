#include "dsp/resampling/ShortFold.h"

#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace dsp1d
{
namespace
{
constexpr double sixth = 1.122462048309373, halfSixth = 1.059463094359295; // 2^(1/6), 2^(1/12)

/** The energy of a response in a set of bins as a quadratic form: the sums over those bins of cos (k j) for each lag
    j, the lags of a symmetric Toeplitz matrix. */
struct Quadratic
{
    std::vector<double> lags;

    double energy (const std::vector<double>& y, std::vector<double>& gradient) const
    {
        const auto n = y.size();
        double sum = 0;

        for (std::size_t m = 0; m < n; ++m)
        {
            double row = 0;

            for (std::size_t j = 0; j < n; ++j)
                row += lags[m > j ? m - j : j - m] * y[j];

            gradient[m] = 2 * row;
            sum += y[m] * row;
        }

        return sum;
    }
};

/** A sixth-octave band that is heard: its energy, the reference's, and which shapes it counts in. */
struct HeardBand
{
    Quadratic energy;
    double reference;
    bool levelled, wide;
};

/** The bands of a response as one transform's bins take them. */
struct Measure
{
    std::vector<HeardBand> bands;
    Quadratic above;
};

/** What a search aims its figures at: the bounds of the bands, in dB, of the level, the energy above the file's
    Nyquist, the delay, the first sample, the energy above the highest heard band and every sample; or, where
    `bandsOnly`, the bands' alone. */
struct Aims
{
    double heardDb, shapeDb, wideShapeDb, levelDb, aboveEnergy, delay, first, beyond, peak;
    bool bandsOnly = false;
};

/** A band whose delay is held: the cross spectrum with the reference as two linear forms, and its angular frequency. */
struct TimedBand
{
    std::vector<double> re, im;
    double omega;
};

/** The symmetric positive definite system a x = b, in place, by Cholesky; false where it is not. */
bool solveInPlace (std::vector<double>& a, std::vector<double>& b, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
    {
        double d = a[j * n + j];

        for (std::size_t k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];

        if (!(d > 0))
            return false;

        a[j * n + j] = std::sqrt (d);

        for (std::size_t i = j + 1; i < n; ++i)
        {
            double s = a[i * n + j];

            for (std::size_t k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];

            a[i * n + j] = s / a[j * n + j];
        }
    }

    solveFactored (a, b, n);
    return true;
}
} // namespace

void solveFactored (const std::vector<double>& factor, std::vector<double>& b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
    {
        for (std::size_t k = 0; k < i; ++k)
            b[i] -= factor[i * n + k] * b[k];

        b[i] /= factor[i * n + i];
    }

    for (std::size_t i = n; i-- > 0;)
    {
        for (std::size_t k = i + 1; k < n; ++k)
            b[i] -= factor[k * n + i] * b[k];

        b[i] /= factor[i * n + i];
    }
}

std::optional<std::vector<double>> shortFold (const std::vector<double>& start, const std::vector<double>& power,
                                              const std::vector<double>& re, const std::vector<double>& im,
                                              const ShortBands& bands, const ShortFigures& kept, double heardDb)
{
    constexpr double lowestHz = 80, levelTopHz = 8001, wideShapeTopHz = 16001;
    // Each figure is aimed a little inside its bound: the heard bands by a hundredth of a dB; the others by as much as
    // they move between this transform's bins and finer ones, against a reference itself measured finely, the shape
    // to 16 kHz most, and the delay by a thousandth of itself, or of a sample where it is less; but to no less than a
    // third of the bound, so that a fold whose level, shape or delay is finer than that leaves an aim that can be met.
    constexpr double aimDb = 0.01, keptDb = 1.0e-3, keptWideDb = 5.0e-3, keptDelay = 1.0e-3, keptShare = 1.0e-6;
    const auto inside = [] (double bound, double margin) { return std::max (bound - margin, bound / 3); };
    constexpr double delayWeight = 10, aboveWeight = 10, firstWeight = 10;
    constexpr int iterations = 200;
    // The search has stalled where the misses are flat about y, so that a step of y's own size would shorten them by
    // less than they are; where no step shortens them, however damped; or where they have not fallen threefold over
    // the last seventy tries. Searches that find an answer stay well clear of each: their slope is five times their
    // misses and more, their damping 1e4 at most, and their misses fall tenfold in every seventy tries.
    constexpr double stalledSlope = 1, stalledDamping = 1.0e6, stalledFall = 1.0 / 3;
    constexpr int stalledTries = 70;
    // Met, to within the rounding of the figures, which the aim inside each bound leaves room for.
    constexpr double metCost = 1.0e-18;
    // A search started again aims the bands five hundredths of a dB inside the margin, and every other figure a
    // hundredth of itself further inside than the first.
    constexpr double furtherDb = 0.05, furtherShare = 0.01;

    const auto n = start.size();

    if (n < 2 || n > static_cast<std::size_t> (shortFoldSamples) || power.empty())
        return std::nullopt;

    const auto bins = power.size();
    const int size = bands.size;
    const double binHz = bands.targetRate / size;
    const auto last = static_cast<int> (bins) - 1;

    // cos and sin of 2 pi i / size, so that every product of a bin and a sample is looked up.
    std::vector<double> cosines (static_cast<std::size_t> (size)), sines (cosines.size());

    for (int i = 0; i < size; ++i)
    {
        const double angle = 2 * std::numbers::pi * i / size;
        cosines[static_cast<std::size_t> (i)] = platform::cosine (angle);
        sines[static_cast<std::size_t> (i)] = platform::sine (angle);
    }

    const auto turn = [size] (std::size_t k, std::size_t m)
    { return static_cast<std::size_t> ((static_cast<long long> (k) * static_cast<long long> (m)) % size); };

    // The energy in bins lo .. hi.
    const auto onBins = [&] (std::size_t lo, std::size_t hi)
    {
        Quadratic q { std::vector<double> (n) };

        for (std::size_t k = lo; k <= hi; ++k)
            for (std::size_t j = 0; j < n; ++j)
                q.lags[j] += cosines[turn (k, j)];

        return q;
    };

    // The figures are held on the bins that judge them.
    Measure binned;

    for (double hz = lowestHz; hz / halfSixth < bands.heardTop; hz *= sixth)
    {
        const double upper = hz <= bands.heardTop ? hz * halfSixth : bands.heardTop;
        const int lo = std::clamp (static_cast<int> (std::ceil (hz / halfSixth / binHz)), 0, last);
        const int hi = std::clamp (static_cast<int> (upper / binHz), lo, last);
        double reference = 0;

        for (int k = lo; k <= hi; ++k)
            reference += power[static_cast<std::size_t> (k)];

        if (!(reference > 0))
            continue;

        const bool levelled = hz < levelTopHz, wide = hz < std::min (wideShapeTopHz, bands.timingTop);
        binned.bands.push_back (
            { onBins (static_cast<std::size_t> (lo), static_cast<std::size_t> (hi)), reference, levelled, wide });
    }

    if (std::none_of (binned.bands.begin(), binned.bands.end(), [] (const HeardBand& b) { return b.levelled; }))
        return std::nullopt;

    const auto firstAbove = static_cast<std::size_t> (std::ceil (bands.fileNyquist / binHz));
    binned.above = firstAbove < bins ? onBins (firstAbove, bins - 1) : Quadratic { std::vector<double> (n) };
    const auto firstBeyond = static_cast<std::size_t> (std::floor (bands.fitTop / binHz)) + 1;
    const auto beyond = firstBeyond < bins ? onBins (firstBeyond, bins - 1) : Quadratic { std::vector<double> (n) };

    std::vector<TimedBand> timed;

    for (double hz = lowestHz; hz < levelTopHz && hz <= bands.heardTop; hz *= sixth)
    {
        const auto nearest = static_cast<std::size_t> (std::lround (hz / binHz));
        const auto lo = std::min (nearest, static_cast<std::size_t> (std::ceil (hz / halfSixth / binHz)));
        const auto hi = std::min (std::max (nearest, static_cast<std::size_t> (hz * halfSixth / binHz)), bins - 1);
        TimedBand band { std::vector<double> (n), std::vector<double> (n),
                         2 * std::numbers::pi * hz / bands.targetRate };

        // The response's bin is the sum of y m exp (-i k m), so the cross spectrum with the reference's is linear in y.
        for (auto k = lo; k <= hi; ++k)
            for (std::size_t m = 0; m < n; ++m)
            {
                const double c = cosines[turn (k, m)], s = sines[turn (k, m)];
                band.re[m] += c * re[k] - s * im[k];
                band.im[m] += -s * re[k] - c * im[k];
            }

        timed.push_back (std::move (band));
    }

    const double scale = std::sqrt (std::inner_product (start.begin(), start.end(), start.begin(), 0.0));

    if (!(scale > 0) || !std::isfinite (scale))
        return std::nullopt;

    // The hinge residuals of every figure past its bound, and their gradients in y, for a damped Gauss-Newton step.
    const std::size_t numResiduals = binned.bands.size() + 2 + timed.size() + 2 + n;
    std::vector<double> residuals (numResiduals), jacobian (numResiduals * n);
    std::vector<double> bandDb (binned.bands.size()), bandGradients (bandDb.size() * n), gradient (n);
    std::vector<double> levelGradient (n);
    std::size_t r = 0;

    // The residuals of the bands, from row r on.
    const auto measured =
        [&] (const Measure& measure, const Aims& aims, const std::vector<double>& y, bool withJacobian)
    {
        constexpr double dbPerLog = 10 / std::numbers::ln10;
        double level = 0;
        int levelled = 0;
        std::fill (levelGradient.begin(), levelGradient.end(), 0.0);

        for (std::size_t b = 0; b < measure.bands.size(); ++b)
        {
            const double energy = std::max (measure.bands[b].energy.energy (y, gradient), 1.0e-300);
            bandDb[b] = dbPerLog * std::log (energy / measure.bands[b].reference);

            for (std::size_t m = 0; m < n; ++m)
                bandGradients[b * n + m] = dbPerLog * gradient[m] / energy;

            if (measure.bands[b].levelled)
            {
                level += bandDb[b];
                ++levelled;

                for (std::size_t m = 0; m < n; ++m)
                    levelGradient[m] += bandGradients[b * n + m];
            }
        }

        level /= levelled;

        for (auto& g : levelGradient)
            g /= levelled;

        const double energyAbove = measure.above.energy (y, gradient);

        const auto row = [&] (double excess, double weight, double sign, const double* g)
        {
            residuals[r] = weight * std::max (excess, 0.0);

            if (withJacobian && residuals[r] > 0)
                for (std::size_t m = 0; m < n; ++m)
                    jacobian[r * n + m] = weight * sign * g[m];

            ++r;
        };

        for (std::size_t b = 0; b < measure.bands.size(); ++b)
        {
            const double miss = bandDb[b] - level;
            const auto& band = measure.bands[b];
            const double bound = band.levelled ? std::min ({ aims.shapeDb, aims.wideShapeDb, aims.heardDb })
                                 : band.wide   ? std::min (aims.wideShapeDb, aims.heardDb)
                                               : aims.heardDb;

            for (std::size_t m = 0; m < n; ++m)
                gradient[m] = bandGradients[b * n + m] - levelGradient[m];

            row (std::abs (miss) - bound, 1, std::copysign (1.0, miss), gradient.data());
        }

        row (std::abs (level) - aims.levelDb, 1, std::copysign (1.0, level), levelGradient.data());
        measure.above.energy (y, gradient);
        const double perAbove = aboveWeight / std::max (aims.aboveEnergy, 1.0e-300);
        row (energyAbove - aims.aboveEnergy, perAbove, 1, gradient.data());
    };

    const auto evaluate = [&] (const std::vector<double>& y, bool withJacobian, const Aims& aims)
    {
        r = 0;
        std::fill (jacobian.begin(), jacobian.end(), 0.0);
        measured (binned, aims, y, withJacobian);

        for (const auto& band : timed)
        {
            double crossRe = 0, crossIm = 0;

            for (std::size_t m = 0; m < n; ++m)
            {
                crossRe += band.re[m] * y[m];
                crossIm += band.im[m] * y[m];
            }

            const double angle = std::atan2 (crossIm, crossRe), delay = std::abs (angle) / band.omega;
            residuals[r] = delayWeight * std::max (delay - aims.delay, 0.0);

            if (withJacobian && residuals[r] > 0)
            {
                const double norm = crossRe * crossRe + crossIm * crossIm;

                for (std::size_t m = 0; m < n; ++m)
                    jacobian[r * n + m] = delayWeight * std::copysign (1.0, angle)
                                          * (crossRe * band.im[m] - crossIm * band.re[m]) / norm / band.omega;
            }

            ++r;
        }

        residuals[r] = firstWeight * std::max (std::abs (y[0]) - aims.first, 0.0) / scale;

        if (withJacobian && residuals[r] > 0)
            jacobian[r * n] = firstWeight * std::copysign (1.0, y[0]) / scale;

        ++r;

        // What may grow only so far: the energy above the highest heard band, and every sample.
        const double energyBeyond = beyond.energy (y, gradient),
                     perBeyond = aboveWeight / std::max (kept.beyond, 1.0e-300);
        residuals[r] = perBeyond * std::max (energyBeyond - aims.beyond, 0.0);

        if (withJacobian && residuals[r] > 0)
            for (std::size_t m = 0; m < n; ++m)
                jacobian[r * n + m] = perBeyond * gradient[m];

        ++r;

        for (std::size_t m = 0; m < n; ++m, ++r)
        {
            residuals[r] = firstWeight * std::max (std::abs (y[m]) - aims.peak, 0.0) / scale;

            if (withJacobian && residuals[r] > 0)
                jacobian[r * n + m] = firstWeight * std::copysign (1.0, y[m]) / scale;
        }

        if (aims.bandsOnly)
            std::fill (residuals.begin() + static_cast<std::ptrdiff_t> (binned.bands.size()), residuals.end(), 0.0);

        double cost = 0;

        for (const double residual : residuals)
            cost += residual * residual;

        return std::isfinite (cost) ? cost : std::numeric_limits<double>::infinity();
    };

    // The bounds: the band fold's figures as judged, and the margin.
    const Aims aims { heardDb - aimDb,
                      inside (kept.shapeDb, keptDb),
                      inside (kept.wideShapeDb, keptWideDb),
                      inside (std::abs (kept.levelDb), keptDb),
                      kept.above * (1 - keptShare),
                      inside (kept.delay, keptDelay * std::max (kept.delay, 1.0)),
                      kept.first * (1 - keptShare),
                      kept.beyond * (1 - keptShare),
                      kept.peak * (1 - keptShare) };

    // The normal equations at y, of the residuals that are past their bounds only.
    std::vector<double> normal (n * n), descent (n), damped (n * n), step (n);
    std::vector<std::size_t> active;

    const auto linearise = [&]
    {
        active.clear();

        for (std::size_t k = 0; k < numResiduals; ++k)
            if (residuals[k] > 0)
                active.push_back (k);

        for (std::size_t i = 0; i < n; ++i)
        {
            descent[i] = 0;

            for (std::size_t j = 0; j <= i; ++j)
            {
                double sum = 0;

                for (const auto k : active)
                    sum += jacobian[k * n + i] * jacobian[k * n + j];

                normal[i * n + j] = normal[j * n + i] = sum;
            }

            for (const auto k : active)
                descent[i] -= jacobian[k * n + i] * residuals[k];
        }
    };

    std::vector<double> y, costs;
    costs.reserve (iterations);
    double cost = 0;

    const auto stalled = [&]
    {
        const double slope = 2
                             * std::sqrt (std::inner_product (descent.begin(), descent.end(), descent.begin(), 0.0)
                                          * std::inner_product (y.begin(), y.end(), y.begin(), 0.0));
        const auto tries = std::ssize (costs);

        return slope < stalledSlope * cost
               || (tries >= stalledTries
                   && cost > stalledFall * costs[static_cast<std::size_t> (tries - stalledTries)]);
    };

    // From `from`, aimed at `aiming`, until y meets `meeting` or the search stalls; whether it met them.
    const auto descend = [&] (const std::vector<double>& from, const Aims& aiming, const Aims& meeting)
    {
        const auto met = [&]
        { return &aiming != &meeting ? evaluate (y, false, meeting) <= metCost : cost <= metCost; };
        y = from;
        cost = evaluate (y, true, aiming);
        linearise();
        costs.clear();
        double damping = 1.0e-3;
        bool done = met();

        for (int iteration = 0; iteration < iterations && !done && cost > metCost && !stalled(); ++iteration)
        {
            costs.push_back (cost);

            // Damped in proportion to their own diagonal, so that the step does not hang on the scale of the samples.
            const double largest = *std::max_element (normal.begin(), normal.end());
            damped = normal;
            step = descent;

            for (std::size_t i = 0; i < n; ++i)
                damped[i * n + i] += damping * std::max (normal[i * n + i], 1.0e-12 * largest);

            if (!(largest > 0) || !solveInPlace (damped, step, n))
                break;

            auto tried = y;

            for (std::size_t i = 0; i < n; ++i)
                tried[i] += step[i];

            if (const double triedCost = evaluate (tried, true, aiming); triedCost < cost)
            {
                y = std::move (tried);
                cost = triedCost;
                linearise();
                damping = std::max (damping / 3, 1.0e-9);
                done = met();
            }
            else if ((damping *= 4) > stalledDamping)
                break;
        }

        return done && std::all_of (y.begin(), y.end(), [] (double sample) { return std::isfinite (sample); });
    };

    // Where the search from the band fold stalls, caught between the bands and the figures, it starts again from where
    // the bands alone are met, at the reference's level: the bands are relative to the level, which a gain sets
    // without moving any of them. From there it aims each figure further inside its bound, so as to cross the bounds
    // it meets rather than stall on their edges.
    auto further = Aims { heardDb - furtherDb,
                          inside (kept.shapeDb, keptDb + furtherShare * kept.shapeDb),
                          inside (kept.wideShapeDb, keptWideDb + furtherShare * kept.wideShapeDb),
                          inside (std::abs (kept.levelDb), keptDb + furtherShare * std::abs (kept.levelDb)),
                          kept.above * (1 - furtherShare),
                          inside (kept.delay, keptDelay * std::max (kept.delay, 1.0) + furtherShare * kept.delay),
                          kept.first * (1 - furtherShare),
                          kept.beyond * (1 - furtherShare),
                          kept.peak * (1 - furtherShare) };

    // Where the level or a shape of the folds replaced is finer than its margin, the search from the band fold both
    // aims and stops further inside every other bound too: the bands' levels are judged against each other, and
    // these bins may judge so fine a fold's shapes a little better than finer ones do.
    const bool finer = std::abs (kept.levelDb) <= keptDb || kept.shapeDb <= keptDb || kept.wideShapeDb <= keptWideDb;

    if (finer ? descend (start, further, further) : descend (start, aims, aims))
        return y;

    further.bandsOnly = true;

    if (descend (start, further, aims))
        return y;

    double level = 0;
    int levelled = 0;

    for (const auto& band : binned.bands)
        if (band.levelled)
        {
            level += std::log (std::max (band.energy.energy (y, gradient), 1.0e-300) / band.reference);
            ++levelled;
        }

    const double gain = std::sqrt (std::exp (-level / levelled));
    auto banded = y;

    for (auto& sample : banded)
        sample *= gain;

    further.bandsOnly = false;

    if (std::isfinite (gain) && descend (banded, further, aims))
        return y;

    return std::nullopt;
}
} // namespace dsp1d
