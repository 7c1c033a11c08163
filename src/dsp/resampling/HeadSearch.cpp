#include "dsp/resampling/HeadSearch.h"

#include "dsp/fft/FFTKernel.h"
#include "dsp/math/Dispatch.h"
#include "dsp/resampling/BandMeasures.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/LinearSolves.h"
#include "dsp/resampling/PositiveDefinite.h"
#include "dsp/resampling/QuadraticProgramme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <span>
#include <utility>

namespace dsp1d::ResponseFold
{
namespace
{
constexpr double levelTopHz = 8001, wideShapeTopHz = 16001;

// How far apart, in samples, readings of a low band's delay against another reference may lie from these.
constexpr double readingsApart = 2.5e-4;
constexpr double dbPerNeper = 10 / std::numbers::ln10; // d (10 log10 E) = dbPerNeper dE / E

// The programme: each step tries at most this many shortenings of its step; a step that gains less than this share
// of the objective, feasible, ends it. The trust region starts at this share of the largest sample it moves, grows by
// this factor after a whole step that reaches it, and stops when it shrinks below this share of its start. Every other
// step of a search on its way is often one the region grew too far for: a very dark cabinet from 38.9 kHz at 48 kHz
// had come to 0.943 of the energy above the Nyquist it started from at the twelfth step, and to 0.922 at the 34th; a
// smooth one from 38.5 kHz at 48 kHz first came within every bound at the 17th.
constexpr int shortenings = 5, corrections = 3;
constexpr double leastGainShare = 1.0e-7, firstRegionShare = 0.005, leastRegionShare = 1.0e-3, regionGrowth = 2;

// The elastic variable's weight against what the violation costs the merit, and the touch of curvature that keeps
// its programme's Hessian positive definite.
constexpr double elasticWeight = 10, elasticCurvature = 1.0e-12;

// The l1 merit weighs each unit over a bound (a dB, a sample, a share of an energy) at least as this many times the
// energy above the Nyquist of the start: the bounds are met first, the energy traded after.
constexpr double firstMeritWeight = 1.0e3;

// Each constraint is aimed this far inside its bound (in dB, samples or shares of an energy), so that the steps, which
// come to their aims only in the limit, keep the bounds themselves; a step outside them is taken where it leaves this
// share of the violation or less.
constexpr double boundsAim = 5.0e-7, restoredShare = 0.9;

// A timed band held to a cone narrower than twice the aim (a band held at its own delay, which lies within the aim of
// its time) is aimed no further inside either side than this share of the cone's width: aimed a whole aim inside both,
// the band has no place left between its two sides, the programme's step is feasible only where it takes none of the
// violation off, and that set has no interior for the step's solve to converge in. A bare impulse from 38.6 kHz at
// 48 kHz held bands within 5e-7 samples of their time on their side in its heads with the first sample, and within
// 1.2e-8 and 1.8e-7 samples either side in the search from its crossing head: the first step of each failed.
constexpr double narrowConeAimShare = 0.25;

// A held bin's change is read along this many directions, each both ways: held within the polygon of twice as many
// sides, whose inner circle is cos (pi / 8) of its bound.
constexpr std::size_t movedDirections = 4;

// A constraint is a row of a step's programme from the first where the region reaches its bound, or where it lies
// this near it (in dB or shares of an energy, or samples for a timed band); any other the step crosses becomes one.
constexpr double nearlyHeld = 1.0e-3, nearlyTimed = 1.0e-4;

/** A contiguous run of bins and the share of the first and last that counts: a band, or all bins above a frequency. */
struct Range
{
    std::size_t lo, hi;
    double loShare = 1, hiShare = 1;

    double shareOf (std::size_t k) const noexcept { return k == lo ? loShare : k == hi ? hiShare : 1.0; }
};

/** The sums over each of `ranges` of a vector of `width` per bin, each bin by its share (perBin (k, out) adds bin k's
    vector to out): each run between the ranges' edges is summed once, with the first and last bin of every range
    apart, so that no range is a difference of sums, which would lose a faint band's digits to the bright ones below. */
template <typename PerBin>
std::vector<std::vector<double>> rangeSums (const std::vector<Range>& ranges, std::size_t width, const PerBin& perBin)
{
    if (ranges.empty())
        return {};

    std::vector<std::size_t> points;

    for (const auto& r : ranges)
        points.insert (points.end(), { r.lo, r.lo + 1, r.hi, r.hi + 1 });

    std::ranges::sort (points);
    points.erase (std::unique (points.begin(), points.end()), points.end());
    const auto runs = points.size() - 1;

    // Only the runs some range covers are summed.
    std::vector<int> cover (runs + 1);

    for (const auto& r : ranges)
    {
        ++cover[static_cast<std::size_t> (std::ranges::lower_bound (points, r.lo) - points.begin())];
        --cover[static_cast<std::size_t> (std::ranges::lower_bound (points, r.hi + 1) - points.begin())];
    }

    std::vector<std::vector<double>> ofRun (runs);

    for (std::size_t s = 0, covering = 0; s < runs; ++s)
    {
        covering = static_cast<std::size_t> (static_cast<long> (covering) + cover[s]);

        if (covering == 0)
            continue;

        ofRun[s].assign (width, 0.0);

        for (auto k = points[s]; k < points[s + 1]; ++k)
            perBin (k, ofRun[s].data());
    }

    std::vector<std::vector<double>> sums;

    for (const auto& r : ranges)
    {
        std::vector<double> sum (width);

        for (auto s = static_cast<std::size_t> (std::ranges::lower_bound (points, r.lo) - points.begin());
             s < runs && points[s] <= r.hi; ++s)
        {
            const double share = points[s + 1] - points[s] == 1 ? r.shareOf (points[s]) : 1.0;

            for (std::size_t i = 0; i < width; ++i)
                sum[i] += share * ofRun[s][i];
        }

        sums.push_back (std::move (sum));
    }

    return sums;
}

/** t (d) = sum over the range's bins k, each by its share, of cos (2 pi k d / N), d = 0 .. M - 1: the first row of the
    Toeplitz form of a range's energy in the samples, by the closed form of the Dirichlet kernel. */
std::vector<double> toeplitzOf (const Range& r, int N, int M)
{
    std::vector<double> t (static_cast<std::size_t> (M));

    for (int d = 0; d < M; ++d)
    {
        const double phi = 2 * std::numbers::pi * d / N;
        const auto at = [phi] (std::size_t k) { return std::cos (static_cast<double> (k) * phi); };
        const double lo = static_cast<double> (r.lo), hi = static_cast<double> (r.hi);
        double sum = d == 0 ? hi - lo + 1
                            : (std::sin ((hi + 0.5) * phi) - std::sin ((lo - 0.5) * phi)) / (2 * std::sin (phi / 2));

        if (r.lo == r.hi)
            sum = r.loShare * at (r.lo);
        else
            sum += (r.loShare - 1) * at (r.lo) + (r.hiShare - 1) * at (r.hi);

        t[static_cast<std::size_t> (d)] = sum;
    }

    return t;
}

/** An energy as a quadratic form in the head x of M samples: E = c + 2 b'x + x'Tx, T (n, m) = t (|n - m|), kept as
    `both`, t (M - 1) .. t (1), t (0) .. t (M - 1), so that row n of T is both [M - 1 - n ..] and runs forwards. */
struct EnergyForm
{
    double c = 0;
    std::vector<double> b, both;
};

/** t (M - 1) .. t (1), t (0) .. t (M - 1). */
std::vector<double> bothSides (const std::vector<double>& t)
{
    std::vector<double> both (t.rbegin(), t.rend() - (t.empty() ? 0 : 1));
    both.insert (both.end(), t.begin(), t.end());
    return both;
}

/** A cross spectrum as a linear form in the head: C = c + sum x_n p_n, as real and imaginary parts. */
struct CrossForm
{
    double re = 0, im = 0;
    std::vector<double> pRe, pIm;
};

/** Row n of T (at both + M - 1 - n) times x for n in [from, from + G), each summed over x in order: side by side, four
    rows a lane each, the lanes of a load holding rows from + 3 .. from. */
template <std::size_t G>
inline void toeplitzRows (const double* both, const double* x, std::size_t M, std::size_t from, double* out)
{
    std::array<Lanes, G> sums {};
    const double* last = both + (M - 1 - from - (4 * G - 1));

    for (std::size_t m = 0; m < M; ++m)
    {
        // Unrolled, so that the sums stay in registers.
#pragma GCC unroll 4
        for (std::size_t s = 0; s < G; ++s)
        {
            Lanes lanes;
            std::memcpy (&lanes, last + m + 4 * (G - 1 - s), sizeof (lanes));
            sums[s] += lanes * x[m];
        }
    }

    for (std::size_t s = 0; s < G; ++s)
        for (std::size_t l = 0; l < 4; ++l)
            out[from + 4 * s + l] = sums[s][3 - l];
}

/** T x for the Toeplitz form kept as `both`. */
void toeplitzTimes (const std::vector<double>& both, const std::vector<double>& x, std::vector<double>& out)
{
    dispatch (
        [M = x.size(), t = both.data(), x = x.data(), out = out.data()]
        {
            std::size_t n = 0;

            for (; n + 16 <= M; n += 16)
                toeplitzRows<4> (t, x, M, n, out);

            for (; n + 4 <= M; n += 4)
                toeplitzRows<1> (t, x, M, n, out);

            for (; n < M; ++n)
            {
                const double* row = t + (M - 1 - n);
                double sum = 0;

                for (std::size_t m = 0; m < M; ++m)
                    sum += row[m] * x[m];

                out[n] = sum;
            }
        });
}

/** H (n, m) += w T (n, m), M by M, rows, for the Toeplitz form kept as `both`. */
inline void addTimesToeplitz (double* H, const double* both, std::size_t M, double w)
{
    for (std::size_t n = 0; n < M; ++n)
    {
        double* Hn = H + n * M;
        const double* row = both + (M - 1 - n);

        for (std::size_t m = 0; m < M; ++m)
            Hn[m] += w * row[m];
    }
}

/** The value and gradient of an energy form at x. */
double energyAt (const EnergyForm& e, const std::vector<double>& x, std::vector<double>& gradient)
{
    toeplitzTimes (e.both, x, gradient);
    double value = e.c;

    for (std::size_t n = 0; n < x.size(); ++n)
    {
        value += x[n] * (2 * e.b[n] + gradient[n]);
        gradient[n] = 2 * (e.b[n] + gradient[n]);
    }

    return value;
}

/** A reading's bands as forms, and where each figure of it counts. */
struct ReadingForms
{
    struct Band
    {
        EnergyForm energy;
        double ofReference;
        bool levelled, wide;
        double most = std::numeric_limits<double>::infinity();
    };

    struct Timed
    {
        CrossForm cross;
        double omega; // radians a sample at its centre
        double side;  // +1 where the start's phase leads the reference's, else -1
        double scale; // the start's cross spectrum's magnitude
        double delay; // how late it may come, in samples
        bool eitherSide;
    };

    struct Moved
    {
        // The change's part in bin k in each of movedDirections directions, sum over n of (x_n - start_n) p_n, and
        // the most it may come to.
        std::array<std::vector<double>, movedDirections> p;
        std::array<double, movedDirections> off;
        double most;
    };

    std::vector<Band> bands;
    std::vector<Timed> timed;
    std::vector<Moved> moved;
    EnergyForm above, beyond;
    HeadBounds bounds;
    std::size_t levelled = 0;
};

/** One judge's transform of the fold without its head (its `M` samples from `from`, 0 or 1), and the sums over its bins
    that the forms of every reading on it are made of: each bin's part of each form is found once for all of them. */
class OneTransform
{
public:
    OneTransform (const std::vector<double>& start, int from, int M, const std::vector<const HeadReading*>& on)
        : start (start),
          on (on),
          judge (*on.front()->judge),
          N (judge.size),
          last (judge.bins() - 1),
          Mu (static_cast<std::size_t> (M)),
          offset (static_cast<std::size_t> (from)),
          from (from),
          Y (*on.front()->fft, withoutTheHead().data(), judge.judged)
    {
        countTheRanges();
        energySums = rangeSums (energies, Mu + 1, [this] (std::size_t k, double* out) { addEnergyOf (k, out); });
        crossSums = rangeSums (crosses, 2 * Mu + 2, [this] (std::size_t k, double* out) { addCrossOf (k, out); });
    }

    /** Each reading's forms into its own of `into`. */
    void formsInto (std::vector<ReadingForms*>& into) const
    {
        std::size_t e = 0, c = 0;

        for (std::size_t r = 0; r < on.size(); ++r)
        {
            auto& forms = *into[r];
            const auto& reading = *on[r];
            forms.bounds = reading.bounds;
            forms.above = energyForm (aboveAt);
            forms.beyond = energyForm (aboveAt + 1);
            heardBandsInto (forms, reading, e);
            timedBandsInto (forms, reading, c);
            heldBinsInto (forms, reading);
        }
    }

private:
    /** The start with the head's samples zero: what the fold is without the head. */
    std::vector<double> withoutTheHead() const
    {
        auto fixed = start;
        std::fill (fixed.begin() + from, fixed.begin() + from + static_cast<int> (Mu), 0.0);
        return fixed;
    }

    /** The ranges whose energy each reading counts, its heard bands in turn, then all above the file's Nyquist and all
        above the highest heard band; and the ranges of its timed bands. */
    void countTheRanges()
    {
        std::size_t firstAbove = 0, firstBeyond = 0;

        while (firstAbove <= last && judge.hzOf (firstAbove) < judge.bands.fileNyquist)
            ++firstAbove;

        while (firstBeyond <= last && !(judge.hzOf (firstBeyond) > judge.bands.fitTop))
            ++firstBeyond;

        for (const auto* reading : on)
        {
            for (const auto& band : reading->heard)
                energies.push_back ({ band.lo, band.hi, band.loShare, band.hiShare });

            for (const auto& band : reading->timed)
                crosses.push_back ({ band.lo, band.hi });
        }

        aboveAt = energies.size();
        energies.push_back ({ std::min (firstAbove, last), last });
        energies.push_back ({ std::min (firstBeyond, last), last });
    }

    // The head's n-th sample (n from 1) is sample n - 1 + from of the fold: with the first sample in it, the first
    // term is not turned.
    bool turnsAt (std::size_t n) const { return n > 1 || from > 0; }

    std::pair<double, double> turnsOf (std::size_t k) const
    {
        const double theta = 2 * std::numbers::pi * static_cast<double> (k) / N;
        return std::pair { std::cos (theta), -std::sin (theta) };
    }

    // Bin k adds |Y|^2 and Re (conj (Y) e^{-i theta n}) for each sample n of the head.
    void addEnergyOf (std::size_t k, double* out) const
    {
        const auto [cr, ci] = turnsOf (k);
        double zr = Y.re[k], zi = -Y.im[k];
        out[0] += zr * zr + zi * zi;

        for (std::size_t n = 1; n <= Mu; ++n)
        {
            if (turnsAt (n))
            {
                const double r = zr * cr - zi * ci;
                zi = zr * ci + zi * cr;
                zr = r;
            }

            out[n] += zr;
        }
    }

    // Bin k adds Y conj (R) and e^{-i theta n} conj (R) for each sample n of the head.
    void addCrossOf (std::size_t k, double* out) const
    {
        const auto& R = judge.reference;
        const auto [cr, ci] = turnsOf (k);
        out[0] += Y.re[k] * R.re[k] + Y.im[k] * R.im[k];
        out[1] += Y.im[k] * R.re[k] - Y.re[k] * R.im[k];
        double zr = R.re[k], zi = -R.im[k];

        for (std::size_t n = 1; n <= Mu; ++n)
        {
            if (turnsAt (n))
            {
                const double r = zr * cr - zi * ci;
                zi = zr * ci + zi * cr;
                zr = r;
            }

            out[2 * n] += zr;
            out[2 * n + 1] += zi;
        }
    }

    EnergyForm energyForm (std::size_t i) const
    {
        const auto& s = energySums[i];
        return EnergyForm { s[0], std::vector<double> (s.begin() + 1, s.end()),
                            bothSides (toeplitzOf (energies[i], N, static_cast<int> (Mu))) };
    }

    /** The reading's heard bands, from the `e`-th range on, each with where it counts in the level and the shapes. */
    void heardBandsInto (ReadingForms& forms, const HeadReading& reading, std::size_t& e) const
    {
        for (const auto& band : reading.heard)
        {
            const double ofReference = band.in (judge.power);
            auto energy = energyForm (e++);

            // The judge leaves out a band with no energy in either, as this does.
            if (!(ofReference > 0) || !(energy.c > 0 || ofReference > 0))
                continue;

            const bool levelled = band.hz < levelTopHz;
            forms.levelled += levelled ? 1 : 0;
            forms.bands.push_back ({ std::move (energy), ofReference, levelled,
                                     band.hz < std::min (wideShapeTopHz, judge.bands.timingTop) });
        }
    }

    /** The reading's timed bands, from the `c`-th cross range on, each with the side of its time the start has it and
        how late it may come. */
    void timedBandsInto (ReadingForms& forms, const HeadReading& reading, std::size_t& c) const
    {
        for (const auto& band : reading.timed)
        {
            const auto& s = crossSums[c++];
            CrossForm cross { s[0], s[1], std::vector<double> (Mu), std::vector<double> (Mu) };

            for (std::size_t n = 0; n < Mu; ++n)
            {
                cross.pRe[n] = s[2 * n + 2];
                cross.pIm[n] = s[2 * n + 3];
            }

            double re = cross.re, im = cross.im;

            for (std::size_t n = 0; n < Mu; ++n)
            {
                re += start[n + offset] * cross.pRe[n];
                im += start[n + offset] * cross.pIm[n];
            }

            // Each band comes no later than the later of its delay in the start and the bound less twice as far as
            // readings against another reference may lie apart: pressed onto the bound, a band that lay well
            // inside it may read later than the start's latest band there.
            const double omega = 2 * std::numbers::pi * band.hz / judge.bands.targetRate;
            const double delay = std::min (reading.bounds.delay, std::max (std::abs (std::atan2 (im, re)) / omega,
                                                                           reading.bounds.delay - 2 * readingsApart));
            forms.timed.push_back (
                { std::move (cross), omega, im >= 0 ? 1.0 : -1.0, std::hypot (re, im), delay, reading.eitherSide });
        }
    }

    // The change in bin k, sum over n of (x_n - start_n) e^{-i theta n}, read along each direction e^{i alpha}.
    void heldBinsInto (ReadingForms& forms, const HeadReading& reading) const
    {
        for (const auto& held : reading.held)
        {
            const auto k = std::min (held.k, last);
            const auto [cr, ci] = turnsOf (k);
            ReadingForms::Moved moved { {}, {}, std::max (held.most, 0.0) };

            for (std::size_t j = 0; j < movedDirections; ++j)
            {
                const double alpha = std::numbers::pi * static_cast<double> (j) / movedDirections;
                double zr = std::cos (alpha), zi = -std::sin (alpha);
                moved.p[j].resize (Mu);
                moved.off[j] = 0;

                for (std::size_t n = 0; n < Mu; ++n)
                {
                    if (turnsAt (n + 1))
                    {
                        const double r = zr * cr - zi * ci;
                        zi = zr * ci + zi * cr;
                        zr = r;
                    }

                    moved.p[j][n] = zr;
                    moved.off[j] -= zr * start[n + offset];
                }
            }

            if (moved.most > 0)
                forms.moved.push_back (std::move (moved));
        }
    }

    const std::vector<double>& start;
    const std::vector<const HeadReading*>& on;
    const FoldJudge& judge;
    const int N;
    const std::size_t last, Mu, offset;
    const int from;
    const Bins Y; // made by withoutTheHead(), so declared after the start, the head's length and where it starts
    std::vector<Range> energies, crosses;
    std::size_t aboveAt = 0;
    std::vector<std::vector<double>> energySums, crossSums;
};

/** What a constraint is of, so that its curvature can be put in the Hessian of the Lagrangian. */
enum class Holds
{
    bandAbove, // a band's difference less the level, over its bound
    bandBelow, // the level less a band's difference, over its bound
    levelAbove,
    levelBelow,
    timedLate,  // a timed band's phase past its bound on its side, or by its sign the other
    timedSide,  // a timed band's phase on the other side
    beyondOver, // the energy above the highest heard band, as a share over its bound
    aboveOver,  // the energy above the Nyquist, as a share over its bound
    movedPast   // the change in a held bin past its bound along one direction, as a share of it
};

struct Constraint
{
    Holds holds;
    std::size_t reading, index;
    double sign = 1;
};

/** Every form read at one head: the objective, each constraint's value and gradient, and what the Hessian needs. */
struct Point
{
    std::vector<double> x;
    double f = 0;
    std::vector<double> df;
    std::vector<double> g;
    std::vector<std::vector<double>> dg;

    // Per reading and band: its energy and that energy's gradient.
    std::vector<std::vector<double>> energy;
    std::vector<std::vector<std::vector<double>>> dEnergy;

    double violation() const
    {
        double v = 0;

        for (double gi : g)
            v += std::max (gi, 0.0);

        return v;
    }

    // How far inside its bound each constraint is aimed: g less it is how far past the bound it lies.
    std::span<const double> aims;

    /** Whether every bound is kept. */
    bool feasible() const
    {
        for (std::size_t i = 0; i < g.size(); ++i)
            if (!(g[i] <= aims[i]))
                return false;

        return true;
    }
};

class Programme
{
public:
    Programme (std::vector<ReadingForms> forms, std::size_t lightened)
        : forms (std::move (forms)), lightened (lightened)
    {
        for (std::size_t r = 0; r < this->forms.size(); ++r)
        {
            const auto& of = this->forms[r];

            for (std::size_t j = 0; j < of.bands.size(); ++j)
                constraints.insert (constraints.end(), { { Holds::bandAbove, r, j }, { Holds::bandBelow, r, j } });

            if (of.levelled > 0 && std::isfinite (of.bounds.levelDb))
                constraints.insert (constraints.end(), { { Holds::levelAbove, r, 0 }, { Holds::levelBelow, r, 0 } });

            for (std::size_t j = 0; j < of.timed.size(); ++j)
                if (of.timed[j].eitherSide)
                    constraints.insert (constraints.end(),
                                        { { Holds::timedLate, r, j, 1 }, { Holds::timedLate, r, j, -1 } });
                else
                    constraints.insert (constraints.end(), { { Holds::timedLate, r, j }, { Holds::timedSide, r, j } });

            if (std::isfinite (of.bounds.beyond))
                constraints.push_back ({ Holds::beyondOver, r, 0 });

            if (r != lightened && std::isfinite (of.bounds.above))
                constraints.push_back ({ Holds::aboveOver, r, 0 });

            for (std::size_t j = 0; j < movedDirections * of.moved.size(); ++j)
                constraints.insert (constraints.end(),
                                    { { Holds::movedPast, r, j, 1 }, { Holds::movedPast, r, j, -1 } });
        }

        for (const auto& constraint : constraints)
            aims.push_back (aimOf (constraint));
    }

    const std::vector<Constraint>& held() const noexcept { return constraints; }

    /** Every form read at the head `x`: the objective, and each constraint's value aimed inside its bound. */
    Point at (std::vector<double> x) const
    {
        const auto M = x.size();
        Point p;
        p.x = std::move (x);
        objectiveAt (p);
        const auto levels = bandsAt (p);

        p.aims = aims;

        for (std::size_t i = 0; i < constraints.size(); ++i)
        {
            std::vector<double> d (M);
            const double g = heldAt (constraints[i], p, levels, d);
            p.g.push_back (g + aims[i]);
            p.dg.push_back (std::move (d));
        }

        return p;
    }

    /** The Hessian of the Lagrangian at `p` with the multipliers `lambda` of held(), M by M, row after row. */
    std::vector<double> hessian (const Point& p, const std::vector<double>& lambda) const
    {
        const auto M = p.x.size();
        std::vector<double> H (M * M);
        addToeplitz (H, M, forms[lightened].above.both, 2 / scale);
        addTheEnergiesHeld (H, M, lambda);
        const auto weight = bandWeights (lambda);

        for (std::size_t r = 0; r < forms.size(); ++r)
            for (std::size_t j = 0; j < forms[r].bands.size(); ++j)
                if (weight[r][j] != 0)
                    addBandCurvature (H, M, forms[r].bands[j], p.energy[r][j], p.dEnergy[r][j], weight[r][j]);

        return H;
    }

private:
    /** H += w T for the Toeplitz form kept as `both`. */
    static void addToeplitz (std::vector<double>& H, std::size_t M, const std::vector<double>& both, double w)
    {
        dispatch ([H = H.data(), both = both.data(), M, w] { addTimesToeplitz (H, both, M, w); });
    }

    /** The curvature of each energy held as a share of its bound, above the highest heard band or above the Nyquist,
        by its multiplier, in the order held. */
    void addTheEnergiesHeld (std::vector<double>& H, std::size_t M, const std::vector<double>& lambda) const
    {
        for (std::size_t i = 0; i < constraints.size(); ++i)
        {
            const auto& [holds, r, j, sign] = constraints[i];
            const double l = lambda[i];

            if (holds == Holds::beyondOver && l != 0)
                addToeplitz (H, M, forms[r].beyond.both, 2 * l / forms[r].bounds.beyond);
            else if (holds == Holds::aboveOver && l != 0)
                addToeplitz (H, M, forms[r].above.both, 2 * l / forms[r].bounds.above);
        }
    }

    /** The weight of each band's difference in dB: its own multipliers and its share of its reading's level's. */
    std::vector<std::vector<double>> bandWeights (const std::vector<double>& lambda) const
    {
        std::vector<std::vector<double>> weight (forms.size());
        std::vector<double> ofLevel (forms.size());

        for (std::size_t r = 0; r < forms.size(); ++r)
            weight[r].assign (forms[r].bands.size(), 0.0);

        for (std::size_t i = 0; i < constraints.size(); ++i)
        {
            const auto& [holds, r, j, sign] = constraints[i];
            const double l = lambda[i];

            if (holds == Holds::bandAbove || holds == Holds::bandBelow)
            {
                const double side = holds == Holds::bandAbove ? 1 : -1;
                weight[r][j] += side * l;
                ofLevel[r] -= side * l;
            }
            else if (holds == Holds::levelAbove || holds == Holds::levelBelow)
                ofLevel[r] += (holds == Holds::levelAbove ? 1 : -1) * l;
        }

        for (std::size_t r = 0; r < forms.size(); ++r)
            for (std::size_t j = 0; j < forms[r].bands.size(); ++j)
            {
                const auto& band = forms[r].bands[j];
                weight[r][j] += band.levelled ? ofLevel[r] / static_cast<double> (forms[r].levelled) : 0.0;
            }

        return weight;
    }

    /** H += w times the curvature of a band's difference in dB, whose energy at the point is `E` and its gradient
        `dE`: d2 (10 log10 E) = dbPerNeper (2 T / E - dE dE' / E^2). */
    static void addBandCurvature (std::vector<double>& H, std::size_t M, const ReadingForms::Band& band, double E,
                                  const std::vector<double>& dE, double w)
    {
        dispatch (
            [H = H.data(), both = band.energy.both.data(), dE = dE.data(), M, w, E]
            {
                const double wT = w * dbPerNeper * 2 / E, E2 = E * E;

                for (std::size_t n = 0; n < M; ++n)
                {
                    double* Hn = H + n * M;
                    const double* row = both + (M - 1 - n);
                    const double wn = w * dbPerNeper * dE[n];

                    for (std::size_t m = 0; m < M; ++m)
                        Hn[m] = (Hn[m] + wT * row[m]) - wn * dE[m] / E2;
                }
            });
    }

    /** Each reading's level at a head, the mean of its levelled bands' differences in dB, and its gradient. */
    struct Levels
    {
        std::vector<double> level;
        std::vector<std::vector<double>> dLevel;
    };

    /** The energy above the Nyquist on the lightened reading at `p`, as a share of the start's, and its gradient. */
    void objectiveAt (Point& p) const
    {
        p.df.resize (p.x.size());
        const auto& objective = forms[lightened].above;
        scale = scale > 0 ? scale : std::max (energyAt (objective, p.x, p.df), std::numeric_limits<double>::min());
        p.f = energyAt (objective, p.x, p.df) / scale;

        for (auto& d : p.df)
            d /= scale;
    }

    /** Each band's energy and its gradient at `p`, and each reading's level. */
    Levels bandsAt (Point& p) const
    {
        const auto M = p.x.size();
        Levels levels { std::vector<double> (forms.size()),
                        std::vector<std::vector<double>> (forms.size(), std::vector<double> (M)) };
        auto& [level, dLevel] = levels;
        std::vector<double> gradient (M);
        p.energy.resize (forms.size());
        p.dEnergy.resize (forms.size());

        for (std::size_t r = 0; r < forms.size(); ++r)
        {
            const auto& of = forms[r];

            for (const auto& band : of.bands)
            {
                p.energy[r].push_back (energyAt (band.energy, p.x, gradient));
                p.dEnergy[r].push_back (gradient);

                if (band.levelled)
                {
                    level[r] += differenceOf (band, p.energy[r].back()) / static_cast<double> (of.levelled);

                    for (std::size_t n = 0; n < M; ++n)
                        dLevel[r][n] +=
                            dbPerNeper * gradient[n] / p.energy[r].back() / static_cast<double> (of.levelled);
                }
            }
        }

        return levels;
    }

    /** A constraint's value at `p` less its bound, its gradient into `d`. */
    double heldAt (const Constraint& constraint, const Point& p, const Levels& levels, std::vector<double>& d) const
    {
        const auto& [holds, r, j, sign] = constraint;
        const auto& of = forms[r];

        switch (holds)
        {
            case Holds::bandAbove:
            case Holds::bandBelow: return bandHeldAt (holds == Holds::bandAbove ? 1 : -1, of, r, j, p, levels, d);
            case Holds::levelAbove:
            case Holds::levelBelow: return levelHeldAt (holds == Holds::levelAbove ? 1 : -1, of, r, levels, d);
            case Holds::timedLate:
            case Holds::timedSide: return timedHeldAt (holds, of.timed[j], sign, p, d);
            case Holds::beyondOver:
            case Holds::aboveOver: return energyHeldAt (holds == Holds::beyondOver, of, p, d);
            case Holds::movedPast: return movedHeldAt (of.moved[j / movedDirections], j % movedDirections, sign, p, d);
        }

        return 0;
    }

    /** A band's difference from its reading's level, on `side` of it, past its bound. */
    static double bandHeldAt (double side, const ReadingForms& of, std::size_t r, std::size_t j, const Point& p,
                              const Levels& levels, std::vector<double>& d)
    {
        const auto& [level, dLevel] = levels;
        const auto M = p.x.size();
        const auto& band = of.bands[j];
        const double E = p.energy[r][j];
        const double g = side * (differenceOf (band, E) - level[r]) - boundOf (of, band);

        for (std::size_t n = 0; n < M; ++n)
            d[n] = side * (dbPerNeper * p.dEnergy[r][j][n] / E - dLevel[r][n]);

        return g;
    }

    /** A reading's level, on `side` of the reference's, past its bound. */
    static double levelHeldAt (double side, const ReadingForms& of, std::size_t r, const Levels& levels,
                               std::vector<double>& d)
    {
        const auto& [level, dLevel] = levels;
        const double g = side * level[r] - of.bounds.levelDb;

        for (std::size_t n = 0; n < d.size(); ++n)
            d[n] = side * dLevel[r][n];

        return g;
    }

    /** A timed band's phase past its bound on its side (`sign` turning the side where it may cross), or, as
        timedSide, on the other side. */
    static double timedHeldAt (Holds holds, const ReadingForms::Timed& t, double sign, const Point& p,
                               std::vector<double>& d)
    {
        // Linear in the head: the phase within [0, omega delay] on its side is a cone of the cross spectrum, read in
        // samples at the start's magnitude.
        const auto M = p.x.size();
        double re = t.cross.re, im = t.cross.im;

        for (std::size_t n = 0; n < M; ++n)
        {
            re += p.x[n] * t.cross.pRe[n];
            im += p.x[n] * t.cross.pIm[n];
        }

        const double per = 1 / (t.omega * t.scale);

        if (holds == Holds::timedLate)
        {
            const double turn = t.omega * t.delay, c = std::cos (turn), s = std::sin (turn);
            const double side = t.side * sign;
            const double g = (side * im * c - re * s) * per;

            for (std::size_t n = 0; n < M; ++n)
                d[n] = (side * t.cross.pIm[n] * c - t.cross.pRe[n] * s) * per;

            return g;
        }

        const double g = -t.side * im * per;

        for (std::size_t n = 0; n < M; ++n)
            d[n] = -t.side * t.cross.pIm[n] * per;

        return g;
    }

    /** The energy above the highest heard band (`beyond`) or above the Nyquist, as a share over its bound. */
    static double energyHeldAt (bool beyond, const ReadingForms& of, const Point& p, std::vector<double>& d)
    {
        const double bound = beyond ? of.bounds.beyond : of.bounds.above;
        const double g = energyAt (beyond ? of.beyond : of.above, p.x, d) / bound - 1;

        for (auto& dn : d)
            dn /= bound;

        return g;
    }

    /** The change in a held bin past its bound along direction `i`, as a share of it. */
    static double movedHeldAt (const ReadingForms::Moved& moved, std::size_t i, double sign, const Point& p,
                               std::vector<double>& d)
    {
        // Linear in the head.
        const auto M = p.x.size();
        const auto& along = moved.p[i];
        const double per = sign / moved.most;
        const double g = per * (dot (along.data(), p.x.data(), M) + moved.off[i]) - 1;

        for (std::size_t n = 0; n < M; ++n)
            d[n] = per * along[n];

        return g;
    }

    static double differenceOf (const ReadingForms::Band& band, double E)
    {
        return 10 * std::log10 (E / band.ofReference);
    }

    static double boundOf (const ReadingForms& of, const ReadingForms::Band& band)
    {
        double bound = of.bounds.heardDb;

        if (band.levelled)
            bound = std::min (bound, of.bounds.shapeDb);

        if (band.wide)
            bound = std::min (bound, of.bounds.wideShapeDb);

        return std::min (bound, band.most);
    }

    /** How far inside its bound `constraint` is aimed: boundsAim, or a share of a narrow cone's width (either side of
        its time where the band may cross it). */
    double aimOf (const Constraint& constraint) const
    {
        if (constraint.holds != Holds::timedLate && constraint.holds != Holds::timedSide)
            return boundsAim;

        const auto& t = forms[constraint.reading].timed[constraint.index];
        const double width = t.eitherSide ? 2 * t.delay : t.delay;
        return std::min (boundsAim, narrowConeAimShare * width);
    }

    std::vector<ReadingForms> forms;
    std::size_t lightened;
    std::vector<Constraint> constraints;
    std::vector<double> aims;
    mutable double scale = 0; // the start's energy above the Nyquist on the lightened reading
};

/** One step's quadratic programme at `point`, in the step p and an elastic variable theta: each constraint asks the
    step for the whole of its violation off on its linear model, or, where no step within the region can take all of
    it, for the same share off every one (each row a_i'p + g_i <= theta max (g_i, 0), theta weighed far above what its
    violation costs the merit), so that the programme is never infeasible and its step lowers the violation wherever
    the model can. Only the constraints the region can reach are rows at first; one the step crosses without being a
    row becomes one. */
class StepProgramme
{
public:
    StepProgramme (const Point& point, const std::vector<double>& W, const std::vector<Constraint>& held, double region,
                   double peak, double firstPeak, double nu)
        : point (point), Mu (point.x.size()), isRow (held.size())
    {
        const double violation = point.violation();
        const auto Me = Mu + 1;
        We.resize (Me * Me);
        ge = point.df;

        for (std::size_t n = 0; n < Mu; ++n)
        {
            std::copy (W.begin() + static_cast<std::ptrdiff_t> (n * Mu),
                       W.begin() + static_cast<std::ptrdiff_t> ((n + 1) * Mu),
                       We.begin() + static_cast<std::ptrdiff_t> (n * Me));
            const double most = n == 0 ? firstPeak : peak;
            le.push_back (std::max (-region, -most - point.x[n]));
            ue.push_back (std::max (std::min (region, most - point.x[n]), le.back()));
        }

        We[Me * Me - 1] = elasticCurvature;
        ge.push_back (elasticWeight * nu * violation);
        le.push_back (0);
        ue.push_back (violation > 0 ? 1 : 0);

        for (std::size_t i = 0; i < held.size(); ++i)
        {
            const bool timed = held[i].holds == Holds::timedLate || held[i].holds == Holds::timedSide;
            const double reach = std::min (std::sqrt (dot (point.dg[i].data(), point.dg[i].data(), Mu)) * region,
                                           timed ? nearlyTimed : nearlyHeld);

            if (point.g[i] + reach >= 0)
            {
                isRow[i] = true;
                rows.push_back (i);
            }
        }
    }

    /** The step, its rows grown by those it crosses and solved again, a few times at most: the last may still
        cross one, whose bound the step's end is judged on as on every other. */
    std::optional<QpSolution> step()
    {
        std::optional<QpSolution> solved;

        for (int round = 0; round < crossingRounds; ++round)
        {
            solved = with (point.g);

            if (!solved)
                return solved;

            bool crossed = false;

            for (std::size_t i = 0; i < isRow.size(); ++i)
                if (!isRow[i] && point.g[i] + dot (point.dg[i].data(), solved->p.data(), Mu) > 0)
                {
                    isRow[i] = crossed = true;
                    rows.push_back (i);
                }

            if (!crossed)
                return solved;
        }

        return solved;
    }

    /** The step with the constant of each row's model `constant`: the constraints' values at the point, or, for a
        second-order correction, their values at the step's end less its first-order part. */
    std::optional<QpSolution> with (const std::vector<double>& constant) const
    {
        QuadraticProgramme qp { We, ge, {}, {}, le, ue };

        for (auto i : rows)
        {
            auto row = point.dg[i];
            row.push_back (-std::max (point.g[i], 0.0));
            qp.a.push_back (std::move (row));
            qp.h.push_back (-constant[i]);
        }

        auto found = solveInterior (qp);

        if (found)
            found->p.resize (Mu);

        return found;
    }

    /** The multipliers of every constraint, none for those that were no rows of the programme `solved` solves. */
    std::vector<double> multipliers (const QpSolution& solved) const
    {
        std::vector<double> lambda (isRow.size());

        for (std::size_t r = 0; r < std::min (rows.size(), solved.z.size()); ++r)
            lambda[rows[r]] = std::max (solved.z[r], 0.0);

        return lambda;
    }

private:
    static constexpr int crossingRounds = 4;

    const Point& point;
    const std::size_t Mu;
    std::vector<double> We, ge, le, ue;
    std::vector<std::size_t> rows;
    std::vector<bool> isRow;
};

/** The head at `point` moved by `step`, times `along`. */
Point movedBy (const Programme& programme, const Point& point, const std::vector<double>& step, double along)
{
    auto x = point.x;

    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] += along * step[n];

    return programme.at (std::move (x));
}

/** Where the step from `point` descends, as `descends` (trial, along) judges it: the whole step; where that misses,
    the whole step corrected to second order from its end, again from each corrected end that comes nearer the bounds
    (the curvature of the bands it crosses may be why it misses: the Maratos effect); else the step halved until it
    descends. `along` is the share of the step taken. */
template <typename Descends>
std::optional<Point> descended (const Programme& programme, const Point& point, const StepProgramme& of,
                                const QpSolution& solved, const Descends& descends, double& along)
{
    const auto Mu = point.x.size();
    along = 1;
    auto end = movedBy (programme, point, solved.p, 1);

    if (descends (end, 1))
        return end;

    auto d = solved.p;

    for (int correction = 0; correction < corrections; ++correction)
    {
        std::vector<double> constant (point.g.size());

        for (std::size_t i = 0; i < constant.size(); ++i)
            constant[i] = end.g[i] - dot (point.dg[i].data(), d.data(), Mu);

        const auto corrected = of.with (constant);

        if (!corrected)
            break;

        auto correctedEnd = movedBy (programme, point, corrected->p, 1);

        if (descends (correctedEnd, 1))
            return correctedEnd;

        if (!(correctedEnd.violation() < end.violation()))
            break;

        end = std::move (correctedEnd);
        d = corrected->p;
    }

    for (int tries = 1; tries < shortenings; ++tries)
    {
        along /= 2;
        auto trial = movedBy (programme, point, solved.p, along);

        if (descends (trial, along))
            return trial;
    }

    return std::nullopt;
}

/** Whether the head of `M` samples may be searched in `start`: the head and a sample after it lie in `start`, a
    reading is left to lighten, and every sample outside the head is within `peak`. */
bool searchable (const std::vector<double>& start, int M, double peak, const std::vector<HeadReading>& readings,
                 std::size_t lightened, bool firstToo)
{
    if (M < 1 || static_cast<std::size_t> (M) + 1 > start.size() || lightened >= readings.size())
        return false;

    for (std::size_t n = 0; n < start.size(); ++n)
        if ((n > static_cast<std::size_t> (M) || (n < 1 && !firstToo)) && std::abs (start[n]) > peak)
            return false;

    return true;
}

/** The forms of every reading, a transform at a time. */
std::vector<ReadingForms> formsOf (const std::vector<double>& start, int from, int headLength,
                                   const std::vector<HeadReading>& readings)
{
    std::vector<ReadingForms> forms (readings.size());
    std::map<const FoldJudge*, std::pair<std::vector<const HeadReading*>, std::vector<ReadingForms*>>> byJudge;

    for (std::size_t r = 0; r < readings.size(); ++r)
    {
        auto& [on, into] = byJudge[readings[r].judge];
        on.push_back (&readings[r]);
        into.push_back (&forms[r]);
    }

    for (auto& [judge, of] : byJudge)
        OneTransform (start, from, headLength, of.first).formsInto (of.second);

    return forms;
}

/** A reading that holds each band around its own: its distance from the level in the start, and a little. */
void holdEachBandAroundItsOwn (std::vector<ReadingForms>& forms, const std::vector<HeadReading>& readings,
                               const std::vector<double>& startHead)
{
    for (std::size_t r = 0; r < readings.size(); ++r)
    {
        auto& of = forms[r];

        if (!(readings[r].aroundItsOwnDb >= 0) || of.levelled == 0)
            continue;

        std::vector<double> gradient (startHead.size()), difference;
        double level = 0;

        for (const auto& band : of.bands)
        {
            difference.push_back (10 * std::log10 (energyAt (band.energy, startHead, gradient) / band.ofReference));
            level += band.levelled ? difference.back() / static_cast<double> (of.levelled) : 0.0;
        }

        for (std::size_t j = 0; j < of.bands.size(); ++j)
            of.bands[j].most = std::abs (difference[j] - level) + readings[r].aroundItsOwnDb;
    }
}

/** The sequential quadratic programme from the start's head: a step at a time within a trust region, each head
    within every bound that puts less above the Nyquist than every one before it kept. */
class Descent
{
public:
    Descent (const Programme& programme, std::vector<double> startHead, double peak, double firstPeak)
        : programme (programme),
          held (programme.held()),
          Mu (startHead.size()),
          peak (peak),
          firstPeak (firstPeak),
          point (programme.at (std::move (startHead))),
          startF (point.f),
          lightest (startF),
          lambda (held.size())
    {
        for (std::size_t n = 0; n < Mu; ++n)
            region = std::max (region, std::abs (point.x[n]));

        region *= firstRegionShare;
        leastRegion = region * leastRegionShare;
    }

    /** The heads kept, in at most `mostSteps` steps, the last the lightest. */
    std::vector<std::vector<double>> searched (int mostSteps)
    {
        if (!(region > 0))
            return {};

        for (int step = 0; step < mostSteps && region > leastRegion; ++step)
            if (!stepped())
                break;

        return lighter;
    }

private:
    /** Within every bound, a step is taken where it lowers the objective and stays within them; outside, where it
        comes within them, takes a tenth of the violation off, or lowers the l1 merit by a part of what the model
        promises. */
    auto descentOf (const QpSolution& solved) const
    {
        const double slope = dot (point.df.data(), solved.p.data(), Mu) - nu * point.violation();
        const auto merit = [nu = nu] (const Point& p) { return p.f + nu * p.violation(); };
        const double before = merit (point);

        return [this, slope, merit, before] (const Point& trial, double along)
        {
            if (point.feasible())
                return trial.feasible() && trial.f < point.f;

            return trial.feasible() || trial.violation() <= restoredShare * point.violation()
                   || merit (trial) <= before + 1.0e-4 * along * std::min (slope, 0.0);
        };
    }

    /** One step of the programme; false where the search ends. */
    bool stepped()
    {
        auto W = programme.hessian (point, lambda);
        positiveDefinite (W, Mu, eigenvectors);
        StepProgramme of (point, W, held, region, peak, firstPeak, nu);
        const auto solved = of.step();

        if (!solved)
            return false;

        auto stepLambda = of.multipliers (*solved);

        for (double l : stepLambda)
            nu = std::max (nu, 1.5 * l);

        double alpha = 1, stepLength = 0;
        const auto descends = descentOf (*solved);

        for (double d : solved->p)
            stepLength = std::max (stepLength, std::abs (d));

        auto next = descended (programme, point, of, *solved, descends, alpha);

        if (!next)
        {
            region /= 4;
            return true;
        }

        return movedTo (std::move (*next), std::move (stepLambda), alpha, stepLength);
    }

    /** The point moved to `next`, `alpha` of a step `stepLength` long, the region grown or shrunk to it, and the head
        kept where it is lighter; false where the search ends, within every bound and gaining next to nothing. */
    bool movedTo (Point next, std::vector<double> stepLambda, double alpha, double stepLength)
    {
        const double gained = point.f - next.f;
        point = std::move (next);
        lambda = std::move (stepLambda);

        if (alpha == 1 && stepLength >= 0.9 * region)
            region *= regionGrowth;
        else if (alpha < 1)
            region = std::max (alpha * stepLength, leastRegion);

        if (point.feasible() && point.f < lightest)
        {
            lightest = point.f;
            lighter.push_back (point.x);
        }

        return !(point.feasible() && std::abs (gained) <= leastGainShare * startF);
    }

    const Programme& programme;
    const std::vector<Constraint>& held;
    const std::size_t Mu;
    const double peak, firstPeak;
    Point point;
    const double startF;
    double lightest;
    std::vector<std::vector<double>> lighter;
    std::vector<double> lambda, eigenvectors;
    double region = 0, leastRegion = 0, nu = firstMeritWeight;
};
} // namespace

std::vector<std::vector<double>> headSearch (const std::vector<double>& start, int M, int mostSteps, double peak,
                                             const std::vector<HeadReading>& readings, std::size_t lightened,
                                             bool firstToo)
{
    if (!searchable (start, M, peak, readings, lightened, firstToo))
        return {};

    // With the first sample, the head is samples 0 .. M, the first never brought above its magnitude in `start`.
    const int from = firstToo ? 0 : 1;
    const int headLength = M + 1 - from;
    const double firstPeak = firstToo ? std::min (std::abs (start[0]), peak) : peak;
    const std::vector<double> startHead (start.begin() + from, start.begin() + from + headLength);

    auto forms = formsOf (start, from, headLength, readings);
    holdEachBandAroundItsOwn (forms, readings, startHead);
    const Programme programme (std::move (forms), lightened);
    return Descent (programme, startHead, peak, firstPeak).searched (mostSteps);
}
} // namespace dsp1d::ResponseFold
