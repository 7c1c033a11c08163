/*
 * Evaluates first- and second-order sections at single frequencies and multiplies their blended
 * responses into rows of values. Analog sections are polynomials in s = jx with the highest power
 * first, digital ones polynomials in the one-sample delay. Outside `evaluateRational` the leading
 * denominator coefficient is an implied 1. The row functions work in place and build each factor
 * from the single-frequency functions.
 */
#include "eq/design/SectionResponse.h"

#include "eq/design/DesignMaths.h"
#include "platform/math/Trigonometry.h"

#include <algorithm>

namespace dsp1d
{
using FilterDesign::squared;

namespace
{
// The library's division guards against overflow, which these magnitudes never need, at several times the cost.
std::complex<double> divide (std::complex<double> n, std::complex<double> d) noexcept
{
    return n * std::conj (d) / std::norm (d);
}

std::complex<double> evaluateOnImaginaryAxis (std::span<const double> poly, double x) noexcept
{
    std::complex<double> sum;

    // Horner's rule, where multiplying by jx turns (re, im) into (-x·im, x·re). The coefficients
    // 1, 2, 3 at x = 2 run through 1 and 2 + 2j to -1 + 4j.
    for (const double c : poly)
        sum = { c - x * sum.imag(), x * sum.real() };

    return sum;
}

bool onlyLeadingTerm (std::span<const double> poly) noexcept
{
    // A lone constant passes, but an empty polynomial does not, which keeps `numerator[0]` valid
    // in `evaluateRational`.
    return !poly.empty() && std::ranges::all_of (poly.subspan (1), [] (double c) { return c == 0.0; });
}
} // namespace

std::complex<double> FilterDesign::evaluateRational (std::span<const double> numerator,
                                                     std::span<const double> denominator, double x) noexcept
{
    // Both sides are then the same power of s and their ratio is constant, even at x = 0, where
    // the division could be 0 / 0.
    if (numerator.size() == denominator.size() && onlyLeadingTerm (denominator) && onlyLeadingTerm (numerator))
        return numerator[0] / denominator[0];

    return divide (evaluateOnImaginaryAxis (numerator, x), evaluateOnImaginaryAxis (denominator, x));
}

double FilterDesign::firstOrderMagnitude (double b0, double b1, double a1, double x) noexcept
{
    if (b1 == 0.0 && a1 == 0.0)
        return b0;

    return std::sqrt ((squared (b0 * x) + squared (b1)) / (squared (x) + squared (a1)));
}

double FilterDesign::secondOrderMagnitude (double b0, double b1, double b2, double a1, double a2, double x) noexcept
{
    // Without constant terms one s cancels: (b0·s² + b1·s) / (s² + a1·s) becomes (b0·s + b1) / (s
    // + a1), which avoids 0 / 0 at x = 0.
    if (b2 == 0.0 && a2 == 0.0)
        return firstOrderMagnitude (b0, b1, a1, x);

    return std::sqrt ((squared (b2 - b0 * x * x) + squared (b1 * x)) / (squared (a2 - x * x) + squared (a1 * x)));
}

namespace
{
void applyBlendedResponse (std::complex<double>* values, const double* frequencies, int n, double k,
                           std::span<const double> numerator, std::span<const double> denominator, double mix) noexcept
{
    for (int i = 0; i < n; ++i)
        values[i] *= (1.0 - mix) + mix * FilterDesign::evaluateRational (numerator, denominator, k * frequencies[i]);
}
} // namespace

void FilterDesign::applyFirstOrderResponse (std::complex<double>* values, const double* frequencies, int n, double k,
                                            double b0, double b1, double a1, double mix) noexcept
{
    applyBlendedResponse (values, frequencies, n, k, std::array { b0, b1 }, std::array { 1.0, a1 }, mix);
}

void FilterDesign::applySecondOrderResponse (std::complex<double>* values, const double* frequencies, int n, double k,
                                             double b0, double b1, double b2, double a1, double a2, double mix) noexcept
{
    applyBlendedResponse (values, frequencies, n, k, std::array { b0, b1, b2 }, std::array { 1.0, a1, a2 }, mix);
}

std::complex<double> digitalFirstOrderResponse (double b0, double b1, double a1, double nu) noexcept
{
    return digitalSecondOrderResponse (b0, b1, 0.0, a1, 0.0, nu);
}

std::complex<double> digitalSecondOrderResponse (double b0, double b1, double b2, double a1, double a2,
                                                 double nu) noexcept
{
    // Nyquist is `nu` = 0.5, where the delay is -1 and the response (b0 - b1 + b2) / (1 - a1 +
    // a2).
    const double turn = -FilterDesign::twoPi * nu;
    const std::complex delay (platform::cosine (turn), platform::sine (turn));
    const auto twoDelays = delay * delay;
    return divide (b0 + b1 * delay + b2 * twoDelays, 1.0 + a1 * delay + a2 * twoDelays);
}

std::complex<double> inverseOrZero (std::complex<double> h) noexcept
{
    const double power = std::norm (h);
    // A response of 2j gives -2j / 4 = -0.5j. At an exact null the blends below are left with 1 -
    // mix instead of infinity.
    return power == 0.0 ? std::complex<double> {} : std::conj (h) / power;
}

void digitalFirstOrderDivideBlend (std::complex<double>* values, const double* frequencies, int n, double b0, double b1,
                                   double a1, double mix) noexcept
{
    // The mix weights the inverse, not the response: with a response of 0.5 and a mix of 0.5 the
    // factor is 0.5 + 0.5 · 2 = 1.5.
    for (int i = 0; i < n; ++i)
        values[i] *= (1.0 - mix) + mix * inverseOrZero (digitalFirstOrderResponse (b0, b1, a1, frequencies[i]));
}

void digitalSecondOrderDivideBlend (std::complex<double>* values, const double* frequencies, int n, double b0,
                                    double b1, double b2, double a1, double a2, double mix) noexcept
{
    for (int i = 0; i < n; ++i)
        values[i] *=
            (1.0 - mix) + mix * inverseOrZero (digitalSecondOrderResponse (b0, b1, b2, a1, a2, frequencies[i]));
}
} // namespace dsp1d
