#include "dsp/resampling/QuadraticProgramme.h"

#include "dsp/resampling/LinearSolves.h"
#include "dsp/resampling/ShortFold.h"

#include <algorithm>
#include <cmath>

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
} // namespace

std::optional<QpSolution> solveInterior (const QuadraticProgramme& qp)
{
    const auto n = qp.g.size(), m = qp.a.size(), mt = m + 2 * n;
    double gScale = 0;

    for (double gi : qp.g)
        gScale = std::max (gScale, std::abs (gi));

    gScale = gScale > 0 ? gScale : 1;
    std::vector<double> W (qp.W), g (qp.g), norms (m);
    std::vector<std::vector<double>> a (qp.a);
    std::vector<double> h (mt);

    for (auto& w : W)
        w /= gScale;

    for (auto& gi : g)
        gi /= gScale;

    double region = 0;

    for (std::size_t i = 0; i < n; ++i)
        region = std::max ({ region, std::abs (qp.l[i]), std::abs (qp.u[i]) });

    for (std::size_t i = 0; i < m; ++i)
    {
        norms[i] = std::sqrt (dot (a[i].data(), a[i].data(), n));
        norms[i] = norms[i] > 0 ? norms[i] : 1;

        for (auto& ai : a[i])
            ai /= norms[i];

        h[i] = qp.h[i] / norms[i];
    }

    // Rows m .. m + n - 1: p <= u; rows m + n .. : -p <= -l.
    for (std::size_t i = 0; i < n; ++i)
    {
        h[m + i] = qp.u[i];
        h[m + n + i] = -qp.l[i];
    }

    const auto Gp = [&] (const std::vector<double>& p)
    {
        std::vector<double> out (mt);

        for (std::size_t i = 0; i < m; ++i)
            out[i] = dot (a[i].data(), p.data(), n);

        for (std::size_t i = 0; i < n; ++i)
        {
            out[m + i] = p[i];
            out[m + n + i] = -p[i];
        }

        return out;
    };
    const auto Gtz = [&] (const std::vector<double>& z)
    {
        std::vector<double> out (n);

        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t k = 0; k < n; ++k)
                out[k] += a[i][k] * z[i];

        for (std::size_t i = 0; i < n; ++i)
            out[i] += z[m + i] - z[m + n + i];

        return out;
    };

    std::vector<double> p (n);

    for (std::size_t i = 0; i < n; ++i)
        p[i] = std::clamp (0.0, qp.l[i], qp.u[i]);

    const double first = std::max (region, std::numeric_limits<double>::min()) * 0.1;
    std::vector<double> s (mt), z (mt, 1.0);
    const auto Gp0 = Gp (p);

    for (std::size_t i = 0; i < mt; ++i)
        s[i] = std::max (h[i] - Gp0[i], first);

    for (int step = 0; step < mostInteriorSteps; ++step)
    {
        const auto Gpk = Gp (p), Gz = Gtz (z);
        std::vector<double> rd (n), rp (mt);
        double rdMax = 0, rpMax = 0, mu = 0;

        for (std::size_t i = 0; i < n; ++i)
        {
            rd[i] = dot (&W[i * n], p.data(), n) + g[i] + Gz[i];
            rdMax = std::max (rdMax, std::abs (rd[i]));
        }

        for (std::size_t i = 0; i < mt; ++i)
        {
            rp[i] = Gpk[i] + s[i] - h[i];
            rpMax = std::max (rpMax, std::abs (rp[i]));
            mu += s[i] * z[i];
        }

        mu /= static_cast<double> (mt);

        if (!std::isfinite (mu) || !std::isfinite (rdMax))
            return std::nullopt;

        const auto solution = [&]
        {
            QpSolution of { p, std::vector<double> (m) };

            for (std::size_t i = 0; i < m; ++i)
                of.z[i] = z[i] * gScale / norms[i];

            return of;
        };

        if (mu <= interiorTolerance * region && rpMax <= interiorTolerance * region && rdMax <= dualTolerance)
            return solution();

        // K = W + G' (Z / S) G; a row whose weight is below the rounding of W's diagonal adds nothing to it.
        auto K = W;
        double diagonal = 0;

        for (std::size_t r = 0; r < n; ++r)
            diagonal = std::max (diagonal, std::abs (W[r * n + r]));

        for (std::size_t i = 0; i < m; ++i)
        {
            const double d = z[i] / s[i];

            if (d < negligibleWeight * diagonal)
                continue;

            for (std::size_t r = 0; r < n; ++r)
            {
                const double dr = d * a[i][r];

                for (std::size_t c = 0; c <= r; ++c)
                    K[r * n + c] += dr * a[i][c];
            }
        }

        for (std::size_t r = 0; r < n; ++r)
        {
            for (std::size_t c = r + 1; c < n; ++c)
                K[r * n + c] = K[c * n + r];

            K[r * n + r] += z[m + r] / s[m + r] + z[m + n + r] / s[m + n + r];
        }

        // Near the solution the slacks of the active rows fall to the rounding of the factor: a step that close is
        // taken as it is.
        if (!cholesky (K, n))
            return mu <= interiorTolerance * region && rpMax <= interiorTolerance * region ? std::optional (solution())
                                                                                           : std::nullopt;

        const auto direction = [&] (const std::vector<double>& rc)
        {
            std::vector<double> w (mt);

            for (std::size_t i = 0; i < mt; ++i)
                w[i] = (-rc[i] + z[i] * rp[i]) / s[i];

            const auto Gw = Gtz (w);
            std::vector<double> rhs (n);

            for (std::size_t i = 0; i < n; ++i)
                rhs[i] = -rd[i] - Gw[i];

            solveFactored (K, rhs, n);
            auto dp = std::move (rhs);
            const auto Gdp = Gp (dp);
            std::vector<double> ds (mt), dz (mt);

            for (std::size_t i = 0; i < mt; ++i)
            {
                ds[i] = -rp[i] - Gdp[i];
                dz[i] = (-rc[i] - z[i] * ds[i]) / s[i];
            }

            return std::tuple { std::move (dp), std::move (ds), std::move (dz) };
        };
        const auto longest = [&] (const std::vector<double>& v, const std::vector<double>& dv)
        {
            double alpha = 1;

            for (std::size_t i = 0; i < mt; ++i)
                if (dv[i] < 0)
                    alpha = std::min (alpha, -v[i] / dv[i]);

            return alpha;
        };

        std::vector<double> rc (mt);

        for (std::size_t i = 0; i < mt; ++i)
            rc[i] = s[i] * z[i];

        const auto [dpA, dsA, dzA] = direction (rc);
        const double alphaA = std::min (longest (s, dsA), longest (z, dzA));
        double muA = 0;

        for (std::size_t i = 0; i < mt; ++i)
            muA += (s[i] + alphaA * dsA[i]) * (z[i] + alphaA * dzA[i]);

        muA /= static_cast<double> (mt);
        const double sigma = std::pow (muA / mu, 3);

        for (std::size_t i = 0; i < mt; ++i)
            rc[i] = s[i] * z[i] + dsA[i] * dzA[i] - sigma * mu;

        const auto [dp, ds, dz] = direction (rc);
        const double alpha = std::min (1.0, toBoundary * std::min (longest (s, ds), longest (z, dz)));

        for (std::size_t i = 0; i < n; ++i)
            p[i] += alpha * dp[i];

        for (std::size_t i = 0; i < mt; ++i)
        {
            s[i] += alpha * ds[i];
            z[i] += alpha * dz[i];
        }
    }

    return std::nullopt;
}
} // namespace dsp1d::ResponseFold
