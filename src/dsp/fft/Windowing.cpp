/*
 * Fills a table with a window shape and multiplies audio by it or by its tail, then may divide the
 * result by the table's sum or mean. fillWindowTable() asks risingHalfAt() for the first half only
 * and mirrors it, so the shape functions need not hold past the centre. init() stores the two
 * divisors along with the table, and both must come from the same fill. A new object is
 * rectangular until init() says otherwise, and that type returns before the table or the divisors
 * are read.
 */
#include "dsp/fft/Windowing.h"

#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace dsp1d
{
namespace
{
/** The modified Bessel function I0, by its power series. */
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;

    // Each term comes from the last, so no factorial is computed. For large x the terms grow
    // before they shrink, and the test against the sum lasts through the rise; for x = 0 the first
    // term is 0 and ends the loop.
    for (int k = 1; term > sum * std::numeric_limits<double>::epsilon(); ++k)
    {
        term *= x * x / (4.0 * k * k);
        sum += term;
    }

    return sum;
}

double cosineSum (int i, int n, std::initializer_list<double> coefficients) noexcept
{
    const double phase = 2.0 * std::numbers::pi * i / (n - 1);
    double sum = 0.0;
    int harmonic = 0;

    for (const double a : coefficients)
        sum += a * platform::cosine (phase * harmonic++);

    return sum;
}

/** The approximate confined Gaussian window of Starosielec and Hägele. */
double confinedGaussian (int i, int n) noexcept
{
    constexpr double width = 0.235027;
    const double centre = (n - 1) / 2.0;
    const auto G = [centre] (double t)
    {
        const double z = (t - centre) / (width * centre);
        return std::exp (-0.5 * z * z);
    };

    // The subtracted part brings the curve to 0 at i = -0.5, half a sample before the first point:
    // there the quotient is 1 and G (-0.5) cancels itself.
    return G (i) - G (-0.5) * (G (i - n) + G (i + n)) / (G (n - 0.5) + G (-0.5 - n));
}

double triangle (int i, int n) noexcept
{
    const int half = n / 2;
    // For n = 5 the rising half is 1/3, 2/3, 1; for n = 4 it is 0.25, 0.75, as no point falls on
    // the centre.
    return n % 2 == 1 ? (i + 1.0) / (half + 1) : (i + 0.5) / half;
}

double raisedCosine (int i, int n) noexcept
{
    const int half = n / 2;
    return 0.5 * (1.0 - platform::cosine (std::numbers::pi * i / half));
}

/** Point i, at or before the centre, of a window of n >= 2 points. */
double risingHalfAt (int i, int n, WindowType type) noexcept
{
    const double fromCentre = 2.0 * i / (n - 1) - 1.0;

    switch (type)
    {
        case WindowType::hann: return cosineSum (i, n, { 0.5, -0.5 });
        case WindowType::hamming: return cosineSum (i, n, { 0.53836, -0.46164 });
        case WindowType::blackman: return cosineSum (i, n, { 0.42, -0.5, 0.08 });
        case WindowType::blackmanHarris: return cosineSum (i, n, { 0.35875, -0.48829, 0.14128, -0.01168 });
        case WindowType::blackmanNuttall: return cosineSum (i, n, { 0.3635819, -0.4891775, 0.1365995, -0.0106411 });
        case WindowType::flatTop:
            return cosineSum (i, n, { 0.21557895, -0.41663158, 0.277263158, -0.083578947, 0.006947368 });
        case WindowType::kaiser20: return kaiserWindowAt (fromCentre, 20.0);
        case WindowType::kaiser40: return kaiserWindowAt (fromCentre, 40.0);
        case WindowType::confinedGaussian: return confinedGaussian (i, n);
        case WindowType::triangle: return triangle (i, n);
        case WindowType::nuttall: return cosineSum (i, n, { 0.355768, -0.487396, 0.144232, -0.012604 });
        case WindowType::raisedCosine: return raisedCosine (i, n);
        case WindowType::raisedCosineCubed: return std::pow (raisedCosine (i, n), 3);
        case WindowType::rectangular: break;
    }

    return 1.0;
}
} // namespace

double kaiserWindowAt (double x, double beta) noexcept
{
    // The clamp keeps an x rounded just past an end from giving the root of a negative number; the
    // ends are 1 / I0 (beta).
    return besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / besselI0 (beta);
}

template <typename T>
void fillWindowTable (T* table, int length, WindowType type, bool periodic) noexcept
{
    // A periodic triangle of 4 points is 0, then the 3-point 0.5, 1, 0.5.
    if (periodic && length > 0 && length % 2 == 0)
    {
        *table++ = 0;
        --length;
    }

    // An odd length writes its middle point twice with one value. A single point is set to 1 here,
    // because the cosine sums would divide by n - 1 = 0.
    for (int i = 0; 2 * i < length; ++i)
        table[i] = table[length - 1 - i] = length == 1 ? 1 : static_cast<T> (risingHalfAt (i, length, type));
}

template <typename T>
void Windowing<T>::init (int newLength, WindowType newType, bool makePeriodic, T newParameter)
{
    length = newLength;
    type = newType;
    periodic = makePeriodic;
    parameter = newParameter;

    if (type == WindowType::rectangular)
        return releaseTable();

    table.resize (1, length);
    // The length is the table's own, since newLength may be -1.
    fillWindowTable (table.data(), table.length(), type, periodic);
    sum = table.view().sum();
    mean = table.view().mean();
}

template <typename T>
void Windowing<T>::apply (AudioBufferView<T> dst, AudioBufferView<const T> src, WindowNorm norm) const noexcept
{
    if (type == WindowType::rectangular)
        return dst.copyFrom (src);

    dst.multiply (src, table);
    normalise (dst, norm);
}

template <typename T>
void Windowing<T>::applyTailInPlace (AudioBufferView<T> view, WindowNorm norm) const noexcept
{
    if (type == WindowType::rectangular)
        return;

    const int count = std::min (view.length, table.length());
    view.slice (view.length - count, count).multiplyBy (table.slice (table.length() - count, count));
    // The divisor is that of the whole window, though only its tail was applied.
    normalise (view, norm);
}

template <typename T>
void Windowing<T>::normalise (AudioBufferView<T> view, WindowNorm norm) const noexcept
{
    if (norm == WindowNorm::bySum)
        view.divideByScalar (sum);
    else if (norm == WindowNorm::byMean)
        view.divideByScalar (mean);
}

template void fillWindowTable (float*, int, WindowType, bool) noexcept;
template void fillWindowTable (double*, int, WindowType, bool) noexcept;
template class Windowing<float>;
template class Windowing<double>;
} // namespace dsp1d
