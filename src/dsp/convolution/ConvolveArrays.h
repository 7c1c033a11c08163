#pragma once

#include "dsp/buffers/ABuffer.h"

namespace dsp1d
{
/** Which part of a convolution to return. */
enum class ConvolveMode : int
{
    full = 0,         ///< All of it: signal length + IR length - 1.
    startAligned = 1, ///< The signal's length, from the start.
    centred = 2       ///< The signal's length, from half the IR's length on.
};

/** Convolves whole arrays by FFT overlap-add. Not for the audio thread.

    The IR has one row for all signal rows, or one for each. If either is empty, so is the result.
*/
ABuffer<float> convolveArrays (AudioBufferView<const float> signal, AudioBufferView<const float> ir, ConvolveMode mode);
} // namespace dsp1d
