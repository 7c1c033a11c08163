/*
 * Convolves block by block, overlaps the results into the full convolution, then cuts out the
 * stretch the mode asks for.
 */
#include "dsp/convolution/ConvolveArrays.h"

#include "dsp/fft/FFTKernel.h"

#include <algorithm>
#include <bit>

namespace dsp1d
{
namespace
{
ABuffer<float> fullConvolution (AudioBufferView<const float> signal, AudioBufferView<const float> ir)
{
    // An IR of 1000 gives 2048 and a hop of 1024: a block's 1024 + 999 samples fit without
    // wrapping round.
    const auto fftSize = static_cast<int> (std::bit_ceil (2 * static_cast<unsigned> (ir.length)));
    const int hop = fftSize / 2;

    FFTKernel<float> fft (fftSize);
    ABuffer<MyComplex<float>> response (ir.rows, fft.numBins());
    fft.forwardZeroPadded (response, ir, true);

    ABuffer<float> result (signal.rows, signal.length + ir.length - 1), block (signal.rows, fftSize);

    for (int start = 0; start < signal.length; start += hop)
    {
        fft.filterBySpectrum (block, signal.slice (start, std::min (hop, signal.length - start)), response);
        result.slice (start, result.length() - start).addFrom (block);
    }

    return result;
}
} // namespace

ABuffer<float> convolveArrays (AudioBufferView<const float> signal, AudioBufferView<const float> ir, ConvolveMode mode)
{
    // With an IR length of 0 the hop would be 0 and the loop would never advance.
    if (signal.isEmpty() || ir.isEmpty())
        return {};

    auto result = fullConvolution (signal, ir);

    if (mode == ConvolveMode::full)
        return result;

    // For an IR of 5, centred starts at sample 2.
    return ABuffer<float> (result.slice (mode == ConvolveMode::startAligned ? 0 : ir.length / 2, signal.length));
}
} // namespace dsp1d
