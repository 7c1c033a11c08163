/*
 * Averages bins over a window whose half-width grows in step with the bin index, at the same cost
 * for a wide window as for a narrow one. smoothTo() copies the source into the double-precision
 * work buffer, runs the passes there in place, and converts the result into the output buffer that
 * it returns.
 */
#include "dsp/spectrum/SpectralSmoother.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
namespace
{
/** An exponential taper gives the narrow widths most of the control's travel. */
template <typename Real>
Real fractionPerPass (Real amount, int passes) noexcept
{
    constexpr auto taperBase = static_cast<Real> (39.0 / 11.0);
    constexpr auto widestFraction = static_cast<Real> (0.2);

    // An amount of 0.5 gives (39/11 - 1) / ((39/11)² - 1) = 0.22 of the widest fraction, or 0.044
    // in one pass.
    const Real c = 2 * std::log (taperBase);
    const Real tapered = std::expm1 (c * std::clamp<Real> (amount, 0, 1)) / std::expm1 (c);
    // Repeated means add their variances, so four passes take half the fraction each for about the
    // same total width.
    return tapered * widestFraction / std::sqrt (static_cast<Real> (passes));
}

template <typename To, typename From>
void copyOrConvert (AudioBufferView<To> dst, AudioBufferView<From> src) noexcept
{
    if constexpr (std::is_same_v<To, std::remove_const_t<From>>)
        dst.copyFrom (src);
    else
        dst.convertFrom (src);
}
} // namespace

template <typename T>
void ProportionalSmoother<T>::prepare (int rows, int bins)
{
    table.prepare (rows, bins);
    work.resize (rows, bins);
    output.resize (rows, bins);
}

template <typename T>
void ProportionalSmoother<T>::prepareUnlessShaped (int rows, int bins)
{
    if (!output.hasShape (rows, bins))
        prepare (rows, bins);
}

template <typename T>
void ProportionalSmoother<T>::smoothPass (AudioBufferView<Work> dst, AudioBufferView<const Work> src, double fraction)
{
    if (src.isEmpty())
        return;

    prepareUnlessShaped (src.rows, src.length);
    // The sums are complete before the first bin is written, which is what lets smoothTo() pass
    // the work buffer as both source and destination.
    table.build (src);
    fraction = fraction > 0.0 ? std::min (fraction, 1.0) : 0.0;

    for (int r = 0; r < std::min (dst.rows, src.rows); ++r)
    {
        for (int j = 0; j < std::min (dst.length, src.length); ++j)
        {
            const double d = j * fraction;
            // For j = 10 and a fraction of 0.2, d is 2: the sum through 12 less the sum through 7
            // leaves bins 8 to 12, divided by 5.
            dst[r][j] = (table.sumAt (r, j + d) - table.sumAt (r, j - d - 1.0)) / (2.0 * d + 1.0);
        }
    }
}

template <typename T>
AudioBufferView<T> ProportionalSmoother<T>::smoothTo (AudioBufferView<const T> src, int passes, RealOf<T> amount)
{
    prepareUnlessShaped (src.rows, src.length);
    copyOrConvert (work.view(), src);

    for (int pass = 0; pass < passes && amount > 0; ++pass)
        smoothPass (work, work, fractionPerPass (amount, passes));

    copyOrConvert (output.view(), work.view());
    return output;
}

template class ProportionalSmoother<double>;
template class ProportionalSmoother<MyComplex<float>>;
} // namespace dsp1d
