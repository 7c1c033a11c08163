#include "dsp/resampling/PositiveDefinite.h"

#include <algorithm>
#include <cmath>

namespace dsp1d::ResponseFold
{
void positiveDefinite (std::vector<double>& H, std::size_t n, std::vector<double>& V)
{
    constexpr int sweeps = 30;
    constexpr double leastShare = 1.0e-9;

    if (V.size() != n * n)
    {
        V.assign (n * n, 0.0);

        for (std::size_t i = 0; i < n; ++i)
            V[i * n + i] = 1;
    }

    // A = V' H V.
    std::vector<double> HV (n * n), A (n * n);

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

    // The rotations turn two columns of V at a time: they turn rows of its transpose, which lie in order. HV is
    // spent once A is made, and holds it.
    auto& Vt = HV;

    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            Vt[c * n + r] = V[r * n + c];

    for (int sweep = 0; sweep < sweeps; ++sweep)
    {
        double off = 0, diagonal = 0;

        for (std::size_t p = 0; p < n; ++p)
        {
            diagonal += A[p * n + p] * A[p * n + p];

            for (std::size_t q = p + 1; q < n; ++q)
                off += A[p * n + q] * A[p * n + q];
        }

        if (off <= 1.0e-30 * diagonal)
            break;

        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q)
            {
                const double apq = A[p * n + q];

                if (std::abs (apq) <= 1.0e-300)
                    continue;

                // The rotation that zeroes A (p, q).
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
    }

    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            V[r * n + c] = Vt[c * n + r];

    std::vector<double> lambda (n);
    double largest = 0;

    for (std::size_t i = 0; i < n; ++i)
        largest = std::max (largest, std::abs (A[i * n + i]));

    for (std::size_t i = 0; i < n; ++i)
        lambda[i] = std::max (std::abs (A[i * n + i]), leastShare * largest);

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
} // namespace dsp1d::ResponseFold
