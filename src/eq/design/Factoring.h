#pragma once

#include "eq/design/SectionCascade.h"
#include "eq/design/SmallSolvers.h"

// Splits a rational function into first- and second-order sections. Allocates nothing unless it throws.
namespace dsp1d::FilterDesign
{
/** One or two roots that together have a real polynomial. */
struct RootGroup
{
    enum Kind
    {
        ComplexPair = 0, ///< x1 ± j·x2
        RealPair = 1,    ///< x1 and x2
        SingleReal = 2   ///< x1
    };

    double x1 = 0.0, x2 = 0.0;
    Kind kind = SingleReal;

    int order() const noexcept { return kind == SingleReal ? 1 : 2; }

    /** Monic, in ascending powers. */
    std::array<double, 3> polynomial() const noexcept;
};

enum class RootOrder
{
    byRealPart = 0,
    byRadius = 1,
    asFound = 2
};

enum class RealPairing
{
    outermost, ///< The first with the last, the second with the second last, and so on.
    neighbours ///< The first with the second, the third with the fourth, and so on.
};

using RootGroups = FixedCapacityArray<RootGroup, maxPolynomialDegree>;

/** Joins conjugates; real roots stay single. Throws `std::runtime_error` for a complex root without a partner. */
RootGroups groupRoots (std::span<const std::complex<double>> roots, RootOrder = RootOrder::byRealPart);

/** Joins single real roots two by two. */
void pairSingleRoots (RootGroups& groups, RootOrder = RootOrder::byRealPart, // NOLINT(bugprone-exception-escape)
                      RealPairing = RealPairing::outermost) noexcept;

/** Monic polynomials in ascending powers: the reverse of `FilterSection`. */
struct FactoredSection
{
    std::array<double, 3> numerator {}, denominator {};
};

struct Factorisation
{
    double gain = 1.0;
    FixedCapacityArray<FactoredSection, maxPolynomialDegree> sections;

    /** Analog sections that share the gain evenly. The gain's sign is dropped. */
    SectionCascade toCascade() const;
};

/**
    Factors N(s) / D(s), given in ascending powers, giving each group of poles its nearest zeros. Throws like
    `groupRoots`.
*/
Factorisation factorRational (std::span<const double> numerator, std::span<const double> denominator,
                              RootOrder = RootOrder::byRealPart, RealPairing = RealPairing::outermost);

/**
    Polynomials of equal length, highest power first: one section as given up to second order, beyond that factored and
    normalised.
*/
SectionCascade polynomialsToCascade (std::span<const double> numerator, std::span<const double> denominator,
                                     RealPairing = RealPairing::outermost);
} // namespace dsp1d::FilterDesign
