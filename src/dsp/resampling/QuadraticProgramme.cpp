#include "dsp/resampling/QuadraticProgramme.h"

#include "dsp/math/Dispatch.h"
#include "dsp/resampling/LinearSolves.h"
#include "dsp/resampling/ShortFold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace dsp1d::ResponseFold
{
namespace
{
// The interior-point solve of each step's quadratic programme: at most this many iterations, ended where the duality
// measure and the residuals fall below these shares of their scales, each step taken this close to the boundary.
constexpr int mostInteriorSteps = 60;
constexpr double interiorTolerance = 1.0e-9, dualTolerance = 1.0e-6, toBoundary = 0.995;
constexpr double negligibleWeight = 1.0e-14;

/** The Cholesky factor of the symmetric A (n by n, rows), in place; false where it is not positive definite. */
bool cholesky (std::vector<double>& A, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j)
    {
        double d = A[j * n + j] - dot (&A[j * n], &A[j * n], j);

        if (!(d > 0))
            return false;

        d = std::sqrt (d);
        A[j * n + j] = d;

        for (std::size_t i = j + 1; i < n; ++i)
            A[i * n + j] = (A[i * n + j] - dot (&A[i * n], &A[j * n], j)) / d;
    }

    return true;
}

/** The rows of G' (Z / S) G that weigh in K, packed for addWeightedRows(): `columns`, four columns of every row at a
    time, side by side (panel q holds columns 4q .. 4q + 3 of row 0, then of row 1, ...; zeros past n), and
    `weighted`, row r of it the weights times column r of every row. */
struct WeightedRows
{
    std::size_t rows = 0, n = 0;
    std::vector<double> columns, weighted;

    /** Packs the rows `kept` of a (n wide), each times its weight. */
    void pack (const double* a, std::size_t n, const std::vector<std::size_t>& kept, const std::vector<double>& weight)
    {
        this->n = n;
        rows = kept.size();
        const auto panels = (n + 3) / 4;
        columns.assign (panels * rows * 4, 0.0);
        weighted.resize (n * rows);

        for (std::size_t k = 0; k < rows; ++k)
        {
            const double* ak = a + kept[k] * n;

            for (std::size_t c = 0; c < n; ++c)
            {
                columns[((c / 4) * rows + k) * 4 + c % 4] = ak[c];
                weighted[c * rows + k] = weight[k] * ak[c];
            }
        }
    }
};

/** K (r, c) += sum over the weighted rows k, in order, of weight_k a (k, r) a (k, c) for c <= r, the lower triangle
    of K = W + G' (Z / S) G; some of the upper triangle is written too, which the caller overwrites. Each element is
    summed in a lane of its own, over the rows in the same order and with the same products as one row added after
    another gives it; two rows of K and eight columns at a time, so that the sums stay in registers. */
inline void addWeightedRows (double* K, const WeightedRows& of)
{
    constexpr std::size_t wide = 8;
    const auto n = of.n, rows = of.rows;

    const auto load = [&] (std::size_t r, std::size_t c0, Lanes& low, Lanes& high)
    {
        std::array<double, wide> row {};
        std::copy_n (K + r * n + c0, std::min (wide, n - c0), row.begin());
        std::memcpy (&low, row.data(), sizeof (low));
        std::memcpy (&high, row.data() + 4, sizeof (high));
    };
    const auto store = [&] (std::size_t r, std::size_t c0, const Lanes& low, const Lanes& high)
    {
        std::array<double, wide> row;
        std::memcpy (row.data(), &low, sizeof (low));
        std::memcpy (row.data() + 4, &high, sizeof (high));
        std::copy_n (row.begin(), std::min (wide, n - c0), K + r * n + c0);
    };

    for (std::size_t c0 = 0; c0 < n; c0 += wide)
    {
        const double* low = of.columns.data() + (c0 / 4) * rows * 4;
        const double* high = c0 + 4 < n ? low + rows * 4 : nullptr;

        for (std::size_t r = c0; r < n; r += 2)
        {
            const bool two = r + 1 < n;
            const double* w0 = of.weighted.data() + r * rows;
            const double* w1 = two ? w0 + rows : w0;
            Lanes s00, s01, s10, s11;
            load (r, c0, s00, s01);
            load (two ? r + 1 : r, c0, s10, s11);

            for (std::size_t k = 0; k < rows; ++k)
            {
                Lanes a0, a1 {};
                std::memcpy (&a0, low + k * 4, sizeof (a0));

                if (high != nullptr)
                    std::memcpy (&a1, high + k * 4, sizeof (a1));

                s00 += w0[k] * a0;
                s01 += w0[k] * a1;
                s10 += w1[k] * a0;
                s11 += w1[k] * a1;
            }

            store (r, c0, s00, s01);

            if (two)
                store (r + 1, c0, s10, s11);
        }
    }
}

/** The programme's rows G = [A; I; -I] p <= h, A's rows scaled to unit length and W and g to g's largest element, and
    the primal-dual iterate on it: the step p, the slacks s and the multipliers z of every row. */
class InteriorPoint
{
public:
    explicit InteriorPoint (const QuadraticProgramme& qp)
        : qp (qp), n (qp.g.size()), m (qp.a.size()), mt (m + 2 * n), W (qp.W), g (qp.g), norms (m), a (m * n), h (mt)
    {
        scaleTheObjective();
        scaleTheRows();
        start();
    }

    /** The solution, or none where the iterate does not converge in mostInteriorSteps. */
    std::optional<QpSolution> solved()
    {
        for (int step = 0; step < mostInteriorSteps; ++step)
        {
            const auto [rdMax, rpMax, mu] = residuals();

            if (!std::isfinite (mu) || !std::isfinite (rdMax))
                return std::nullopt;

            const bool nearTheSolution = mu <= interiorTolerance * region && rpMax <= interiorTolerance * region;

            if (nearTheSolution && rdMax <= dualTolerance)
                return solution();

            // Near the solution the slacks of the active rows fall to the rounding of the factor: a step that close
            // is taken as it is.
            if (!factored())
                return nearTheSolution ? std::optional (solution()) : std::nullopt;

            stepped (mu);
        }

        return std::nullopt;
    }

private:
    struct Residuals
    {
        double rdMax, rpMax, mu;
    };

    void scaleTheObjective()
    {
        for (double gi : qp.g)
            gScale = std::max (gScale, std::abs (gi));

        gScale = gScale > 0 ? gScale : 1;

        for (auto& wij : W)
            wij /= gScale;

        for (auto& gi : g)
            gi /= gScale;
    }

    // Rows 0 .. m - 1: A's, each at unit length; rows m .. m + n - 1: p <= u; rows m + n .. : -p <= -l.
    void scaleTheRows()
    {
        for (std::size_t i = 0; i < n; ++i)
            region = std::max ({ region, std::abs (qp.l[i]), std::abs (qp.u[i]) });

        for (std::size_t i = 0; i < m; ++i)
        {
            double* ai = a.data() + i * n;
            std::copy_n (qp.a[i].begin(), n, ai);
            norms[i] = std::sqrt (dot (ai, ai, n));
            norms[i] = norms[i] > 0 ? norms[i] : 1;

            for (std::size_t k = 0; k < n; ++k)
                ai[k] /= norms[i];

            h[i] = qp.h[i] / norms[i];
        }

        for (std::size_t i = 0; i < n; ++i)
        {
            h[m + i] = qp.u[i];
            h[m + n + i] = -qp.l[i];
        }
    }

    /** p at zero, held inside its bounds, every slack at least a tenth of the region, every multiplier 1. */
    void start()
    {
        for (std::size_t i = 0; i < n; ++i)
            p[i] = std::clamp (0.0, qp.l[i], qp.u[i]);

        const double first = std::max (region, std::numeric_limits<double>::min()) * 0.1;
        G (p, Gpk);

        for (std::size_t i = 0; i < mt; ++i)
            s[i] = std::max (h[i] - Gpk[i], first);

        // A row whose weight is below the rounding of W's diagonal adds nothing to K.
        for (std::size_t r = 0; r < n; ++r)
            diagonal = std::max (diagonal, std::abs (W[r * n + r]));
    }

    /** G x. */
    void G (const std::vector<double>& x, std::vector<double>& out) const
    {
        for (std::size_t i = 0; i < m; ++i)
            out[i] = dot (a.data() + i * n, x.data(), n);

        for (std::size_t i = 0; i < n; ++i)
        {
            out[m + i] = x[i];
            out[m + n + i] = -x[i];
        }
    }

    /** G' y. */
    void Gt (const std::vector<double>& y, std::vector<double>& out) const
    {
        double* to = out.data();
        std::fill_n (to, n, 0.0);

        for (std::size_t i = 0; i < m; ++i)
        {
            const double* ai = a.data() + i * n;
            const double yi = y[i];

            for (std::size_t k = 0; k < n; ++k)
                to[k] += ai[k] * yi;
        }

        for (std::size_t i = 0; i < n; ++i)
            to[i] += y[m + i] - y[m + n + i];
    }

    /** The dual residual rd = W p + g + G' z and the primal rp = G p + s - h, with their largest elements, and the
        duality measure mu = s' z / mt. */
    Residuals residuals()
    {
        G (p, Gpk);
        Gt (z, Gz);
        Residuals r { 0, 0, 0 };

        for (std::size_t i = 0; i < n; ++i)
        {
            rd[i] = dot (&W[i * n], p.data(), n) + g[i] + Gz[i];
            r.rdMax = std::max (r.rdMax, std::abs (rd[i]));
        }

        for (std::size_t i = 0; i < mt; ++i)
        {
            rp[i] = Gpk[i] + s[i] - h[i];
            r.rpMax = std::max (r.rpMax, std::abs (rp[i]));
            r.mu += s[i] * z[i];
        }

        r.mu /= static_cast<double> (mt);
        return r;
    }

    QpSolution solution() const
    {
        QpSolution of { p, std::vector<double> (m) };

        for (std::size_t i = 0; i < m; ++i)
            of.z[i] = z[i] * gScale / norms[i];

        return of;
    }

    /** K = W + G' (Z / S) G, factored (cholesky()); false where it is not positive definite. */
    bool factored()
    {
        kept.clear();
        weight.clear();

        for (std::size_t i = 0; i < m; ++i)
        {
            const double d = z[i] / s[i];

            if (d < negligibleWeight * diagonal)
                continue;

            kept.push_back (i);
            weight.push_back (d);
        }

        weighted.pack (a.data(), n, kept, weight);
        std::copy (W.begin(), W.end(), K.begin());
        dispatch ([K = K.data(), of = &weighted] { addWeightedRows (K, *of); });

        for (std::size_t r = 0; r < n; ++r)
        {
            for (std::size_t c = r + 1; c < n; ++c)
                K[r * n + c] = K[c * n + r];

            K[r * n + r] += z[m + r] / s[m + r] + z[m + n + r] / s[m + n + r];
        }

        return cholesky (K, n);
    }

    /** The step (dp, ds, dz) on the factored K towards the complementarity residual rc. */
    void direction (std::vector<double>& dp, std::vector<double>& ds, std::vector<double>& dz)
    {
        for (std::size_t i = 0; i < mt; ++i)
            w[i] = (-rc[i] + z[i] * rp[i]) / s[i];

        Gt (w, Gw);

        for (std::size_t i = 0; i < n; ++i)
            dp[i] = -rd[i] - Gw[i];

        solveFactored (K, dp, n);
        G (dp, ds); // G dp, turned into ds in place

        for (std::size_t i = 0; i < mt; ++i)
        {
            ds[i] = -rp[i] - ds[i];
            dz[i] = (-rc[i] - z[i] * ds[i]) / s[i];
        }
    }

    /** The longest share of the step dv, up to all of it, that keeps every element of v at or above zero. */
    double longest (const std::vector<double>& v, const std::vector<double>& dv) const
    {
        double alpha = 1;

        for (std::size_t i = 0; i < mt; ++i)
            if (dv[i] < 0)
                alpha = std::min (alpha, -v[i] / dv[i]);

        return alpha;
    }

    /** Mehrotra's step from the duality measure `mu`: the affine predictor, the centring sigma from how far it gets,
        and the corrector, taken toBoundary of the way to the boundary. */
    void stepped (double mu)
    {
        for (std::size_t i = 0; i < mt; ++i)
            rc[i] = s[i] * z[i];

        direction (dpA, dsA, dzA);
        const double alphaA = std::min (longest (s, dsA), longest (z, dzA));
        double muA = 0;

        for (std::size_t i = 0; i < mt; ++i)
            muA += (s[i] + alphaA * dsA[i]) * (z[i] + alphaA * dzA[i]);

        muA /= static_cast<double> (mt);
        const double sigma = std::pow (muA / mu, 3);

        for (std::size_t i = 0; i < mt; ++i)
            rc[i] = s[i] * z[i] + dsA[i] * dzA[i] - sigma * mu;

        direction (dp, ds, dz);
        const double alpha = std::min (1.0, toBoundary * std::min (longest (s, ds), longest (z, dz)));

        for (std::size_t i = 0; i < n; ++i)
            p[i] += alpha * dp[i];

        for (std::size_t i = 0; i < mt; ++i)
        {
            s[i] += alpha * ds[i];
            z[i] += alpha * dz[i];
        }
    }

    const QuadraticProgramme& qp;
    const std::size_t n, m, mt;
    double gScale = 0, region = 0, diagonal = 0;
    std::vector<double> W, g, norms;
    std::vector<double> a; // the rows, one after another
    std::vector<double> h;

    // The iterate, and the residuals and the factored K at it.
    std::vector<double> p = std::vector<double> (n), s = std::vector<double> (mt), z = std::vector<double> (mt, 1.0);
    std::vector<double> Gpk = std::vector<double> (mt), Gz = std::vector<double> (n), rd = std::vector<double> (n),
                        rp = std::vector<double> (mt), rc = std::vector<double> (mt), K = std::vector<double> (n * n);

    // The rows that weigh in K, and each times its weight; the buffers of each direction.
    std::vector<std::size_t> kept;
    std::vector<double> weight;
    WeightedRows weighted;
    std::vector<double> w = std::vector<double> (mt), Gw = std::vector<double> (n), dpA = std::vector<double> (n),
                        dsA = std::vector<double> (mt), dzA = std::vector<double> (mt), dp = std::vector<double> (n),
                        ds = std::vector<double> (mt), dz = std::vector<double> (mt);
};
} // namespace

std::optional<QpSolution> solveInterior (const QuadraticProgramme& qp)
{
    return InteriorPoint (qp).solved();
}
} // namespace dsp1d::ResponseFold
