#include "eq/makeup/ChirpInverseDft.h"

#include "platform/math/Trigonometry.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace dsp1d
{
// With w(m) = exp (j pi m^2 / N), the kernel exp (j 2 pi k i / N) is w(k) w(i) conj (w(i - k)): a convolution.
ChirpInverseDft::ChirpInverseDft (int length)
    : n (length),
      numBins (n / 2 + 1),
      fft (static_cast<int> (std::bit_ceil (static_cast<unsigned> (n + numBins - 1)))),
      sequence (2, fft.size()),
      spectra (2, fft.numBins()),
      filterSpectra (2, fft.numBins())
{
    for (std::int64_t m = 0; m < n; ++m)
    {
        const double phase = std::numbers::pi * static_cast<double> (m * m % (2 * n)) / n;
        chirp.push_back ({ platform::cosine (phase), platform::sine (phase) });
    }

    for (int m = 1 - numBins; m < n; ++m)
    {
        const auto w = chirp[static_cast<std::size_t> (std::abs (m))];
        const int place = (m + fft.size()) % fft.size();
        sequence[0][place] = w.re;
        sequence[1][place] = -w.im;
    }

    fft.forward (filterSpectra, sequence, true);
}

void ChirpInverseDft::inverse (double* samples, const MyComplex<double>* bins) noexcept
{
    const auto* w = chirp.data();
    sequence.clear();

    for (int k = 0; k < numBins; ++k)
    {
        // The upper half of the spectrum is the mirror image of the lower, so most bins count twice.
        const bool isOwnMirror = k == 0 || 2 * k == n;
        const auto a = bins[k] * w[k] * ((isOwnMirror ? 1.0 : 2.0) / n);
        sequence[0][k] = a.re;
        sequence[1][k] = a.im;
    }

    fft.forward (spectra, sequence, true);

    for (int k = 0; k < spectra.length(); ++k)
    {
        const auto re = spectra[0][k], im = spectra[1][k];
        spectra[0][k] = re * filterSpectra[0][k] - im * filterSpectra[1][k];
        spectra[1][k] = re * filterSpectra[1][k] + im * filterSpectra[0][k];
    }

    fft.inverseUnwindowed (sequence, spectra, true);

    for (int i = 0; i < n; ++i)
        samples[i] = sequence[0][i] * w[i].re - sequence[1][i] * w[i].im;
}
} // namespace dsp1d
