#include "dsp/resampling/ShortFold.h"

#include "dsp/resampling/ShortForms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <vector>

// A short response's fold is searched over all its samples in these steps, in this order; the first search that meets
// what it is held to gives the fold, and where none does there is none.
//
// 1. The forms (shortForms(), in ShortForms.cpp): each heard band's energy, the energies above the file's Nyquist and
//    above the highest heard band as quadratic forms in the samples, and the cross spectrum of each band to 8 kHz
//    with the reference's as linear forms, on the bins that judge the fold; and where the fine structure is held, the
//    transform over its twenty-fourth-octave bands, and the cross spectrum of each with the reference's on the bins
//    where the reference has content.
// 2. The search from the band fold (descend()), aimed at and held to a little inside every bound (insideAims()); or,
//    where a figure of the folds replaced is finer than its margin, further inside (furtherAims()).
// 3. Where that stalls, the search from the band fold again with the bands alone aimed further inside, until every
//    bound is met a little inside.
// 4. Where that stalls too, the search from where it stopped, at the reference's level (atReferenceLevel()), with
//    every figure aimed further inside, until every bound is met a little inside.
// 5. Where that stalls too, the search from the band fold with the bands aimed in steps (bandsInSteps()), from the
//    band fold's worst miss down to their aim, each from where the last ended, and from there every figure aimed
//    further inside, until every bound is met a little inside; only where the top of what is heard lies at or below
//    the new rate's Nyquist (stepsBands()).
// 6. Where that stalls too, the search from the band fold smoothed (smoothed()), each of smoothingDepths in turn, to
//    every bound a little inside; only where the steps are taken and the folds replaced miss a heard band.
// 7. Where that stalls too, the bands aimed in steps again, with the delay aimed nearer its bound (nearerDelay());
//    only where the steps are taken and the folds replaced miss a heard band.
// 8. Where that stalls too, the search from the band fold with a share of its first sample moved to its second
//    (firstEased()), each of easedShares in turn, to every bound a little inside; only where the steps are taken and
//    the folds replaced miss a heard band.
//
// Each search is a damped Gauss-Newton descent (Levenberg-Marquardt) on hinge residuals, one for each figure past its
// aim (evaluate()), linearised over those past it (linearise()), until every one is within it or the search stalls
// (stalled()).

namespace dsp1d
{
namespace
{
using ResponseFold::ShortForms;

// Each figure is aimed a little inside its bound: the heard bands by a hundredth of a dB; the others by as much as
// they move between this transform's bins and finer ones, against a reference itself measured finely, the shape
// to 16 kHz most, and the delay by a thousandth of itself, or of a sample where it is less; but to no less than a
// third of the bound, so that a fold whose level, shape or delay is finer than that leaves an aim that can be met.
constexpr double aimDb = 0.01, keptDb = 1.0e-3, keptWideDb = 5.0e-3, keptDelay = 1.0e-3, keptShare = 1.0e-6;

// The last search aims the delay a fifth as far inside its bound as the others, two ten-thousandths of a sample where
// it is under one: the folds it finds for a few taps from 192 kHz at 44.1 kHz come as much earlier than the band fold
// measured finer too.
constexpr double nearerDelayShare = 0.2;

// A search started again aims the bands five hundredths of a dB inside the margin, and every other figure a
// hundredth of itself further inside than the first.
constexpr double furtherDb = 0.05, furtherShare = 0.01;

// The weights of the residuals of the delays, the energies above the file's Nyquist and the highest heard band, and
// the samples, against the bands' in dB.
constexpr double delayWeight = 10, aboveWeight = 10, firstWeight = 10;

constexpr int iterations = 200;

// The steps of the bands' aim from the band fold's worst miss down to the margin, each the same ratio lower.
constexpr int bandSteps = 8;

// The depths a of the three-tap smoothings [a, 1 - 2a, a] of the band fold that the search starts again from. Their
// gain 1 - 4a sin^2 (w / 2) takes the Nyquist away at a quarter and turns the top over beyond: at 20 kHz of a
// 44.1 kHz session from -34 dB upright to -5 dB turned over, of a 192 kHz one from -0.9 to -1.6 dB.
constexpr double smoothingDepths[] { 0.25, 0.3, 0.35, 0.4 };

// The search has stalled where the misses are flat about y, so that a step of y's own size would shorten them by
// less than they are; where no step shortens them, however damped; or where they have not fallen threefold over
// the last seventy tries. Searches that find an answer stay well clear of each: their slope is five times their
// misses and more, their damping 1e4 at most, and their misses fall tenfold in every seventy tries.
constexpr double stalledSlope = 1, stalledDamping = 1.0e6, stalledFall = 1.0 / 3;
constexpr int stalledTries = 70;

// Met, to within the rounding of the figures, which the aim inside each bound leaves room for.
constexpr double metCost = 1.0e-18;

// The shares of the band fold's first sample that the last starts move to its second, each tried where the one before
// stalls. A bright cabinet cut to 18 samples from 192 kHz at 44.1 kHz leaves five, whose band fold peaks at its first
// sample; every search from it ends where the top band would be within 0.95 dB only with the first sample and the
// level at the band fold's own, not inside them, and stalls there 3.7 dB out. With a quarter of its first sample
// moved, the first sample starts well under its bound and the search ends elsewhere, the next sample at the peak,
// every band within 0.94 dB. From a quarter one that starts at half that level, cut to 18 samples from 176.4 kHz at
// 48 kHz, still stalls 10 dB out and comes within 1 dB from a half; one cut to 17 samples from 192 kHz at 44.1 kHz
// stalls 3.8 dB out from both and comes within 1 dB only from three quarters.
constexpr double easedShares[] { 0.25, 0.5, 0.75 };

/** What a search aims its figures at: the bounds of the bands, in dB, of the level, the energy above the file's
    Nyquist, the delay, the first sample, the energy above the highest heard band and every sample; or, where
    `bandsOnly`, the bands' alone. */
struct Aims
{
    double heardDb, shapeDb, wideShapeDb, levelDb, aboveEnergy, delay, first, beyond, peak, fineDb, fineDelay;
    bool bandsOnly = false;
};

/** y through the three-tap smoothing [a, 1 - 2a, a] at every sample but its first and last, which stay. */
std::vector<double> smoothed (const std::vector<double>& y, double a)
{
    auto out = y;

    for (std::size_t m = 1; m + 1 < y.size(); ++m)
        out[m] = a * y[m - 1] + (1 - 2 * a) * y[m] + a * y[m + 1];

    return out;
}

/** y with the share `s` of its first sample moved to its second, which keeps their sum, its level at 0 Hz. */
std::vector<double> firstEased (const std::vector<double>& y, double s)
{
    auto out = y;
    out[0] = (1 - s) * y[0];
    out[1] += s * y[0];
    return out;
}

double inside (double bound, double margin)
{
    return std::max (bound - margin, bound / 3);
}

/** The bounds: the figures of the folds replaced, and the margin. */
Aims insideAims (const ShortFigures& kept, double heardDb)
{
    return { heardDb - aimDb,
             inside (kept.shapeDb, keptDb),
             inside (kept.wideShapeDb, keptWideDb),
             inside (std::abs (kept.levelDb), keptDb),
             kept.above * (1 - keptShare),
             inside (kept.delay, keptDelay * std::max (kept.delay, 1.0)),
             kept.first * (1 - keptShare),
             kept.beyond * (1 - keptShare),
             kept.peak * (1 - keptShare),
             kept.fineDb - aimDb,
             kept.fineDelay - keptDelay };
}

/** Each bound further inside than insideAims(), so that a search crosses the bounds it meets rather than stall on
    their edges. */
Aims furtherAims (const ShortFigures& kept, double heardDb)
{
    return { heardDb - furtherDb,
             inside (kept.shapeDb, keptDb + furtherShare * kept.shapeDb),
             inside (kept.wideShapeDb, keptWideDb + furtherShare * kept.wideShapeDb),
             inside (std::abs (kept.levelDb), keptDb + furtherShare * std::abs (kept.levelDb)),
             kept.above * (1 - furtherShare),
             inside (kept.delay, keptDelay * std::max (kept.delay, 1.0) + furtherShare * kept.delay),
             kept.first * (1 - furtherShare),
             kept.beyond * (1 - furtherShare),
             kept.peak * (1 - furtherShare),
             kept.fineDb - furtherDb,
             kept.fineDelay - keptDelay - furtherShare * kept.fineDelay };
}

/** `aims` with the delay aimed only nearerDelayShare as far inside its bound. */
Aims nearerDelay (const Aims& aims, const ShortFigures& kept)
{
    auto nearer = aims;
    nearer.delay = inside (kept.delay, nearerDelayShare * keptDelay * std::max (kept.delay, 1.0));
    return nearer;
}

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

/** The search over every sample of one response: its forms, the residuals of its figures with their gradients, and
    the normal equations of those past their aims. */
class ShortSearch
{
public:
    ShortSearch (const ShortForms& forms, std::size_t n, double scale, const ShortFigures& kept);

    std::optional<std::vector<double>> searched (const std::vector<double>& start, double heardDb, bool inSteps,
                                                 bool missed);

private:
    double evaluate (const std::vector<double>& y, bool withJacobian, const Aims& aims);
    void bandRows (const std::vector<double>& y, bool withJacobian, const Aims& aims);
    void timingRows (const std::vector<double>& y, bool withJacobian, const Aims& aims);
    void fineRows (const std::vector<double>& y, bool withJacobian, const Aims& aims);
    void fineBins (const std::vector<double>& y);
    double fineBandLevels (bool withJacobian);
    std::size_t nextTurn (std::size_t turn, std::size_t k) const;
    void delayRow (const ResponseFold::TimedForm& band, const std::vector<double>& y, double bound, bool withJacobian);
    void sampleRow (const std::vector<double>& y, std::size_t m, double bound, bool withJacobian);
    void row (double excess, double weight, double sign, const double* g, bool withJacobian);
    void linearise();
    bool stalled() const;
    bool dampedStep (double damping);
    bool descend (const std::vector<double>& from, const Aims& aiming, const Aims* meeting = nullptr);
    std::optional<std::vector<double>> atReferenceLevel();
    bool bandsInSteps (const std::vector<double>& start, const Aims& aims);

    const ShortForms& forms;
    const std::size_t n;
    const double scale; // of the samples, the band fold's norm
    const ShortFigures& kept;

    // The hinge residuals of every figure past its aim, from row r on, and their gradients in y; each heard band's
    // energy against the reference's in dB and its gradient, the level's gradient, and that of one form at a time;
    // and the level, the mean of the levelled bands in dB.
    const std::size_t numResiduals;
    std::vector<double> residuals, jacobian;
    std::size_t r = 0;
    std::vector<double> bandDb, bandGradients, gradient, levelGradient;
    double levelDb = 0;

    // The fine structure where the search is: the transform's bins over the fine bands, each band's energy against the
    // reference's in dB and its gradient.
    std::vector<double> fineRe, fineIm, fineBandDb, fineGradients;

    // The normal equations where the search is, of the residuals past their aims only, and a damped step.
    std::vector<double> normal, descent, damped, step;
    std::vector<std::size_t> active;

    std::vector<double> current, costs; // where the search is, and its cost at every try so far
    double cost = 0;
};

ShortSearch::ShortSearch (const ShortForms& forms, std::size_t n, double scale, const ShortFigures& kept)
    : forms (forms),
      n (n),
      scale (scale),
      kept (kept),
      numResiduals (forms.heard.size() + 2 + forms.timed.size() + 2 + n + forms.fine.bands.size()
                    + forms.fine.timed.size()),
      residuals (numResiduals),
      jacobian (numResiduals * n),
      bandDb (forms.heard.size()),
      bandGradients (bandDb.size() * n),
      gradient (n),
      levelGradient (n),
      fineRe (forms.fine.bands.empty() ? 0 : forms.fine.last - forms.fine.first + 1),
      fineIm (fineRe.size()),
      fineBandDb (forms.fine.bands.size()),
      fineGradients (fineBandDb.size() * n),
      normal (n * n),
      descent (n),
      damped (n * n),
      step (n)
{
    costs.reserve (iterations);
}

std::optional<std::vector<double>> ShortSearch::searched (const std::vector<double>& start, double heardDb,
                                                          bool inSteps, bool missed)
{
    const auto aims = insideAims (kept, heardDb);
    auto further = furtherAims (kept, heardDb);

    // Where the level or a shape of the folds replaced is finer than its margin, the search from the band fold both
    // aims and stops further inside every other bound too: the bands' levels are judged against each other, and
    // these bins may judge so fine a fold's shapes a little better than finer ones do.
    const bool finer = std::abs (kept.levelDb) <= keptDb || kept.shapeDb <= keptDb || kept.wideShapeDb <= keptWideDb;

    if (finer ? descend (start, further) : descend (start, aims))
        return current;

    // Where the search from the band fold stalls, caught between the bands and the figures, it starts again from where
    // the bands alone are met, at the reference's level: the bands are relative to the level, which a gain sets
    // without moving any of them. From there it aims each figure further inside its bound, so as to cross the bounds
    // it meets rather than stall on their edges.
    further.bandsOnly = true;

    if (descend (start, further, &aims))
        return current;

    further.bandsOnly = false;

    if (const auto banded = atReferenceLevel(); banded && descend (*banded, further, &aims))
        return current;

    // Where both stall, caught where the bands and the figures pull apart, the bands may yet come down by steps that
    // each leave every other figure within its aim, as a search held to all of them at once from the band fold does
    // not find.
    if (inSteps && bandsInSteps (start, aims))
        if (const auto stepped = current; descend (stepped, further, &aims))
            return current;

    // Where even those stall, it is mostly where the band fold's excess at the top of what is heard comes down only
    // against the first sample and the level, both at their bounds, with the bands below pressed to their aim: a
    // corner that every search from the band fold ends in. From the band fold with its top end smoothed away, or
    // turned over, the search comes at the top band from below and ends elsewhere, in folds that keep every figure.
    // Where the folds replaced are within the margin and only come later, these starts find folds that keep every
    // figure of theirs and of the band fold but come later, or keep the shapes and the first sample less well, than
    // the search for the band fold's timing that follows: held back there, so a very dark cabinet of 19 samples from
    // 176.4 kHz at 96 kHz keeps a fold 0.0005 samples earlier and a bright one of 36 from 96 kHz at 44.1 kHz its shape
    // 0.006 dB finer.
    if (inSteps && missed)
        for (const double depth : smoothingDepths)
            if (descend (smoothed (start, depth), aims))
                return current;

    // Where the band fold's timing is all but the finest the bands allow, as for a few taps cut to 58 samples from
    // 192 kHz at 44.1 kHz, the folds that bring its top band within the margin come only a few ten-thousandths of a
    // sample earlier than it: the steps find them where the delay is aimed only a fifth as far inside its bound.
    if (inSteps && missed && bandsInSteps (start, nearerDelay (aims, kept)))
        if (const auto stepped = current; descend (stepped, nearerDelay (aims, kept)))
            return current;

    // Where the band fold's first sample is at its bound and every search ends with it there, a start whose first
    // sample is well under it leads the search to another corner, where a later sample meets the peak instead.
    if (inSteps && missed)
        for (const double share : easedShares)
            if (descend (firstEased (start, share), aims))
                return current;

    return std::nullopt;
}

/** The sum of the squares of the residuals at y, with their gradients where asked for: those of the bands, the level
    and the energy above the file's Nyquist, of the delays, of the first sample, and of what may grow only so far. */
double ShortSearch::evaluate (const std::vector<double>& y, bool withJacobian, const Aims& aims)
{
    r = 0;
    std::fill (jacobian.begin(), jacobian.end(), 0.0);
    bandRows (y, withJacobian, aims);
    timingRows (y, withJacobian, aims);
    sampleRow (y, 0, aims.first, withJacobian);

    // What may grow only so far: the energy above the highest heard band, and every sample.
    const double energyBeyond = forms.beyond.energy (y, gradient);
    row (energyBeyond - aims.beyond, aboveWeight / std::max (kept.beyond, 1.0e-300), 1, gradient.data(), withJacobian);

    for (std::size_t m = 0; m < n; ++m)
        sampleRow (y, m, aims.peak, withJacobian);

    fineRows (y, withJacobian, aims);

    if (aims.bandsOnly)
        std::fill (residuals.begin() + static_cast<std::ptrdiff_t> (forms.heard.size()), residuals.end(), 0.0);

    double sum = 0;

    for (const double residual : residuals)
        sum += residual * residual;

    return std::isfinite (sum) ? sum : std::numeric_limits<double>::infinity();
}

/** Each heard band's miss relative to the level, the level, and the energy above the file's Nyquist. */
void ShortSearch::bandRows (const std::vector<double>& y, bool withJacobian, const Aims& aims)
{
    constexpr double dbPerLog = 10 / std::numbers::ln10;
    levelDb = 0;
    int levelled = 0;
    std::fill (levelGradient.begin(), levelGradient.end(), 0.0);

    for (std::size_t b = 0; b < forms.heard.size(); ++b)
    {
        const double energy = std::max (forms.heard[b].energy.energy (y, gradient), 1.0e-300);
        bandDb[b] = dbPerLog * std::log (energy / forms.heard[b].reference);

        for (std::size_t m = 0; m < n; ++m)
            bandGradients[b * n + m] = dbPerLog * gradient[m] / energy;

        if (forms.heard[b].levelled)
        {
            levelDb += bandDb[b];
            ++levelled;

            for (std::size_t m = 0; m < n; ++m)
                levelGradient[m] += bandGradients[b * n + m];
        }
    }

    levelDb /= levelled;

    for (auto& g : levelGradient)
        g /= levelled;

    for (std::size_t b = 0; b < forms.heard.size(); ++b)
    {
        const double miss = bandDb[b] - levelDb;
        const auto& band = forms.heard[b];
        const double bound = band.levelled ? std::min ({ aims.shapeDb, aims.wideShapeDb, aims.heardDb })
                             : band.wide   ? std::min (aims.wideShapeDb, aims.heardDb)
                                           : aims.heardDb;

        for (std::size_t m = 0; m < n; ++m)
            gradient[m] = bandGradients[b * n + m] - levelGradient[m];

        row (std::abs (miss) - bound, 1, std::copysign (1.0, miss), gradient.data(), withJacobian);
    }

    row (std::abs (levelDb) - aims.levelDb, 1, std::copysign (1.0, levelDb), levelGradient.data(), withJacobian);
    const double energyAbove = forms.above.energy (y, gradient);
    row (energyAbove - aims.aboveEnergy, aboveWeight / std::max (aims.aboveEnergy, 1.0e-300), 1, gradient.data(),
         withJacobian);
}

/** Each timed band's delay, the phase of its cross spectrum with the reference over its angular frequency. */
void ShortSearch::timingRows (const std::vector<double>& y, bool withJacobian, const Aims& aims)
{
    for (const auto& band : forms.timed)
        delayRow (band, y, aims.delay, withJacobian);
}

/** The delay of one band past `bound`. */
void ShortSearch::delayRow (const ResponseFold::TimedForm& band, const std::vector<double>& y, double bound,
                            bool withJacobian)
{
    double crossRe = 0, crossIm = 0;

    for (std::size_t m = 0; m < n; ++m)
    {
        crossRe += band.re[m] * y[m];
        crossIm += band.im[m] * y[m];
    }

    const double angle = std::atan2 (crossIm, crossRe), delay = std::abs (angle) / band.omega;
    residuals[r] = delayWeight * std::max (delay - bound, 0.0);

    if (withJacobian && residuals[r] > 0)
    {
        const double norm = crossRe * crossRe + crossIm * crossIm;

        for (std::size_t m = 0; m < n; ++m)
            jacobian[r * n + m] = delayWeight * std::copysign (1.0, angle)
                                  * (crossRe * band.im[m] - crossIm * band.re[m]) / norm / band.omega;
    }

    ++r;
}

/** Each twenty-fourth-octave band's miss relative to the level of those bands to 8 kHz, and the delay of each where the
    reference has content; nothing where the fine structure is left free. */
void ShortSearch::fineRows (const std::vector<double>& y, bool withJacobian, const Aims& aims)
{
    const auto& fine = forms.fine;

    if (!std::isfinite (aims.fineDb) || fine.bands.empty())
    {
        for (std::size_t i = 0; i < fine.bands.size() + fine.timed.size(); ++i)
            residuals[r++] = 0;

        return;
    }

    fineBins (y);
    const double fineLevel = fineBandLevels (withJacobian);

    for (std::size_t b = 0; b < fine.bands.size(); ++b)
    {
        const double miss = fineBandDb[b] - fineLevel;

        for (std::size_t m = 0; withJacobian && m < n; ++m)
            gradient[m] = fineGradients[b * n + m] - levelGradient[m];

        row (std::abs (miss) - aims.fineDb, 1, std::copysign (1.0, miss), gradient.data(), withJacobian);
    }

    for (const auto& band : fine.timed)
        delayRow (band, y, aims.fineDelay, withJacobian);
}

/** The transform of `y` over the fine bands' bins, into fineRe and fineIm. */
void ShortSearch::fineBins (const std::vector<double>& y)
{
    const auto& fine = forms.fine;

    for (auto k = fine.first; k <= fine.last; ++k)
    {
        double re = 0, im = 0;

        for (std::size_t m = 0, turn = 0; m < n; ++m, turn = nextTurn (turn, k))
        {
            re += y[m] * fine.cosines[turn];
            im -= y[m] * fine.sines[turn];
        }

        fineRe[k - fine.first] = re;
        fineIm[k - fine.first] = im;
    }
}

/** Each fine band's energy against the reference's in dB, into fineBandDb, with its gradient where asked for; the
    level, the mean of the levelled ones, with its gradient into levelGradient. */
double ShortSearch::fineBandLevels (bool withJacobian)
{
    constexpr double dbPerLog = 10 / std::numbers::ln10;
    const auto& fine = forms.fine;
    double fineLevel = 0;
    int levelled = 0;
    std::fill (levelGradient.begin(), levelGradient.end(), 0.0);

    for (std::size_t b = 0; b < fine.bands.size(); ++b)
    {
        const auto& band = fine.bands[b];
        const auto count = static_cast<double> (band.hi - band.lo);
        double energy = 0;

        for (auto k = band.lo; k < band.hi; ++k)
            energy += fineRe[k - fine.first] * fineRe[k - fine.first] + fineIm[k - fine.first] * fineIm[k - fine.first];

        energy = std::max (energy / count, 1.0e-300);
        fineBandDb[b] = dbPerLog * std::log (energy / band.reference);
        double* g = fineGradients.data() + b * n;

        if (withJacobian)
        {
            std::fill (g, g + n, 0.0);

            for (auto k = band.lo; k < band.hi; ++k)
            {
                const double re = fineRe[k - fine.first], im = fineIm[k - fine.first];

                for (std::size_t m = 0, turn = 0; m < n; ++m, turn = nextTurn (turn, k))
                    g[m] += re * fine.cosines[turn] - im * fine.sines[turn];
            }

            for (std::size_t m = 0; m < n; ++m)
                g[m] *= 2 * dbPerLog / (count * energy);
        }

        if (band.levelled)
        {
            fineLevel += fineBandDb[b];
            ++levelled;

            if (withJacobian)
                for (std::size_t m = 0; m < n; ++m)
                    levelGradient[m] += g[m];
        }
    }

    fineLevel /= std::max (levelled, 1);

    for (auto& g : levelGradient)
        g /= std::max (levelled, 1);

    return fineLevel;
}

/** The turn of bin `k` one sample on from `turn`, as an index into the fine forms' cosines and sines. */
std::size_t ShortSearch::nextTurn (std::size_t turn, std::size_t k) const
{
    const auto size = forms.fine.cosines.size();
    turn += k % size;
    return turn >= size ? turn - size : turn;
}

/** The magnitude of sample m past `bound`, relative to the band fold's norm. */
void ShortSearch::sampleRow (const std::vector<double>& y, std::size_t m, double bound, bool withJacobian)
{
    residuals[r] = firstWeight * std::max (std::abs (y[m]) - bound, 0.0) / scale;

    if (withJacobian && residuals[r] > 0)
        jacobian[r * n + m] = firstWeight * std::copysign (1.0, y[m]) / scale;

    ++r;
}

/** A figure `excess` past its aim, of gradient `sign` g. */
void ShortSearch::row (double excess, double weight, double sign, const double* g, bool withJacobian)
{
    residuals[r] = weight * std::max (excess, 0.0);

    if (withJacobian && residuals[r] > 0)
        for (std::size_t m = 0; m < n; ++m)
            jacobian[r * n + m] = weight * sign * g[m];

    ++r;
}

/** The normal equations where the search is and the direction of steepest descent, of the residuals past their aims
    only. */
void ShortSearch::linearise()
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
}

/** Whether the search has stalled where it is, by any of the three tests told where stalledSlope is set. */
bool ShortSearch::stalled() const
{
    const double slope = 2
                         * std::sqrt (std::inner_product (descent.begin(), descent.end(), descent.begin(), 0.0)
                                      * std::inner_product (current.begin(), current.end(), current.begin(), 0.0));
    const auto tries = std::ssize (costs);

    return slope < stalledSlope * cost
           || (tries >= stalledTries && cost > stalledFall * costs[static_cast<std::size_t> (tries - stalledTries)]);
}

/** The step of the normal equations under `damping`, damped in proportion to their own diagonal so that it does not
    hang on the scale of the samples; false where there is none. */
bool ShortSearch::dampedStep (double damping)
{
    const double largest = *std::max_element (normal.begin(), normal.end());
    damped = normal;
    step = descent;

    for (std::size_t i = 0; i < n; ++i)
        damped[i * n + i] += damping * std::max (normal[i * n + i], 1.0e-12 * largest);

    return largest > 0 && solveInPlace (damped, step, n);
}

/** From `from`, aimed at `aiming`, until it meets `meeting` (or else `aiming`) or stalls; whether it met them. */
bool ShortSearch::descend (const std::vector<double>& from, const Aims& aiming, const Aims* meeting)
{
    const auto met = [&] { return meeting ? evaluate (current, false, *meeting) <= metCost : cost <= metCost; };
    current = from;
    cost = evaluate (current, true, aiming);
    linearise();
    costs.clear();
    double damping = 1.0e-3;
    bool done = met();

    for (int iteration = 0; iteration < iterations && !done && cost > metCost && !stalled(); ++iteration)
    {
        costs.push_back (cost);

        if (!dampedStep (damping))
            break;

        auto tried = current;

        for (std::size_t i = 0; i < n; ++i)
            tried[i] += step[i];

        if (const double triedCost = evaluate (tried, true, aiming); triedCost < cost)
        {
            current = std::move (tried);
            cost = triedCost;
            linearise();
            damping = std::max (damping / 3, 1.0e-9);
            done = met();
        }
        else if ((damping *= 4) > stalledDamping)
            break;
    }

    return done && std::all_of (current.begin(), current.end(), [] (double sample) { return std::isfinite (sample); });
}

/** From `start`, the search with every figure aimed at `aims` but the bands, aimed at bandSteps steps from the worst
    miss of `start` down to theirs, each from where the last ended; false, without a search, where `start` misses by no
    more than their aim. */
bool ShortSearch::bandsInSteps (const std::vector<double>& start, const Aims& aims)
{
    evaluate (start, false, aims);
    double worst = 0;

    for (const double db : bandDb)
        worst = std::max (worst, std::abs (db - levelDb));

    if (!(worst > aims.heardDb))
        return false;

    current = start;

    auto stepped = aims;

    for (int step = 1; step <= bandSteps; ++step)
    {
        stepped.heardDb = worst * std::pow (aims.heardDb / worst, static_cast<double> (step) / bandSteps);
        const auto from = current;
        descend (from, stepped);
    }

    return true;
}

/** Where the search stopped, scaled to the reference's level, which moves none of the bands relative to it; nothing
    where no gain does. */
std::optional<std::vector<double>> ShortSearch::atReferenceLevel()
{
    double level = 0;
    int levelled = 0;

    for (const auto& band : forms.heard)
        if (band.levelled)
        {
            level += std::log (std::max (band.energy.energy (current, gradient), 1.0e-300) / band.reference);
            ++levelled;
        }

    const double gain = std::sqrt (std::exp (-level / levelled));

    if (!std::isfinite (gain))
        return std::nullopt;

    auto banded = current;

    for (auto& sample : banded)
        sample *= gain;

    return banded;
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

bool stepsBands (const ShortBands& bands)
{
    return bands.heardTop <= bands.targetRate / 2;
}

std::optional<std::vector<double>> shortFold (const std::vector<double>& start, const std::vector<double>& power,
                                              const std::vector<double>& re, const std::vector<double>& im,
                                              const ShortBands& bands, const ShortFigures& kept, double heardDb,
                                              bool missed)
{
    const auto n = start.size();

    if (n < 2 || n > static_cast<std::size_t> (shortFoldSamples) || power.empty())
        return std::nullopt;

    const auto forms = ResponseFold::shortForms (n, power, re, im, bands, std::isfinite (kept.fineDb));

    if (!forms)
        return std::nullopt;

    const double scale = std::sqrt (std::inner_product (start.begin(), start.end(), start.begin(), 0.0));

    if (!(scale > 0) || !std::isfinite (scale))
        return std::nullopt;

    return ShortSearch (*forms, n, scale, kept).searched (start, heardDb, stepsBands (bands), missed);
}
} // namespace dsp1d
