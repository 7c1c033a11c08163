/*
 * Stores a filter section as two polynomials of up to three coefficients, and scales, normalises
 * and evaluates it. Coefficients run from the highest power of s down, or from z⁰ towards z⁻² in
 * the digital case. The magnitude and level queries and the digital response do not read the
 * leading denominator coefficient but take it as 1, so a section has to be normalised before them.
 */
#include "eq/design/FilterSection.h"

#include "core/Exception.h"
#include "eq/design/SectionResponse.h"
#include "eq/design/SmallSolvers.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
double firstSignificant (const SmallPoly& poly) noexcept
{
    constexpr double negligible = 1e-10;

    // Tiny leading residues must not decide the sign: {1e-12, -2} yields -2. If nothing is
    // significant, the result is 0.
    for (const double c : poly.values())
        if (std::abs (c) > negligible)
            return c;

    return 0.0;
}
} // namespace

void requireCapacity (int needed, int capacity)
{
    if (needed > capacity)
        throw miniwl::Exception ("max capacity reached!");
}

void SmallPoly::assign (std::span<const double> newValues)
{
    *this = {};
    append (newValues);
}

void SmallPoly::append (std::span<const double> more)
{
    requireCapacity (used + int (more.size()), capacity);

    for (const double c : more)
        (*this)[used++] = c;
}

void SmallPoly::scale (double factor) noexcept
{
    for (int i = 0; i < used; ++i)
        (*this)[i] *= factor;
}

void SmallPoly::removeFirst() noexcept
{
    // The freed slot is set to 0 because unused slots must read as 0 and equality compares them
    // too.
    coefficients = { coefficients[1], coefficients[2], 0.0 };
    used = std::max (used - 1, 0);
}

void SmallPoly::removeLast() noexcept
{
    if (used > 0)
        (*this)[--used] = 0.0;
}

double listMin (const FrequencyList& list) noexcept
{
    return list.isEmpty() ? 0.0 : std::ranges::min (list);
}
double listMax (const FrequencyList& list) noexcept
{
    return list.isEmpty() ? 0.0 : std::ranges::max (list);
}

FilterSection FilterSection::fromCoefficients (const double* num, int numCount, const double* den, int denCount)
{
    return fromRanges ({ num, std::size_t (numCount) }, { den, std::size_t (denCount) }, FilterDomain::analog);
}

FilterSection FilterSection::fromRanges (std::span<const double> num, std::span<const double> den, FilterDomain domain)
{
    FilterSection section;
    section.numerator.assign (num);
    section.denominator.assign (den);

    if (domain == FilterDomain::digital)
        section.normaliseDigital();

    return section;
}

FilterSection FilterSection::secondOrder (std::array<double, 3> num, std::array<double, 3> den, FilterDomain domain)
{
    return fromRanges (num, den, domain);
}

FilterSection FilterSection::firstOrder (std::array<double, 2> num, std::array<double, 2> den)
{
    return { { num[0], num[1] }, { den[0], den[1] } };
}

int FilterSection::length() const noexcept
{
    return std::max (numerator.count(), denominator.count());
}

bool FilterSection::isPureGain() const noexcept
{
    return numerator[1] == 0.0 && numerator[2] == 0.0 && denominator[1] == 0.0 && denominator[2] == 0.0;
}

bool FilterSection::numeratorPositive() const noexcept
{
    return firstSignificant (numerator) > 0.0;
}

void FilterSection::matchNumeratorSign (bool positive) noexcept
{
    const double lead = firstSignificant (numerator);

    if (lead != 0.0 && (lead > 0.0) != positive)
        numerator.scale (-1.0);
}

void FilterSection::normalise() noexcept
{
    // A common leading zero means that both lack the highest power: {0, 2, 4} / {0, 2, 2} becomes
    // {2, 4} / {2, 2} and, after the division, {1, 2} / {1, 1}.
    for (int round = 0; round < 2 && numerator[0] == 0.0 && denominator[0] == 0.0; ++round)
    {
        numerator.removeFirst();
        denominator.removeFirst();
    }

    divideByLeadingDenominator();
}

void FilterSection::divideByLeadingDenominator() noexcept
{
    for (int i = 0; i < denominator.count(); ++i)
    {
        if (denominator[i] != 0.0)
        {
            const double reciprocal = 1.0 / denominator[i];
            numerator.scale (reciprocal);
            denominator.scale (reciprocal);
            // Multiplying by a rounded reciprocal can miss 1 by a bit, as with 49, and later
            // formulas count on exactly 1.
            denominator[i] = 1.0;
            return;
        }
    }
}

void FilterSection::scaleFrequency (double factor) noexcept
{
    double power = 1.0;

    // Starts at the constant term with 1 and divides by `factor` for each higher power of s. With
    // factor 10, {0, 0, 1} / {1, 1, 1} becomes {0, 0, 1} / {0.01, 0.1, 1}, which the final
    // division turns into {0, 0, 100} / {1, 10, 100}.
    for (int i = length() - 1; i >= 0; --i, power /= factor)
    {
        numerator[i] *= power;
        denominator[i] *= power;
    }

    divideByLeadingDenominator();
}

double FilterSection::scaleMiddle (double factor) noexcept
{
    // Index 1 is the s¹ term only with three coefficients; with two it is the constant term.
    denominator[1] *= factor;
    return numerator[1] *= factor;
}

std::complex<double> FilterSection::responseAt (double frequency) const noexcept
{
    return FilterDesign::evaluateRational (numerator.values(), denominator.values(), frequency);
}

double FilterSection::magnitudeAt (double frequency) const noexcept
{
    const auto& [b, a] = *this;

    return b.count() == 3 ? FilterDesign::secondOrderMagnitude (b[0], b[1], b[2], a[1], a[2], frequency)
                          : FilterDesign::firstOrderMagnitude (b[0], b[1], a[1], frequency);
}

FrequencyList FilterSection::frequenciesAtMagnitude (double level) const
{
    const auto& [b, a] = *this;
    // With s = j·f, |N|² is b0²·w² + (b1² - 2·b0·b2)·w + b2², and |D|² likewise with a0 = 1. A
    // first-order section leaves a linear equation: {0, 1} / {1, 1} at level 0.5 gives -0.25·w +
    // 0.75 = 0, so w = 3 and f is about 1.73.
    const double l2 = level * level;
    const double top = b[0] * b[0] - l2;

    // |N|² - level²·|D|² = 0 is a polynomial in w = f².
    const auto roots =
        length() == 3 ? FilterDesign::quadraticRoots (
            top, b[1] * b[1] - 2.0 * b[0] * b[2] - l2 * (a[1] * a[1] - 2.0 * a[2]), b[2] * b[2] - l2 * a[2] * a[2])
                      : FilterDesign::quadraticRoots (0.0, top, b[1] * b[1] - l2 * a[1] * a[1]);
    FrequencyList list;

    for (const auto w : roots)
    {
        // A level that only grazes the curve gives a slightly complex pair, which still counts.
        const auto f = std::sqrt (w);

        if (w.real() > 0.0 && std::abs (f.imag()) < 1.0)
            list.add (f.real());

        // A double root is one frequency and is listed once.
        if (roots[0] == roots[1])
            break;
    }

    return list;
}

void FilterSection::normaliseDigital()
{
    // Read before the loop, since the loop scales a0 itself to 1.
    const double reciprocal = 1.0 / denominator[0];

    for (auto* poly : { &numerator, &denominator })
    {
        poly->scale (reciprocal);

        // A zero z⁻² term does not change the response: {2, 1} / {2, 0} ends as {1, 0.5, 0} / {1,
        // 0, 0}.
        if (poly->count() < SmallPoly::capacity)
            poly->append (std::array { 0.0 });
    }
}

std::complex<double> FilterSection::responseAtNormalised (double nu) const noexcept
{
    const auto& [b, a] = *this;

    return length() == 3 ? digitalSecondOrderResponse (b[0], b[1], b[2], a[1], a[2], nu)
                         : digitalFirstOrderResponse (b[0], b[1], a[1], nu);
}
} // namespace dsp1d
