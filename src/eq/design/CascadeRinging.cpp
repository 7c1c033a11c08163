#include "eq/design/CascadeRinging.h"

#include "eq/design/SmallSolvers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <span>
#include <utility>

namespace dsp1d
{
namespace
{
using Complex = std::complex<double>;

/** A level, and its natural logarithm. */
struct Floor
{
    double level, log;

    explicit Floor (double value) : level (value), log (std::log (value)) {}
};

/** c·rⁿ⁻¹, with what a floor needs of it worked out once. */
class Geometric
{
public:
    Geometric (double c, double r) noexcept : c (c), r (r), logC (std::log (c)), decay (-std::log (r)) {}

    /** The first n from which it stays below `floor`. */
    double decayedFrom (const Floor& floor) const noexcept
    {
        if (c < floor.level)
            return 1.0;

        if (r == 0.0)
            return 2.0;

        return r >= 1.0 ? maxCascadeRinging : 2.0 + std::floor ((logC - floor.log) / decay);
    }

private:
    double c, r, logC, decay;
};

/** The first n from which (a + c·(n - 1))·ρⁿ⁻¹ stays below `floor`: past its peak, by bisection. `from` is where it
    is known to be above the floor still, if anywhere: a higher floor's answer, less one. */
double decayedFrom (double a, double c, double rho, double floor, double from = 0.0) noexcept
{
    if (rho >= 1.0)
        return maxCascadeRinging;

    const auto bound = [&] (double m) { return (a + c * m) * std::pow (rho, m); };
    const double peak = c > 0.0 ? std::max (0.0, std::ceil (1.0 / -std::log (rho) - a / c)) : 0.0;

    if (bound (peak) < floor)
        return 1.0;

    const double start = std::max (peak, from - 2.0);
    double low = start, high = start + 1.0;

    while (bound (high) >= floor && high < maxCascadeRinging)
        high = start + 2.0 * (high - start);

    while (high - low > 1.0)
    {
        const double middle = std::floor ((low + high) / 2.0);
        (bound (middle) < floor ? high : low) = middle;
    }

    return high + 1.0;
}

/** A coefficient that the polynomial does not hold is 0. */
double coefficient (const SmallPoly& p, int k) noexcept
{
    return k < p.count() ? p[k] : 0.0;
}

/** b₀z² + b₁z + b₂ or b₀z + b₁: the numerator over the same powers of z as the denominator. */
Complex numeratorAt (const SmallPoly& b, int order, Complex z) noexcept
{
    Complex sum = 0.0;

    for (int k = 0; k <= order; ++k)
        sum = sum * z + coefficient (b, k);

    return sum;
}

/** The section's ringing at each of `floors`, into `lengths`: what does not depend on the floor is worked out once. */
void sectionRinging (const FilterSection& section, std::span<const Floor> floors, std::span<double> lengths) noexcept
{
    const auto& [b, a] = section;
    const int order = section.length() - 1;
    const std::array<double, 3> beta { coefficient (b, 0), coefficient (b, 1), coefficient (b, 2) };
    const double a1 = coefficient (a, 1), a2 = coefficient (a, 2);
    const auto each = [&] (auto&& lengthAt)
    {
        for (std::size_t k = 0; k < floors.size(); ++k)
            lengths[k] = lengthAt (floors[k]);
    };

    if (order <= 0)
        return each ([] (const Floor&) { return 1.0; });

    if (order == 1)
    {
        const Complex pole = -a1;
        const Geometric term (std::abs (numeratorAt (b, 1, pole)), std::abs (pole));
        return each ([&] (const Floor& floor) { return term.decayedFrom (floor); });
    }

    if (a1 == 0.0 && a2 == 0.0)
        return each (
            [&] (const Floor& floor) {
                return std::abs (beta[2]) >= floor.level ? 3.0 : std::abs (beta[1]) >= floor.level ? 2.0 : 1.0;
            });

    // h[n] = Σ N(pᵢ)·pᵢⁿ⁻¹ / (pᵢ - pⱼ) for n ≥ 1: each term below floor/2 is enough.
    const auto poles = FilterDesign::quadraticRoots (1.0, a1, a2);
    const Complex apart = poles[0] - poles[1];
    const auto fraction = [&] (int i)
    {
        const double weight =
            std::abs (apart) > 0.0 ? 2.0 * std::abs (numeratorAt (b, 2, poles[i]) / (i == 0 ? apart : -apart)) : 0.0;
        return Geometric (weight, std::abs (poles[i]));
    };
    const std::array terms { fraction (0), fraction (1) };

    const auto byFractions = [&] (const Floor& floor)
    {
        if (std::abs (apart) == 0.0)
            return (double) maxCascadeRinging;

        return std::max ({ 1.0, terms[0].decayedFrom (floor), terms[1].decayedFrom (floor) });
    };

    // The same sum is the divided difference of N(p)·pⁿ⁻¹ between the poles, so no more than its derivative on the
    // segment between them: (|N'| + |N|·(n - 1)/ρ)·ρⁿ⁻¹, with both magnitudes bounded on the disc of radius ρ. That
    // takes a search, which only poles closer together than they are to the unit circle need.
    const double rho = std::max (std::abs (poles[0]), std::abs (poles[1]));

    if (std::abs (apart) >= 1.0 - rho)
        return each (byFractions);

    const double numerator = std::abs (beta[0]) * rho * rho + std::abs (beta[1]) * rho + std::abs (beta[2]);
    const double slope = 2.0 * std::abs (beta[0]) * rho + std::abs (beta[1]);
    // Each floor is below the one before, so its search starts where that one ended.
    double segment = 0.0;
    each (
        [&] (const Floor& floor)
        {
            segment = decayedFrom (slope, numerator / rho, rho, floor.level, segment);
            return std::min (byFractions (floor), segment);
        });
}

/** The cascade's ringing at each of `floors`, the sections in series. */
template <std::size_t count>
std::array<int, count> cascadeRinging (const SectionCascade& digital, const std::array<Floor, count>& floors) noexcept
{
    std::array<int, count> lengths;
    lengths.fill (1);
    std::array<double, count> section;

    for (const auto& each : digital)
    {
        sectionRinging (each, floors, section);
        for (std::size_t k = 0; k < count; ++k)
            lengths[k] = std::min (ringingInSeries (lengths[k], static_cast<int> (section[k])), maxCascadeRinging);
    }

    return lengths;
}
} // namespace

int ringingLength (const SectionCascade& digital, double floorDb) noexcept
{
    return cascadeRinging (digital, std::array { Floor (std::pow (10.0, floorDb / 20.0)) })[0];
}

RingingLadder::Lengths ringingLadder (const SectionCascade& digital) noexcept
{
    static const auto floors = []<std::size_t... step> (std::index_sequence<step...>)
    {
        return std::array { Floor (
            std::pow (10.0, (ringingFloorDb - (double) step * RingingLadder::stepDb) / 20.0))... };
    }
    (std::make_index_sequence<RingingLadder::steps>());

    return cascadeRinging (digital, floors);
}
} // namespace dsp1d
