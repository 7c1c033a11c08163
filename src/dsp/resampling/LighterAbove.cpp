#include "dsp/resampling/LighterAbove.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/math/Dispatch.h"
#include "dsp/resampling/FineStructure.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/HeldCorrection.h"
#include "dsp/resampling/LinearSolves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>
#include <utility>

namespace dsp1d::ResponseFold
{
namespace
{
// The steps of the path, the rounds of the active set in each step, and the margin a top band is pressed to: a
// hundredth of a dB inside the heard bands' own, which the second order of a step may take it towards. A timed band may
// turn up to a thousandth inside the fold taken's worst delay.
constexpr int gaussNewtonSteps = 10, activeRounds = 4;
constexpr double aimInsideDb = 0.01, delayShare = 1.0e-3;

// Where the first sample moves too, it moves every bin alike, which the correction's span can barely answer in the
// lowest timed bands: a step is halved until the fold it gives is kept, at most this many times, and the timed bands
// are aimed a twentieth inside the worst delay, as the first order of a step leaves those bands a few hundredths past
// their rows' aim.
constexpr int halvings = 8;
constexpr double firstDelayShare = 0.05;

// Where whole steps of first order find no fold kept, each step is brought back onto the held figures before it is
// judged, by this many steps that take nothing off above the highest heard band and only aim the held rows again at
// the fold they step to: a step that takes a good share off above leaves the top bands and the wide shape further
// from their first order than any halving of it keeps.
constexpr int projections = 3;
constexpr double nearerTheLevel = 0.02;

// The weight of the bins up to the highest heard band against the change there, as a share of the energy above the
// Nyquist spread over them, relative to the response's own energy in each. A correction of the usual span moves the
// bands below this frequency all alike, so their rows are all but dependent and the solve's ridge leaves them a little
// off: the bins there weigh far more, so that it barely moves them.
constexpr double trustShare = 1, lowestMovedHz = 500, lowTrust = 1.0e6;

/** The sums of LighterAbove's turnedSum(): `count` bins' phasors p (real and imaginary parts, in place) turned by
    `turn` sample by sample through `span` samples, sum [m] the sum over the bins in their order of the real parts (or
    the imaginary ones) of w p at sample m. Four bins turn side by side and four samples at a time, each sample's sum
    adding the bins one after another, so that each sum has the same bits as turning one bin through every sample. */
inline void turnBins (std::size_t count, int span, bool imaginary, const std::array<const double*, 2>& w,
                      const std::array<const double*, 2>& turn, const std::array<double*, 2>& p, double* sum)
{
    constexpr int together = 4;
    for (int from = 0; from < span; from += together)
    {
        const int samples = std::min (together, span - from);
        std::array<double, together> sums {};
        std::size_t j = 0;

        for (; j + 4 <= count; j += 4)
        {
            Lanes wRe, wIm, turnRe, turnIm, re, im;
            std::memcpy (&wRe, w[0] + j, sizeof (Lanes));
            std::memcpy (&wIm, w[1] + j, sizeof (Lanes));
            std::memcpy (&turnRe, turn[0] + j, sizeof (Lanes));
            std::memcpy (&turnIm, turn[1] + j, sizeof (Lanes));
            std::memcpy (&re, p[0] + j, sizeof (Lanes));
            std::memcpy (&im, p[1] + j, sizeof (Lanes));

            for (int s = 0; s < samples; ++s)
            {
                const Lanes term = imaginary ? wRe * im + wIm * re : wRe * re - wIm * im;
                auto& of = sums[static_cast<std::size_t> (s)];
                of = (((of + term[0]) + term[1]) + term[2]) + term[3];
                const Lanes next = re * turnRe - im * turnIm;
                im = re * turnIm + im * turnRe;
                re = next;
            }

            std::memcpy (p[0] + j, &re, sizeof (Lanes));
            std::memcpy (p[1] + j, &im, sizeof (Lanes));
        }

        for (; j < count; ++j)
        {
            double re = p[0][j], im = p[1][j];

            for (int s = 0; s < samples; ++s)
            {
                sums[static_cast<std::size_t> (s)] +=
                    imaginary ? w[0][j] * im + w[1][j] * re : w[0][j] * re - w[1][j] * im;
                const double next = re * turn[0][j] - im * turn[1][j];
                im = re * turn[1][j] + im * turn[0][j];
                re = next;
            }

            p[0][j] = re;
            p[1][j] = im;
        }

        for (int s = 0; s < samples; ++s)
            sum[from + s] = sums[static_cast<std::size_t> (s)];
    }
}

/** A row that holds a figure of the fold to first order: its samples, scaled to unit length, and how far the figure
    moves along it. */
struct Row
{
    std::vector<double> samples;
    double slope = 0;
};

class Pass
{
public:
    Pass (const FoldJudge& judge, FFTKernel<double>& fft, const FoldJudge& finer, FFTKernel<double>& finerFft, int M,
          bool firstToo, double trust, bool projecting, double marginDb,
          const std::function<bool (const Judged&)>& keeps)
        : judge (judge),
          fft (fft),
          finer (finer),
          finerFft (finerFft),
          bands (judge.bands),
          first (firstToo ? 0 : 1),
          span (M + 1 - first),
          trust (trust),
          projecting (projecting),
          marginDb (marginDb),
          aimDb (marginDb - aimInsideDb),
          keeps (keeps),
          bins (judge.bins()),
          timed (timedBands (bands, finer.bins())),
          means (sixthOctaveMeans (judge.power, judge.binHz)),
          re (bins),
          im (bins),
          inverse (static_cast<std::size_t> (fft.size()))
    {
        // Each band below the top ones is held in parts no wider than half what the correction's span resolves, so
        // that a step moves no energy within a band where its own sum hides it.
        const double partHz = bands.targetRate / M / 2;

        for (const auto& band : heardBins (bands.heardTop, finer.binHz, finer.bins()))
        {
            const bool below = band.hz * FoldBands::halfSixth <= bands.shapedTop;
            const auto width = band.hi - band.lo + 1;
            const auto parts =
                below ? std::max<std::size_t> (
                    1, static_cast<std::size_t> (std::ceil (static_cast<double> (width) * finer.binHz / partHz)))
                      : 1;

            for (std::size_t part = 0; part < parts; ++part)
            {
                auto piece = band;
                piece.lo = band.lo + width * part / parts;
                piece.hi = band.lo + width * (part + 1) / parts - 1;
                heard.push_back (piece);
                held.push_back (below);
            }
        }

        for (const auto& band : heard)
            reference.push_back (band.in (finer.power));
    }

    /** The steps from `taken`; the fold kept is the one with the least above the Nyquist of every step that `keeps`
        takes and that the finer judge finds keeping every figure of the fold taken, or of `held` where that keeps one
        worse, to within `tolerance`. On the samples after the first, the steps go on from one that does not: each
        brings the held figures back to the fold taken's, so a path may come back within them. With the first sample
       too, each step is halved until its fold is kept, and the path ends at a step that no halving keeps. */
    std::optional<Judged> run (const Judged& taken, const Judged& held, double tolerance)
    {
        const auto finerTaken = finerOf (taken.y);
        const auto finerHeld = finerOf (held.y).first;
        aimed = bandEnergies (energies (finerTaken.second));
        levelDb = finerTaken.first.miss.levelDb;

        if (projecting)
        {
            aimNearerTheLevel();
            fineOfTaken = fineStructure (judge, Bins (fft, taken.y.data(), judge.judged));
            finerFineOfTaken = fineStructure (finer, finerTaken.second);
        }

        worstDelay = std::min (taken.delay, finerTaken.first.delay) * (1 - (first == 0 ? firstDelayShare : delayShare));
        firstBound = std::abs (taken.y[0]);
        const Against against { taken, finerTaken.first, finerHeld, tolerance };
        std::optional<Judged> best;
        auto y = taken.y;

        for (int step = 0; step < gaussNewtonSteps; ++step)
        {
            const Bins ofY (fft, y.data(), judge.judged);
            const Bins finerY (finerFft, y.data(), finer.judged);
            const auto change = correctionAt (ofY, finerY, taken.above, y[0]);

            if (!change)
                break;

            if (!(first == 1 && !projecting ? steppedAfterTheFirst (y, *change, against, best)
                                            : steppedHalving (y, *change, against, best)))
                break;
        }

        return best;
    }

private:
    /** What a step's fold is kept against: the fold taken, its finer judging and that of the fold held, and the
        tolerance within which the finer judge finds a figure kept. */
    struct Against
    {
        const Judged& taken;
        const Judged& finerTaken;
        const Judged& finerHeld;
        double tolerance;
    };

    /** The fold of `next` where it is kept and puts less above the Nyquist than every fold kept before it, `best`. */
    std::optional<Judged> kept (const std::vector<double>& next, const Against& against,
                                const std::optional<Judged>& best)
    {
        const Bins ofNext (fft, next.data(), judge.judged);
        auto found = judge (next, ofNext);

        if (!(std::abs (next[0]) <= firstBound && keeps (found)
              && found.above < (best ? best->above : against.taken.above)))
            return std::nullopt;

        if (projecting && !keepsTheFineStructureOfTaken (fineStructure (judge, ofNext), fineOfTaken))
            return std::nullopt;

        const auto [finerFound, finerBins] = finerOf (next);

        if (projecting && !keepsTheFineStructureOfTaken (fineStructure (finer, finerBins), finerFineOfTaken))
            return std::nullopt;

        if (keepsAsWellAsEither (finerFound, against.finerTaken, against.finerHeld, marginDb, against.tolerance)
            && finerFound.above < against.finerTaken.above && finerFound.beyond <= against.finerTaken.beyond)
            return found;

        return std::nullopt;
    }

    /** On the samples after the first, `y` takes the whole step `change`, and its fold is the best where it is kept.
        False where the step leaves a sample that is not finite, which ends the path. */
    bool steppedAfterTheFirst (std::vector<double>& y, const std::vector<double>& change, const Against& against,
                               std::optional<Judged>& best)
    {
        for (std::size_t m = 0; m < change.size(); ++m)
            y[m + 1] += change[m];

        projectBack (y, against.taken.above);

        if (!allFinite (y))
            return false;

        if (auto found = kept (y, against, best))
            best = std::move (found);

        return true;
    }

    /** With the first sample too, `y` takes the step `change`, halved until its fold is kept, which is then the best.
        False where no halving keeps one, which ends the path. */
    bool steppedHalving (std::vector<double>& y, const std::vector<double>& change, const Against& against,
                         std::optional<Judged>& best)
    {
        bool moved = false;
        double share = 1;

        for (int halving = 0; halving < halvings && !moved; ++halving, share /= 2)
        {
            auto next = y;

            for (std::size_t m = 0; m < change.size(); ++m)
                next[m + static_cast<std::size_t> (first)] += share * change[m];

            projectBack (next, against.taken.above);

            if (!allFinite (next))
                continue;

            if (auto found = kept (next, against, best))
            {
                y = std::move (next);
                best = std::move (found);
                moved = true;
            }
        }

        return moved;
    }

    /** Where the pass projects, the fold `y` a step has come to brought back onto the held figures: each band below
        the top ones again at the fold taken's energy, each top band and each timed band past its bound pressed back
        within it, and the first sample no higher than the fold taken's, by steps that aim at nothing above the highest
        heard band. `above` is the fold taken's energy above the Nyquist. Left as it is where a step cannot be
        solved. */
    void projectBack (std::vector<double>& y, double above)
    {
        if (!projecting)
            return;

        for (int round = 0; round < projections && allFinite (y); ++round)
        {
            const Bins ofY (fft, y.data(), judge.judged);
            const Bins finerY (finerFft, y.data(), finer.judged);
            const auto change = correctionAt (ofY, finerY, above, y[0], false);

            if (!change)
                return;

            for (std::size_t m = 0; m < change->size(); ++m)
                y[m + static_cast<std::size_t> (first)] += (*change)[m];
        }
    }

    std::pair<Judged, Bins> finerOf (const std::vector<double>& y)
    {
        Bins of (finerFft, y.data(), finer.judged);
        auto judged = finer (y, of);
        return { std::move (judged), std::move (of) };
    }

    bool isHeld (std::size_t band) const noexcept { return held[band]; }

    /** Whether the fine structure `of` comes no further from the response than the fold taken's, `taken`, in either
        figure: the steps brought back onto the held figures move energy within the bands they hold, where those of
        first order alone are refused before it shows. */
    static bool keepsTheFineStructureOfTaken (const FineStructure& of, const FineStructure& taken) noexcept
    {
        return of.magnitudeDb <= taken.magnitudeDb && of.delay <= taken.delay;
    }

    /** Where the pass projects, each band below the top ones aimed a share nearer the level than the fold taken puts
        it, all its parts alike: the shapes read on these bins and on the finer ones, which hold each band's energy to
        quadratures of their own, then keep the fold taken's on both where the steps hold the finer one's exactly. */
    void aimNearerTheLevel()
    {
        for (std::size_t from = 0; from < heard.size();)
        {
            auto to = from;
            double ofFold = 0, ofResponse = 0;

            for (; to < heard.size() && heard[to].hz == heard[from].hz; ++to)
            {
                ofFold += aimed[to];
                ofResponse += reference[to];
            }

            if (isHeld (from) && ofFold > 0 && ofResponse > 0)
            {
                const double off = 10 * std::log10 (ofFold / ofResponse) - levelDb;
                const double scale = std::pow (10.0, -nearerTheLevel * off / 10);

                for (auto j = from; j < to; ++j)
                    aimed[j] *= scale;
            }

            from = to;
        }
    }

    /** The phase within which a timed band keeps the fold taken's worst delay. */
    double phaseBound (std::size_t band) const noexcept
    {
        return worstDelay * 2 * std::numbers::pi * timed[band].hz / bands.targetRate;
    }

    std::vector<double> bandEnergies (const std::vector<double>& energy) const
    {
        std::vector<double> of;

        for (const auto& band : heard)
            of.push_back (band.in (energy));

        return of;
    }

    std::vector<double> phasesOf (const Bins& ofY) const
    {
        std::vector<double> phases;

        for (const auto& [hz, lo, hi] : timed)
        {
            const auto [crossRe, crossIm] = crossOver (ofY, finer.reference, lo, hi);
            phases.push_back (std::atan2 (crossIm, crossRe));
        }

        return phases;
    }

    /** The sum over the bins lo .. hi of the finer transform of w (k) exp (i theta_k m), for m = 1 .. M, by turning
        each bin's phasor sample by sample: its real parts, or its imaginary ones. All the bins turn side by side, and
        each sample's sum adds them in their order, four samples at a time: the same sums to the last bit as turning
        one bin through every sample, without each turn waiting on the one before. */
    template <typename Weight>
    std::vector<double> turnedSum (std::size_t lo, std::size_t hi, Weight&& weight, bool imaginary) const
    {
        std::vector<double> sum (static_cast<std::size_t> (span));

        if (hi < lo)
            return sum;

        const std::size_t count = hi - lo + 1;
        const double step = 2 * std::numbers::pi / finer.size;
        std::vector<double> wRe (count), wIm (count), turnRe (count), turnIm (count), pRe (count), pIm (count);

        for (std::size_t j = 0; j < count; ++j)
        {
            std::tie (wRe[j], wIm[j]) = weight (lo + j);
            turnRe[j] = std::cos (step * static_cast<double> (lo + j));
            turnIm[j] = std::sin (step * static_cast<double> (lo + j));
            pRe[j] = first == 0 ? 1.0 : turnRe[j];
            pIm[j] = first == 0 ? 0.0 : turnIm[j];
        }

        dispatch ([count, span = span, imaginary, w = std::array<const double*, 2> { wRe.data(), wIm.data() },
                   turn = std::array<const double*, 2> { turnRe.data(), turnIm.data() },
                   p = std::array { pRe.data(), pIm.data() }, sum = sum.data()]
                  { turnBins (count, span, imaginary, w, turn, p, sum); });
        return sum;
    }

    /** A gradient as a row of unit length and the change of its figure along it, which is its length. */
    static std::optional<Row> rowOf (std::vector<double> gradient)
    {
        const double length = std::sqrt (dot (gradient.data(), gradient.data(), gradient.size()));

        if (!(length > 0) || !std::isfinite (length))
            return std::nullopt;

        for (auto& sample : gradient)
            sample /= length;

        return Row { std::move (gradient), length };
    }

    /** The energy of a band, sum share |Y + C|^2, moves with each sample m of the correction by twice
        sum share Re (Y exp (i theta m)). */
    std::optional<Row> bandRow (const Bins& ofY, const HeardBins& band) const
    {
        auto gradient = turnedSum (
            band.lo, band.hi,
            [&] (std::size_t k) {
                return std::pair { 2 * band.shareOf (k) * ofY.re[k], 2 * band.shareOf (k) * ofY.im[k] };
            },
            false);
        return rowOf (std::move (gradient));
    }

    /** The phase of the cross spectrum X = sum Y conj (R) of a timed band moves with each sample m of the
        correction by -Im (sum X R exp (i theta m)) / |X|^2. */
    std::optional<Row> phaseRow (const Bins& ofY, const TimedBand& band) const
    {
        const auto& r = finer.reference;
        const auto cross = crossOver (ofY, r, band.lo, band.hi);
        const double crossRe = cross.first, crossIm = cross.second; // named, so that the lambda below may capture them
        const double norm = crossRe * crossRe + crossIm * crossIm;

        if (!(norm > 0))
            return std::nullopt;

        auto gradient = turnedSum (
            band.lo, band.hi,
            [&] (std::size_t k)
            {
                return std::pair { -(crossRe * r.re[k] - crossIm * r.im[k]) / norm,
                                   -(crossRe * r.im[k] + crossIm * r.re[k]) / norm };
            },
            true);
        return rowOf (std::move (gradient));
    }

    /** The change of a band's energy at the fold `ofY` under a correction whose transform is `ofC`, exactly. */
    static double changeOf (const Bins& ofY, const Bins& ofC, const HeardBins& band)
    {
        double change = 0;

        for (auto k = band.lo; k <= band.hi; ++k)
            change +=
                band.shareOf (k)
                * (2 * (ofY.re[k] * ofC.re[k] + ofY.im[k] * ofC.im[k]) + ofC.re[k] * ofC.re[k] + ofC.im[k] * ofC.im[k]);

        return change;
    }

    /** The correction of the fold whose transforms are `ofY` and `finerY` that takes the most off above the highest
        heard band, `above` the fold taken's energy above the Nyquist, against the change of the bins below weighed by
        trustShare: each part of a band below the top ones brought back to the fold taken's energy, to first order on
        the finer transform, and each timed band and each top band held where the step would take it past its bound,
        and the first sample, `y0` now, where it moves, held where the step would take it above the fold taken's. None
        where the constraints cannot be factored or the active sets do not settle. */
    std::optional<std::vector<double>> correctionAt (const Bins& ofY, const Bins& finerY, double above, double y0,
                                                     bool descending = true)
    {
        const auto R = normalLags (above);
        const auto b = descending ? aimedLags (ofY) : std::vector<double> (static_cast<std::size_t> (span));
        const auto energy = bandEnergies (energies (finerY));
        Held held;
        holdTheBandsBelow (held, finerY, energy);
        const auto phases = phasesOf (finerY);
        holdTheTurnsPast (held, finerY, phases);

        for (int round = 0; round < activeRounds; ++round)
        {
            const HeldCorrection correction (R, held.rows);

            if (!correction.isSound())
                return std::nullopt;

            auto change = correction.solve (b, held.targets);
            const auto ofC = transformOf (change);
            const bool topsWithin = pressTheTops (held, finerY, ofC, energy);
            const bool turnsWithin = pressTheTurns (held, finerY, ofC, phases);
            const bool firstWithin = pressTheFirst (held, change, y0);

            if (topsWithin && turnsWithin && firstWithin)
                return change;
        }

        return std::nullopt;
    }

    /** The rows a correction holds, each with the change along it aimed at, and the top bands, the timed bands and
        the first sample still watched: the rows of those are worked out only where a step would take one past its
        bound, as few do. */
    struct Held
    {
        std::vector<std::vector<double>> rows;
        std::vector<double> targets;
        std::vector<bool> watchedTops, watchedTurns;
        bool watchedFirst = true;

        void hold (double target, std::vector<double>&& row)
        {
            targets.push_back (target);
            rows.push_back (std::move (row));
        }
    };

    /** The lags of the normal equations of the weighted least squares, the inverse transform of the weights: the bins
        above the highest heard band weigh one, those below trustShare of `above` spread over them, relative to the
        response's own energy in each, and far more below lowestMovedHz. */
    std::vector<double> normalLags (double above)
    {
        const double floor = 1.0e-6 * *std::max_element (means.begin(), means.end());
        std::size_t below = 0;

        for (std::size_t k = 0; k < bins; ++k)
            below += judge.hzOf (k) <= bands.fitTop ? 1 : 0;

        const double spread = trust * trustShare * above / static_cast<double> (std::max<std::size_t> (below, 1));

        for (std::size_t k = 0; k < bins; ++k)
        {
            const double hz = judge.hzOf (k);
            re[k] =
                hz > bands.fitTop ? 1.0 : (hz < lowestMovedHz ? lowTrust : 1.0) * spread / std::max (means[k], floor);
            im[k] = 0;
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());
        std::vector<double> R (inverse.begin(), inverse.begin() + span);
        R[0] *= 1 + normalRidge;
        return R;
    }

    /** The right-hand side of the normal equations: the inverse transform of the weights times the change aimed at,
        all of the fold `ofY` above the highest heard band. */
    std::vector<double> aimedLags (const Bins& ofY)
    {
        for (std::size_t k = 0; k < bins; ++k)
        {
            const bool beyond = judge.hzOf (k) > bands.fitTop;
            re[k] = beyond ? -ofY.re[k] : 0.0;
            im[k] = beyond ? -ofY.im[k] : 0.0;
        }

        fft.inverseRawSplit (inverse.data(), re.data(), im.data());
        return std::vector<double> (inverse.begin() + first, inverse.begin() + first + span);
    }

    /** Each part of a band below the top ones held to the fold taken's energy from its `energy` at the fold
        `finerY`, to first order; each top band watched where both that energy and the response's there are above
        nothing. */
    void holdTheBandsBelow (Held& held, const Bins& finerY, const std::vector<double>& energy) const
    {
        held.watchedTops.resize (heard.size());

        for (std::size_t j = 0; j < heard.size(); ++j)
            if (isHeld (j))
            {
                if (auto row = bandRow (finerY, heard[j]))
                    held.hold ((aimed[j] - energy[j]) / row->slope, std::move (row->samples));
            }
            else
                held.watchedTops[j] = reference[j] > 0 && energy[j] > 0;
    }

    /** Each timed band whose turn, `phases` at the fold `finerY`, is past its bound held back to it, to first order;
        the others watched. */
    void holdTheTurnsPast (Held& held, const Bins& finerY, const std::vector<double>& phases) const
    {
        held.watchedTurns.resize (timed.size());

        for (std::size_t j = 0; j < timed.size(); ++j)
        {
            if (std::abs (phases[j]) < phaseBound (j))
            {
                held.watchedTurns[j] = true;
                continue;
            }

            if (auto row = phaseRow (finerY, timed[j]))
                held.hold ((std::copysign (phaseBound (j), phases[j]) - phases[j]) / row->slope,
                           std::move (row->samples));
        }
    }

    /** Each top band still watched that the correction whose transform is `ofC` takes past aimDb, pressed to the
        margin it would cross, to first order along its row. True where none is. */
    bool pressTheTops (Held& held, const Bins& finerY, const Bins& ofC, const std::vector<double>& energy) const
    {
        bool within = true;

        for (std::size_t j = 0; j < heard.size(); ++j)
        {
            if (!held.watchedTops[j])
                continue;

            const double db = 10 * std::log10 (energy[j] / reference[j]) - levelDb;
            const double after = energy[j] + changeOf (finerY, ofC, heard[j]);
            const double dbAfter = after > 0 ? 10 * std::log10 (after / reference[j]) - levelDb : -aimDb - 1;

            if (std::abs (dbAfter) <= aimDb)
                continue;

            held.watchedTops[j] = false;
            auto row = bandRow (finerY, heard[j]);

            if (!row)
                continue;

            const double bound = dbAfter > 0 ? aimDb : -aimDb;
            within = false;
            held.hold (energy[j] * (std::pow (10.0, (bound - db) / 10) - 1) / row->slope, std::move (row->samples));
        }

        return within;
    }

    /** Each timed band still watched that the correction whose transform is `ofC` turns past its bound, held to the
        bound it would cross, from its turn `phases` at the fold `finerY`. True where none is. */
    bool pressTheTurns (Held& held, const Bins& finerY, const Bins& ofC, const std::vector<double>& phases) const
    {
        bool within = true;

        for (std::size_t j = 0; j < timed.size(); ++j)
        {
            if (!held.watchedTurns[j])
                continue;

            // The cross spectrum is linear in the fold, so its turn under the step is exact.
            const auto [crossRe, crossIm] = crossOver (finerY, finer.reference, timed[j].lo, timed[j].hi);
            const auto [changeRe, changeIm] = crossOver (ofC, finer.reference, timed[j].lo, timed[j].hi);
            const double after = std::atan2 (crossIm + changeIm, crossRe + changeRe);

            if (std::abs (after) <= phaseBound (j))
                continue;

            held.watchedTurns[j] = false;
            auto row = phaseRow (finerY, timed[j]);

            if (!row)
                continue;

            within = false;
            held.hold (std::remainder (std::copysign (phaseBound (j), after) - phases[j], 2 * std::numbers::pi)
                           / row->slope,
                       std::move (row->samples));
        }

        return within;
    }

    /** Where the first sample moves and `change` would take it, `y0` now, above the fold taken's, held there once.
        True where it is not. */
    bool pressTheFirst (Held& held, const std::vector<double>& change, double y0) const
    {
        if (!(first == 0 && held.watchedFirst && std::abs (y0 + change[0]) > firstBound))
            return true;

        held.watchedFirst = false;
        std::vector<double> row (static_cast<std::size_t> (span));
        row[0] = 1;
        held.hold (std::copysign (firstBound, y0) - y0, std::move (row));
        return false;
    }

    Bins transformOf (const std::vector<double>& c)
    {
        std::vector<double> padded (static_cast<std::size_t> (finer.judged));
        std::copy (c.begin(), c.end(), padded.begin() + first);
        return Bins (finerFft, padded.data(), finer.judged);
    }

    const FoldJudge& judge;
    FFTKernel<double>& fft;
    const FoldJudge& finer;
    FFTKernel<double>& finerFft;
    const FoldBands& bands;
    const int first, span; // the correction moves the samples first .. M, span of them
    const double trust;    // the weight of the change below the highest heard band, as a multiple of trustShare
    const bool projecting; // each step brought back onto the held figures before it is judged
    const double marginDb; // what every heard band is held within, in dB
    const double aimDb;    // what each top band is aimed within: a hundredth of a dB inside that
    const std::function<bool (const Judged&)>& keeps;
    const std::size_t bins;
    std::vector<HeardBins> heard; // the top bands, and the parts of every band below them
    std::vector<bool> held;
    const std::vector<TimedBand> timed;
    const std::vector<double> means;
    std::vector<double> reference;               // the response's energy in each heard band, on the finer transform
    std::vector<double> aimed;                   // the fold taken's energy in each
    double levelDb = 0;                          // the fold taken's level against the response's
    double worstDelay = 0;                       // a little inside its worst delay, in samples
    double firstBound = 0;                       // the magnitude of its first sample
    FineStructure fineOfTaken, finerFineOfTaken; // its fine structure on the judge's bins and on the finer ones
    std::vector<double> re, im, inverse;
};
} // namespace

std::optional<Judged> lighterAbove (const FoldJudge& judge, FFTKernel<double>& fft, const FoldJudge& finer,
                                    FFTKernel<double>& finerFft, const Judged& taken, int M, bool firstToo,
                                    const Judged& held, double tolerance, double trust, bool projecting,
                                    double marginDb, const std::function<bool (const Judged&)>& keeps)
{
    if (M < 1 || M >= judge.judged)
        return std::nullopt;

    return Pass (judge, fft, finer, finerFft, M, firstToo, trust, projecting, marginDb, keeps)
        .run (taken, held, tolerance);
}
} // namespace dsp1d::ResponseFold
