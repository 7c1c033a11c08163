#pragma once

#include <array>
#include <complex>
#include <span>

// Roots and linear systems of the few fixed sizes that the designs need. Nothing here allocates.
namespace dsp1d::FilterDesign
{
inline constexpr int maxPolynomialDegree = 10;

/**
    The roots of a·x² + b·x + c, free of cancellation. Roots lost to zero leading coefficients are NaN, and come last.
*/
std::array<std::complex<double>, 2> quadraticRoots (double a, double b, double c) noexcept;

/**
    Writes the roots of a polynomial given in ascending powers, whose last coefficient is not 0, one for each degree.
    Roots at the origin come out exact. Throws `miniwl::Exception` beyond `maxPolynomialDegree`.
*/
void polynomialRoots (std::span<const double> ascending, std::span<std::complex<double>> roots);

/** One linear equation: the coefficients of N unknowns, then the right-hand side. */
template <std::size_t N>
using Equation = std::array<double, N + 1>;

/** A singular system gives values that are not finite. */
std::array<double, 3> solveLinear (const Equation<3>&, const Equation<3>&, const Equation<3>&) noexcept;
std::array<double, 4> solveLinear (const Equation<4>&, const Equation<4>&, const Equation<4>&,
                                   const Equation<4>&) noexcept;
} // namespace dsp1d::FilterDesign
