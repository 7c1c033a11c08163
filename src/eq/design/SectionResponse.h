#pragma once

#include <complex>
#include <span>

// Frequency responses of single sections, given by their coefficients (see `FilterSection` for the conventions).
// A response taken at a pole is not finite.
namespace dsp1d
{
namespace FilterDesign
{
/** N(j·x) / D(j·x), highest power first. A gain written as k·sⁿ / sⁿ is k everywhere, also at x = 0. */
std::complex<double> evaluateRational (std::span<const double> numerator, std::span<const double> denominator,
                                       double x) noexcept;

/** Magnitude of (b0·s + b1) / (s + a1) at s = j·x. A pure gain keeps its sign. */
double firstOrderMagnitude (double b0, double b1, double a1, double x) noexcept;

/** Magnitude of (b0·s² + b1·s + b2) / (s² + a1·s + a2) at s = j·x. A pure gain keeps its sign. */
double secondOrderMagnitude (double b0, double b1, double b2, double a1, double a2, double x) noexcept;

/**
    Multiplies each of `n` values by (1 - mix) + mix·H(j·k·fᵢ), where H = (b0·s + b1) / (s + a1) and fᵢ are the
    `frequencies`: `k` turns the caller's unit of frequency into the section's.
*/
void applyFirstOrderResponse (std::complex<double>* values, const double* frequencies, int n, double k, double b0,
                              double b1, double a1, double mix) noexcept;

/** The same for H = (b0·s² + b1·s + b2) / (s² + a1·s + a2). */
void applySecondOrderResponse (std::complex<double>* values, const double* frequencies, int n, double k, double b0,
                               double b1, double b2, double a1, double a2, double mix) noexcept;
} // namespace FilterDesign

/** Digital responses at `nu` cycles per sample. */
std::complex<double> digitalFirstOrderResponse (double b0, double b1, double a1, double nu) noexcept;
std::complex<double> digitalSecondOrderResponse (double b0, double b1, double b2, double a1, double a2,
                                                 double nu) noexcept;

/** 1 / h, or 0 where h is 0. */
std::complex<double> inverseOrZero (std::complex<double> h) noexcept;

/**
    Multiplies each of `n` values by (1 - mix) + mix / H(νᵢ), where H = (b0 + b1·z⁻¹) / (1 + a1·z⁻¹) and νᵢ are the
    `frequencies` in cycles per sample. Where H is 0 its inverse counts as 0.
*/
void digitalFirstOrderDivideBlend (std::complex<double>* values, const double* frequencies, int n, double b0, double b1,
                                   double a1, double mix) noexcept;

/** The same for H = (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²). */
void digitalSecondOrderDivideBlend (std::complex<double>* values, const double* frequencies, int n, double b0,
                                    double b1, double b2, double a1, double a2, double mix) noexcept;
} // namespace dsp1d
