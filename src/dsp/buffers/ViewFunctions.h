#pragma once

#include "dsp/buffers/AudioBufferView.h"

/** @file Operations on views of one element type. They neither lock nor allocate. */
namespace dsp1d
{
inline void copyFloatView (AudioBufferView<float> dst, AudioBufferView<const float> src) noexcept
{
    dst.copyFrom (src);
}

inline void copyDoubleView (AudioBufferView<double> dst, AudioBufferView<const double> src) noexcept
{
    dst.copyFrom (src);
}

inline void copyRealToComplexFloat (AudioBufferView<MyComplex<float>> dst, AudioBufferView<const float> src) noexcept
{
    dst.copyFromReal (src);
}

inline void copyRealToComplexDouble (AudioBufferView<MyComplex<double>> dst, AudioBufferView<const double> src) noexcept
{
    dst.copyFromReal (src);
}

/** Rotates every row so that element 0 lands in the middle, at length / 2. */
template <typename T>
void fftShift (AudioBufferView<T> view) noexcept
{
    view.rotate (view.length / 2);
}

inline void fftShiftFloat (float* data, int n) noexcept
{
    fftShift (AudioBufferView<float>::ofRow (data, n));
}

inline void fftShiftDouble (double* data, int n) noexcept
{
    fftShift (AudioBufferView<double>::ofRow (data, n));
}

/** Fills every row of `dst` with the sum of the source rows times `weight`, or with their mean if `weight` is negative.
 */
inline AudioBufferView<float> mixDownChannelsFloat (AudioBufferView<float> dst, AudioBufferView<const float> src,
                                                    float weight = -1.0f) noexcept
{
    if (dst.isEmpty() || src.isEmpty())
        return dst;

    if (weight < 0.0f)
        weight = 1.0f / static_cast<float> (src.rows);

    const auto mix = dst.rowView (0);
    mix.scaleFrom (src.rowView (0), weight);

    for (int r = 1; r < src.rows; ++r)
        mix.addScaledFrom (src.rowView (r), weight);

    dst.copyFrom (mix);
    return dst;
}

/** Slides `window` along a stream: its oldest samples drop out at the front and `newest` comes in at the end. */
template <typename T>
void shiftIn (AudioBufferView<T> window, typename AudioBufferView<T>::Source newest) noexcept
{
    const int count = std::min (newest.length, window.length);
    const int kept = window.length - count;
    window.slice (0, kept).copyFrom (window.slice (count, kept));
    window.slice (kept, count).copyFrom (newest.slice (newest.length - count, count));
}
} // namespace dsp1d
