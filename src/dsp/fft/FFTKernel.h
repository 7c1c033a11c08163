#pragma once

#include "core/memory/RefObj.h"
#include "dsp/buffers/ABuffer.h"
#include "dsp/fft/RealFFT.h"
#include "dsp/fft/Windowing.h"

#include <memory>
#include <type_traits>

namespace dsp1d
{
/** A real FFT of any size N, for float or double, with the window for its analysis and synthesis.

    Views are transformed row by row: rows of N samples, and spectra of numBins() bins. Spectra are in amplitudes, so
    that a full-scale sine reads 1 under the rectangular window; with `raw` they are the plain sums of the DFT instead.

    One thread at a time. Construction and init() allocate and take the planner's lock; at powers of two up to 16384
    nothing else does either.
*/
template <typename T>
class FFTKernel : public miniwl::RefObj
{
public:
    using Samples = AudioBufferView<T>;
    using ConstSamples = AudioBufferView<const T>;
    using Bins = AudioBufferView<MyComplex<T>>;
    using ConstBins = AudioBufferView<const MyComplex<T>>;

    /** A kernel of size 0 transforms nothing. */
    explicit FFTKernel (int size = 0, WindowType type = WindowType::rectangular, bool periodic = false,
                        T parameter = -1);

    /** If this throws (std::runtime_error, std::bad_alloc), the kernel stays as it was. */
    void init (int newSize, WindowType type, bool periodic = true, T parameter = -1);

    int size() const noexcept { return engine->size(); }
    int numBins() const noexcept { return engine->numBins(); }
    const Windowing<T>& getWindow() const noexcept { return window; }

    /** Windows, then transforms. */
    void forward (Bins out, ConstSamples in, bool raw, WindowNorm norm = WindowNorm::none) noexcept;

    /** forward() of rows that are continued with zeros up to N. */
    void forwardZeroPadded (Bins out, ConstSamples in, bool raw, WindowNorm norm = WindowNorm::none) noexcept
    {
        forward (out, in, raw, norm);
    }

    /** The plain sums of the DFT of one row, continued with zeros up to N, without the window, and with the bins split
        into their real parts and their imaginary parts; and back, to N samples.
    */
    void forwardRawSplit (T* re, T* im, ConstSamples in) noexcept;
    void inverseRawSplit (T* out, const T* re, const T* im) noexcept { engine->inverseSplit (out, re, im); }

    /** Both leave the spectrum intact. inverse() applies the window to the result. */
    void inverseUnwindowed (Samples out, ConstBins spectrum, bool raw) noexcept;
    void inverse (Samples out, ConstBins spectrum, bool raw, WindowNorm norm = WindowNorm::none) noexcept;

    void magnitude (Samples out, ConstSamples in, bool raw, WindowNorm norm = WindowNorm::none) noexcept;

    /** Silence reads -300 dB. */
    void magnitudeDb (Samples out, ConstSamples in, bool raw,
                      WindowNorm norm = WindowNorm::none) noexcept requires std::is_same_v<T, float>;

    /** The windowed response with these magnitudes that is symmetric about sample N / 2. */
    void zeroPhaseFromMagnitude (Samples out, ConstSamples magnitudes, bool raw,
                                 WindowNorm norm = WindowNorm::none) noexcept;
    void zeroPhaseFromDb (Samples out, ConstSamples db, bool raw, WindowNorm norm = WindowNorm::none) noexcept;

    /** zeroPhaseFromDb() into rows that may be shorter than N. One curve serves every row. */
    void linearPhaseFromDb (Samples out, ConstSamples db, bool raw) noexcept;

    /** The circular convolution with a raw spectrum, of one row or of one for each row. `out` may be `in`. */
    void filterBySpectrum (Samples out, ConstSamples in, ConstBins response) noexcept;

private:
    T amplitudeScale() const noexcept { return 2 / static_cast<T> (size()); }
    void forwardRow (MyComplex<T>* out, ConstSamples in, bool raw, WindowNorm norm) noexcept;

    std::unique_ptr<details::RealFFTBase<T>> engine;
    Windowing<T> window;

    // Room for one row at each step, so that no transform needs temporary storage.
    ABuffer<T> frame, gains;
    ABuffer<MyComplex<T>> bins;
};
} // namespace dsp1d
