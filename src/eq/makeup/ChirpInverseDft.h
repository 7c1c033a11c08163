#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/fft/FFTKernel.h"

#include <vector>

namespace dsp1d
{
/** The inverse real DFT of any length, by Bluestein's chirp transform over a power of two.

    Unlike an FFTKernel of odd size, it does not allocate while it runs, up to a length of 8192. One thread at a time.
*/
class ChirpInverseDft
{
public:
    explicit ChirpInverseDft (int length);

    /** From length / 2 + 1 bins to `length` samples, divided by the length. */
    void inverse (double* samples, const MyComplex<double>* bins) noexcept;

private:
    const int n, numBins;
    FFTKernel<double> fft;
    std::vector<MyComplex<double>> chirp;

    // A complex sequence is kept as two real rows, and its transform as the spectra of those two.
    ABuffer<double> sequence;
    ABuffer<MyComplex<double>> spectra, filterSpectra;
};
} // namespace dsp1d
