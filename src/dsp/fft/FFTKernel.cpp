/*
 * Transforms rows through an engine chosen by size, and adds windowing, zero padding and amplitude
 * scaling around it. Magnitudes, symmetric responses and filtering are built on forward() and
 * inverseUnwindowed(). They pass data along in the members frame, gains and bins, so a change must
 * not let one step overwrite a buffer that a later step still reads.
 */
#include "dsp/fft/FFTKernel.h"

#include "dsp/buffers/ViewFunctions.h"

#include <algorithm>
#include <bit>

namespace dsp1d
{
namespace
{
template <typename T>
std::unique_ptr<details::RealFFTBase<T>> makeEngine (int size)
{
    // 1024 has a single bit set and takes the first engine; 1000 and 0 do not and take the other.
    if (std::has_single_bit (static_cast<unsigned> (size)))
        return std::make_unique<details::PowerOfTwoRealFFT<T>>();

    return std::make_unique<details::AnyLengthRealFFT<T>>();
}
} // namespace

template <typename T>
FFTKernel<T>::FFTKernel (int size, WindowType type, bool periodic, T parameter)
{
    init (size, type, periodic, parameter);
}

template <typename T>
void FFTKernel<T>::init (int newSize, WindowType type, bool periodic, T parameter)
{
    newSize = std::max (newSize, 0);

    Windowing<T> newWindow;
    newWindow.init (newSize, type, periodic, parameter);

    // The null test must come first, since size() dereferences the engine.
    if (engine == nullptr || newSize != size())
    {
        auto newEngine = makeEngine<T> (newSize);
        newEngine->prepare (newSize);
        ABuffer<T> newFrame (1, newSize), newGains (1, newEngine->numBins());

        // The last allocation. If it throws, no member has been replaced yet, and the moves that
        // follow only hand over finished buffers.
        bins = ABuffer<MyComplex<T>> (1, newEngine->numBins());
        frame = std::move (newFrame);
        gains = std::move (newGains);
        engine = std::move (newEngine);
    }

    window = std::move (newWindow);
}

template <typename T>
void FFTKernel<T>::forwardRow (MyComplex<T>* out, ConstSamples in, bool raw, WindowNorm norm) noexcept
{
    // A full row under the rectangular window goes to the engine directly. Any other is copied
    // first, so the window never alters the caller's samples.
    if (in.length < size() || window.getType() != WindowType::rectangular)
    {
        frame.view().copyShifted (in, 0);
        window.applyInPlace (frame, norm);
        in = frame;
    }

    engine->forward (out, in.row (0));

    // A full-scale sine centred on a bin sums to N / 2, so 512 for N = 1024, and 2 / N brings it
    // to 1. The size test avoids a division by zero.
    if (!raw && size() > 0)
        Bins::ofRow (out, numBins()).scale (amplitudeScale());
}

template <typename T>
void FFTKernel<T>::forwardRawSplit (T* re, T* im, ConstSamples in) noexcept
{
    if (in.length < size())
    {
        frame.view().copyShifted (in.rowView (0), 0);
        in = frame;
    }

    engine->forwardSplit (re, im, in.row (0));
}

template <typename T>
void FFTKernel<T>::forward (Bins out, ConstSamples in, bool raw, WindowNorm norm) noexcept
{
    for (int r = 0; r < std::min (out.rows, in.rows); ++r)
    {
        // The engine writes numBins() values whatever the row holds, so a shorter row is served
        // through the member buffer.
        const bool fits = out.length >= numBins();
        forwardRow (fits ? out[r] : bins.data(), in.rowView (r), raw, norm);

        if (!fits)
            out.rowView (r).copyFrom (bins);
    }
}

template <typename T>
void FFTKernel<T>::inverseUnwindowed (Samples out, ConstBins spectrum, bool raw) noexcept
{
    for (int r = 0; r < std::min (out.rows, spectrum.rows); ++r)
    {
        auto source = spectrum.rowView (r);

        if (source.length < numBins())
        {
            bins.view().copyShifted (source, 0);
            source = bins;
        }

        const bool fits = out.length >= size();
        const auto result = fits ? out.rowView (r).slice (0, size()) : frame.view();
        engine->inverse (result.row (0), source.row (0));

        // Undoes the 2 / N of forward(). The engine has already divided by N, which leaves a
        // factor of N / 2, or 512 for N = 1024.
        if (!raw)
            result.scale (static_cast<T> (size()) / 2);

        out.rowView (r).copyFrom (result);
    }
}

template <typename T>
void FFTKernel<T>::inverse (Samples out, ConstBins spectrum, bool raw, WindowNorm norm) noexcept
{
    inverseUnwindowed (out, spectrum, raw);

    if (window.getType() != WindowType::rectangular)
        window.applyInPlace (out, norm);
}

template <typename T>
void FFTKernel<T>::magnitude (Samples out, ConstSamples in, bool raw, WindowNorm norm) noexcept
{
    for (int r = 0; r < std::min (out.rows, in.rows); ++r)
    {
        forward (bins, in.rowView (r), raw, norm);
        out.rowView (r).magnitudeFrom (bins);
    }
}

template <typename T>
void FFTKernel<T>::magnitudeDb (Samples out, ConstSamples in, bool raw,
                                WindowNorm norm) noexcept requires std::is_same_v<T, float>
{
    // Clang 14 instantiates this for double too, in spite of the constraint.
    if constexpr (std::is_same_v<T, float>)
    {
        // 20 log10 (1e-15) is -300 dB.
        constexpr float smallestMagnitude = 1.0e-15f;
        magnitude (out, in, raw, norm);
        out.gainToDbFrom (out, smallestMagnitude);
    }
}

template <typename T>
void FFTKernel<T>::zeroPhaseFromMagnitude (Samples out, ConstSamples magnitudes, bool raw, WindowNorm norm) noexcept
{
    for (int r = 0; r < std::min (out.rows, magnitudes.rows); ++r)
    {
        // Bins beyond a short row of magnitudes must not keep values from an earlier transform.
        bins.clear();
        bins.view().copyFromReal (magnitudes.rowView (r));
        inverseUnwindowed (frame, bins, raw);
        // Purely real bins give a response symmetric about sample 0. The shift moves its centre to
        // N / 2, and has to precede the window, which is laid over the centred response.
        fftShift (frame.view());
        window.apply (out.rowView (r), frame, norm);
    }
}

template <typename T>
void FFTKernel<T>::zeroPhaseFromDb (Samples out, ConstSamples db, bool raw, WindowNorm norm) noexcept
{
    for (int r = 0; r < std::min (out.rows, db.rows); ++r)
    {
        gains.clear();
        gains.view().dbToGainFrom (db.rowView (r));
        // The gains need their own buffer, because this call overwrites both bins and frame.
        zeroPhaseFromMagnitude (out.rowView (r), gains, raw, norm);
    }
}

template <typename T>
void FFTKernel<T>::linearPhaseFromDb (Samples out, ConstSamples db, bool raw) noexcept
{
    zeroPhaseFromDb (out, db, raw);

    // With one curve and three output rows, the loop above stops after row 0, which is then copied
    // to the rest. Without a curve there is no computed row to copy.
    if (db.rows != out.rows && !db.isEmpty())
        out.copyFrom (out.rowView (0));
}

template <typename T>
void FFTKernel<T>::filterBySpectrum (Samples out, ConstSamples in, ConstBins response) noexcept
{
    for (int r = 0; r < std::min (out.rows, in.rows); ++r)
    {
        // Raw in both directions: the response holds plain DFT sums and the engine's inverse
        // divides by N, so no amplitude factor may enter.
        forward (bins, in.rowView (r), true);
        // Rows without a response of their own use the first one.
        bins.view().multiplyBy (response.rowView (r < response.rows ? r : 0));
        inverse (out.rowView (r), bins, true);
    }
}

// The member definitions are visible only here, so both types are instantiated for other sources
// to link against.
template class FFTKernel<float>;
template class FFTKernel<double>;
} // namespace dsp1d
