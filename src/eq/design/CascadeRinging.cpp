#include "eq/design/CascadeRinging.h"

#include "eq/design/SmallSolvers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <thread>

namespace dsp1d
{
namespace
{
using Complex = std::complex<double>;

/** The first n from which c·rⁿ⁻¹ stays below `floor`. */
double decayedFrom (double c, double r, double floor) noexcept
{
    if (c < floor)
        return 1.0;

    if (r == 0.0)
        return 2.0;

    return r >= 1.0 ? maxCascadeRinging : 2.0 + std::floor (std::log (c / floor) / -std::log (r));
}

/** The first n from which (a + c·(n - 1))·ρⁿ⁻¹ stays below `floor`: past its peak, by bisection. */
double decayedFrom (double a, double c, double rho, double floor) noexcept
{
    if (rho >= 1.0)
        return maxCascadeRinging;

    const auto bound = [&] (double m) { return (a + c * m) * std::pow (rho, m); };
    const double peak = c > 0.0 ? std::max (0.0, std::ceil (1.0 / -std::log (rho) - a / c)) : 0.0;

    if (bound (peak) < floor)
        return 1.0;

    double low = peak, high = peak + 1.0;

    while (bound (high) >= floor && high < maxCascadeRinging)
        high = peak + 2.0 * (high - peak);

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

double sectionRinging (const FilterSection& section, double floor) noexcept
{
    const auto& [b, a] = section;
    const int order = section.length() - 1;
    const std::array<double, 3> beta { coefficient (b, 0), coefficient (b, 1), coefficient (b, 2) };
    const double a1 = coefficient (a, 1), a2 = coefficient (a, 2);

    if (order <= 0)
        return 1.0;

    if (order == 1)
    {
        const Complex pole = -a1;
        return decayedFrom (std::abs (numeratorAt (b, 1, pole)), std::abs (pole), floor);
    }

    if (a1 == 0.0 && a2 == 0.0)
        return std::abs (beta[2]) >= floor ? 3.0 : std::abs (beta[1]) >= floor ? 2.0 : 1.0;

    // h[n] = Σ N(pᵢ)·pᵢⁿ⁻¹ / (pᵢ - pⱼ) for n ≥ 1: each term below floor/2 is enough.
    const auto poles = FilterDesign::quadraticRoots (1.0, a1, a2);
    const Complex apart = poles[0] - poles[1];
    double byFractions = maxCascadeRinging;

    if (std::abs (apart) > 0.0)
    {
        byFractions = 1.0;

        for (int i = 0; i < 2; ++i)
        {
            const double weight = 2.0 * std::abs (numeratorAt (b, 2, poles[i]) / (i == 0 ? apart : -apart));
            byFractions = std::max (byFractions, decayedFrom (weight, std::abs (poles[i]), floor));
        }
    }

    // The same sum is the divided difference of N(p)·pⁿ⁻¹ between the poles, so no more than its derivative on the
    // segment between them: (|N'| + |N|·(n - 1)/ρ)·ρⁿ⁻¹, with both magnitudes bounded on the disc of radius ρ. That
    // takes a search, which only poles closer together than they are to the unit circle need.
    const double rho = std::max (std::abs (poles[0]), std::abs (poles[1]));

    if (std::abs (apart) >= 1.0 - rho)
        return byFractions;

    const double numerator = std::abs (beta[0]) * rho * rho + std::abs (beta[1]) * rho + std::abs (beta[2]);
    const double slope = 2.0 * std::abs (beta[0]) * rho + std::abs (beta[1]);
    const double bySegment = decayedFrom (slope, numerator / rho, rho, floor);

    return std::min (byFractions, bySegment);
}
} // namespace

int ringingLength (const SectionCascade& digital, double floorDb) noexcept
{
    const double floor = std::pow (10.0, floorDb / 20.0);
    int length = 1;

    for (const auto& section : digital)
        length =
            std::min (ringingInSeries (length, static_cast<int> (sectionRinging (section, floor))), maxCascadeRinging);

    return length;
}

void KeptRinging::store (const SectionCascade& digital) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto before = version.load (relaxed);
    version.store (before + 1, relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    used.store (digital.count(), relaxed);
    for (int i = 0; i < digital.count(); ++i)
    {
        const auto& [b, a] = digital.section (i);
        auto& kept = sections[(std::size_t) i];
        kept.numeratorCount.store (b.count(), relaxed);
        kept.denominatorCount.store (a.count(), relaxed);

        for (int k = 0; k < SmallPoly::capacity; ++k)
        {
            kept.numerator[(std::size_t) k].store (b[k], relaxed);
            kept.denominator[(std::size_t) k].store (a[k], relaxed);
        }
    }

    version.store (before + 2, std::memory_order_release);
}

SectionCascade KeptRinging::load (std::uint32_t& storedAt) const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    for (;;)
    {
        storedAt = version.load (std::memory_order_acquire);
        if (storedAt % 2 != 0)
        {
            std::this_thread::yield();
            continue;
        }

        // What a store overlapping the read leaves may be torn, but stays within the capacities.
        SectionCascade cascade;
        const int count = std::clamp (used.load (relaxed), 0, SectionCascade::capacity);

        for (int i = 0; i < count; ++i)
        {
            const auto& kept = sections[(std::size_t) i];
            const auto polynomial = [&] (const auto& values, const std::atomic<int>& size)
            {
                std::array<double, SmallPoly::capacity> read;
                for (std::size_t k = 0; k < read.size(); ++k)
                    read[k] = values[k].load (relaxed);

                SmallPoly p;
                p.assign (
                    std::span (read).first ((std::size_t) std::clamp (size.load (relaxed), 0, SmallPoly::capacity)));
                return p;
            };
            cascade.append (FilterSection::fromPolys (polynomial (kept.numerator, kept.numeratorCount),
                                                      polynomial (kept.denominator, kept.denominatorCount)));
        }

        std::atomic_thread_fence (std::memory_order_acquire);
        if (version.load (relaxed) == storedAt)
            return cascade;
    }
}

int KeptRinging::lengthFor (double liftDb) const noexcept
{
    const auto step = (std::uint64_t) RingingLadder::stepFor (liftDb);
    const auto lengthMask = (std::uint64_t { 1 } << lengthBits) - 1;
    const auto key = [&] (std::uint32_t at) { return (std::uint64_t { at } << 32) | (step << lengthBits); };

    const auto last = lastRead.load (std::memory_order_relaxed);
    if ((last & ~lengthMask) == key (version.load (std::memory_order_acquire)))
        return static_cast<int> (last & lengthMask);

    std::uint32_t storedAt = 0;
    const int length = ringingLength (load (storedAt), RingingLadder::floorDbFor (liftDb));
    lastRead.store (key (storedAt) | (std::uint64_t) length, std::memory_order_relaxed);
    return length;
}
} // namespace dsp1d
