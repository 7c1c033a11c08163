#include "platform/math/Trigonometry.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace platform
{
namespace
{
// pi / 2 in three parts of 33 bits and their tails (Cody and Waite's reduction): n times a part is exact for
// |n| < 2^20, so x - n pi / 2 loses nothing to cancellation.
constexpr double twoOverPi = 6.36619772367581382433e-01;
constexpr double halfPi1 = 1.57079632673412561417e+00, halfPi1Tail = 6.07710050650619224932e-11;
constexpr double halfPi2 = 6.07710050630396597660e-11, halfPi2Tail = 2.02226624879595063154e-21;
constexpr double halfPi3 = 2.02226624871116645580e-21, halfPi3Tail = 8.47842766036889956997e-32;

// Beyond this the quadrant count outgrows the parts' exact products.
constexpr double reducedExactlyBelow = 0x1p19 * std::numbers::pi / 2;

/** Minimax polynomials on [-pi / 4, pi / 4]: sin x = x + S1 x^3 + ... + S6 x^13, cos x = 1 - x^2 / 2 + C1 x^4 + ...
    + C6 x^14. */
constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03, S3 = -1.98412698298579493134e-04,
                 S4 = 2.75573137070700676789e-06, S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03, C3 = 2.48015872894767294178e-05,
                 C4 = -2.75573143513906633035e-07, C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

/** x - n pi / 2 as the sum hi + lo, |hi| <= pi / 4, and n modulo 4. */
struct Reduced
{
    double hi, lo;
    int quadrant;
};

int exponentOf (double x) noexcept
{
    return static_cast<int> ((std::bit_cast<std::uint64_t> (x) >> 52) & 0x7ff);
}

/** Each part of pi / 2 in turn, as long as the remainder cancels more than the next part's bits can carry. */
Reduced reduceNear (double x) noexcept
{
    const double n = std::nearbyint (x * twoOverPi);
    double r = x - n * halfPi1, w = n * halfPi1Tail, hi = r - w;

    if (const int exponent = exponentOf (x); exponent - exponentOf (hi) > 16)
    {
        double t = r;
        w = n * halfPi2;
        r = t - w;
        w = n * halfPi2Tail - ((t - r) - w);
        hi = r - w;

        if (exponent - exponentOf (hi) > 49)
        {
            t = r;
            w = n * halfPi3;
            r = t - w;
            w = n * halfPi3Tail - ((t - r) - w);
            hi = r - w;
        }
    }

    return { hi, (r - hi) - w, static_cast<int> (static_cast<std::int64_t> (n) & 3) };
}

/** Far out, a remainder of a whole number of turns first, which is exact but for the turn's own rounding. */
Reduced reduce (double x) noexcept
{
    if (std::abs (x) < reducedExactlyBelow)
        return reduceNear (x);

    return reduceNear (std::fmod (x, 2 * std::numbers::pi));
}

/** sin (x + y) for |x| <= pi / 4 and y a tail far below x. */
double sineKernel (double x, double y) noexcept
{
    const double z = x * x, w = z * z, v = z * x;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

/** cos (x + y) for |x| <= pi / 4 and y a tail far below x: 1 - x^2 / 2 is summed with its rounding error. */
double cosineKernel (double x, double y) noexcept
{
    const double z = x * x, w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z, one = 1.0 - hz;
    return one + (((1.0 - one) - hz) + (z * r - x * y));
}

/** sin (x + k pi / 2): the kernels of the remainder's quadrant, k quadrants on. */
double sineQuadrantsOn (double x, int k) noexcept
{
    if (!std::isfinite (x))
        return x - x;

    const auto [hi, lo, quadrant] = std::abs (x) <= std::numbers::pi / 4 ? Reduced { x, 0.0, 0 } : reduce (x);

    switch ((quadrant + k) & 3)
    {
        case 0: return sineKernel (hi, lo);
        case 1: return cosineKernel (hi, lo);
        case 2: return -sineKernel (hi, lo);
        default: return -cosineKernel (hi, lo);
    }
}
} // namespace

double sine (double x) noexcept
{
    return sineQuadrantsOn (x, 0);
}

double cosine (double x) noexcept
{
    return sineQuadrantsOn (x, 1);
}
} // namespace platform
