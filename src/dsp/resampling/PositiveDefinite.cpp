#include "dsp/resampling/PositiveDefinite.h"

#include <algorithm>
#include <cmath>

namespace dsp1d::ResponseFold
{
namespace
{
constexpr int sweeps = 30;
constexpr double leastShare = 1.0e-9;

/** `V` as it is where it holds n by n entries, else the identity. */
void startFrom (std::vector<double>& V, std::size_t n)
{
    if (V.size() == n * n)
        return;

    V.assign (n * n, 0.0);

    for (std::size_t i = 0; i < n; ++i)
        V[i * n + i] = 1;
}

/** A = V' H V, with H V, which it is made through, left in `HV`. */
std::vector<double> turnedBy (const std::vector<double>& H, const std::vector<double>& V, std::size_t n,
                              std::vector<double>& HV)
{
    std::vector<double> A (n * n);

    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t k = 0; k < n; ++k)
        {
            const double h = H[r * n + k];

            for (std::size_t c = 0; c < n; ++c)
                HV[r * n + c] += h * V[k * n + c];
        }

    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t r = 0; r < n; ++r)
        {
            const double v = V[k * n + r];

            for (std::size_t c = 0; c < n; ++c)
                A[r * n + c] += v * HV[k * n + c];
        }

    return A;
}

/** `to` = `from`', n by n. */
void transpose (const std::vector<double>& from, std::size_t n, std::vector<double>& to)
{
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            to[c * n + r] = from[r * n + c];
}

/** Whether what is left off the diagonal of `A` is small beside its diagonal. */
bool diagonalEnough (const std::vector<double>& A, std::size_t n)
{
    double off = 0, diagonal = 0;

    for (std::size_t p = 0; p < n; ++p)
    {
        diagonal += A[p * n + p] * A[p * n + p];

        for (std::size_t q = p + 1; q < n; ++q)
            off += A[p * n + q] * A[p * n + q];
    }

    return off <= 1.0e-30 * diagonal;
}

/** The rotation that zeroes A (p, q), on both sides of `A` and on the rows p and q of V's transpose `Vt`. */
void rotate (std::vector<double>& A, std::vector<double>& Vt, std::size_t n, std::size_t p, std::size_t q)
{
    const double apq = A[p * n + q];

    if (std::abs (apq) <= 1.0e-300)
        return;

    const double theta = (A[q * n + q] - A[p * n + p]) / (2 * apq);
    const double t = (theta >= 0 ? 1 : -1) / (std::abs (theta) + std::sqrt (theta * theta + 1));
    const double c = 1 / std::sqrt (t * t + 1), sn = t * c;

    double* a = A.data();

    for (std::size_t k = 0; k < n; ++k)
    {
        const double akp = a[k * n + p], akq = a[k * n + q];
        a[k * n + p] = c * akp - sn * akq;
        a[k * n + q] = sn * akp + c * akq;
    }

    double *ap = a + p * n, *aq = a + q * n;

    for (std::size_t k = 0; k < n; ++k)
    {
        const double apk = ap[k], aqk = aq[k];
        ap[k] = c * apk - sn * aqk;
        aq[k] = sn * apk + c * aqk;
    }

    double *vp = Vt.data() + p * n, *vq = Vt.data() + q * n;

    for (std::size_t k = 0; k < n; ++k)
    {
        const double vkp = vp[k], vkq = vq[k];
        vp[k] = c * vkp - sn * vkq;
        vq[k] = sn * vkp + c * vkq;
    }
}

/** The cyclic Jacobi sweeps that bring `A` to diagonal, each rotation turning `Vt` with it, until what is left off
    the diagonal is small or the sweeps run out. */
void diagonalise (std::vector<double>& A, std::vector<double>& Vt, std::size_t n)
{
    for (int sweep = 0; sweep < sweeps; ++sweep)
    {
        if (diagonalEnough (A, n))
            break;

        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q)
                rotate (A, Vt, n, p, q);
    }
}

/** The magnitudes of the diagonal of `A`, each at least leastShare of the largest. */
std::vector<double> magnitudes (const std::vector<double>& A, std::size_t n)
{
    std::vector<double> lambda (n);
    double largest = 0;

    for (std::size_t i = 0; i < n; ++i)
        largest = std::max (largest, std::abs (A[i * n + i]));

    for (std::size_t i = 0; i < n; ++i)
        lambda[i] = std::max (std::abs (A[i * n + i]), leastShare * largest);

    return lambda;
}

/** H = V diag (lambda) V', both its halves alike. */
void rebuild (std::vector<double>& H, const std::vector<double>& V, const std::vector<double>& lambda, std::size_t n)
{
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c <= r; ++c)
        {
            const double *vr = V.data() + r * n, *vc = V.data() + c * n;
            double sum = 0;

            for (std::size_t k = 0; k < n; ++k)
                sum += vr[k] * lambda[k] * vc[k];

            H[r * n + c] = H[c * n + r] = sum;
        }
}
} // namespace

void positiveDefinite (std::vector<double>& H, std::size_t n, std::vector<double>& V)
{
    startFrom (V, n);
    std::vector<double> HV (n * n);
    auto A = turnedBy (H, V, n, HV);

    // The rotations turn two columns of V at a time: they turn rows of its transpose, which lie in order. HV is
    // spent once A is made, and holds it.
    auto& Vt = HV;
    transpose (V, n, Vt);
    diagonalise (A, Vt, n);
    transpose (Vt, n, V);
    rebuild (H, V, magnitudes (A, n), n);
}
} // namespace dsp1d::ResponseFold
