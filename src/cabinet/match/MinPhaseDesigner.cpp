/*
 * Turns a magnitude curve in dB into the taps of a minimum-phase filter. designRow() takes the
 * curve to the cepstrum, folds it there, goes back to a spectrum that now has a phase, and
 * transforms that into taps. It works in the caller's row and in buffers sized by init(), which
 * must come first.
 */
#include "cabinet/match/MinPhaseDesigner.h"

#include "platform/math/Trigonometry.h"

#include <cmath>
#include <numbers>

namespace er3
{
namespace
{
// Joins the curve smoothly 12 dB above the floor. With a floor of -60, -48 stays -48, -60 becomes
// -57, and -72 or less, even minus infinity, gives -60.
double softFloor (double db, double floorDb) noexcept
{
    constexpr double halfKneeDb = 12.0;
    const auto t = std::max ((db - floorDb) / halfKneeDb, -1.0);
    return t > 1.0 ? db : floorDb + halfKneeDb * (t + 1.0) * (t + 1.0) / 4.0;
}

/** Moves the part before time zero onto the part after it. */
void fold (std::span<double> cepstrum) noexcept
{
    const auto half = (cepstrum.size() + 1) / 2;
    // Index 0 has no mirror image and stays. In a row of 8, index 1 gains the value of index 7.
    for (std::size_t n = 1; n < half; ++n)
        cepstrum[n] += cepstrum[cepstrum.size() - n];
    std::ranges::fill (cepstrum.subspan (half), 0.0);
}

dsp1d::MyComplex<double> fromComplexDb (dsp1d::MyComplex<double> db) noexcept
{
    // One factor serves both parts: it turns the real part into the exponent of the magnitude and
    // the imaginary part into radians. A real part of 20 gives a magnitude of 10.
    constexpr double nepersPerDb = std::numbers::ln10_v<float> / 20.0f;
    const auto magnitude = std::exp (nepersPerDb * db.re);
    return { magnitude * platform::cosine (nepersPerDb * db.im), magnitude * platform::sine (nepersPerDb * db.im) };
}
} // namespace

void MinPhaseDesigner::init (int size, dsp1d::WindowType type)
{
    if (size == fft.size() && type == window.getType())
        return;

    spectrum.resize (1, size / 2 + 1);
    // Twice the size, because only the second half is applied to the taps.
    window.init (2 * size, type, true);
    fft.init (size, dsp1d::WindowType::rectangular, false);
}

void MinPhaseDesigner::designRow (std::span<double> fir, std::span<const double> curveDb, double floorDb) noexcept
{
    // `taps` views the memory of `fir`, which holds the cepstrum until the last inverse transform.
    // fold() works on the whole span, so `fir` must have exactly fft.size() values.
    const auto taps = dsp1d::AudioBufferView<double>::ofRow (fir.data(), fft.size());
    const auto bins = spectrum.view().rowSpan (0);

    for (std::size_t k = 0; k < bins.size(); ++k)
        bins[k] = { softFloor (curveDb[k], floorDb), 0.0 };

    fft.inverseUnwindowed (taps, spectrum, true);
    fold (fir);
    fft.forward (spectrum, taps, true);

    std::ranges::transform (bins, bins.begin(), fromComplexDb);
    fft.inverseUnwindowed (taps, spectrum, true);
    window.applyTailInPlace (taps);
}
} // namespace er3
