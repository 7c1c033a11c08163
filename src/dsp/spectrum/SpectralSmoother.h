#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/spectrum/PrefixSumTable.h"

#include <type_traits>

namespace dsp1d
{
/** Smooths spectra with a moving mean whose width grows with the bin index, so it spans a constant fraction of an
    octave.

    One thread at a time. Nothing allocates once the smoother is prepared for the spectrum's shape; another shape
    prepares it anew.
*/
template <typename T>
class ProportionalSmoother
{
public:
    /** Sums are taken in double precision. */
    using Work = std::conditional_t<isComplex<T>, MyComplex<double>, double>;

    /** -1 keeps a dimension. */
    void prepare (int rows, int bins);

    /** Bin j becomes the mean over j ± j * fraction, with the fraction limited to 0..1. `dst` may be `src`. */
    void smoothPass (AudioBufferView<Work> dst, AudioBufferView<const Work> src, double fraction);

    /** `amount` runs from 0 (unchanged) to 1 (± 20 % in one pass). More passes give a rounder kernel of about the same
        width. The result is valid until the next call.
    */
    AudioBufferView<T> smoothTo (AudioBufferView<const T> src, int passes, RealOf<T> amount);

    void smooth (AudioBufferView<T> dst, AudioBufferView<const T> src, int passes, RealOf<T> amount)
    {
        dst.copyFrom (smoothTo (src, passes, amount));
    }

private:
    void prepareUnlessShaped (int rows, int bins);

    ABuffer<T> output;
    ABuffer<Work> work;
    PrefixSumTable<Work> table;
};

using SpectralSmoother = ProportionalSmoother<double>;
using ComplexSpectralSmoother = ProportionalSmoother<MyComplex<float>>;

/** The mean of the rows' upper medians. */
inline double meanOfRowMedians (AudioBufferView<const double> values)
{
    return values.median();
}
} // namespace dsp1d
