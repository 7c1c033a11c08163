#pragma once

#include <complex>
#include <span>
#include <vector>

/** Test signals, and references computed the slow and obvious way. */
namespace test
{
using Signal = std::vector<double>;

/** Uniform white noise within ±amplitude; the same for the same seed. */
Signal noise (int length, unsigned seed = 1, double amplitude = 1.0);

/** Noise that dies away by 60 dB over its length, like a response. */
Signal decayingNoise (int length, unsigned seed = 1);

Signal sine (int length, double frequency, double sampleRate, double amplitude = 1.0);
Signal impulse (int length, int position = 0);

/** The full convolution, as a direct sum. */
Signal convolve (std::span<const double> a, std::span<const double> b);

/** The discrete-time Fourier transform at one frequency, as a direct sum. */
std::complex<double> responseAt (std::span<const double> signal, double frequency, double sampleRate);

double peak (std::span<const double> signal);
double rms (std::span<const double> signal);
double toDb (double gain);

/** The largest difference over the length of the shorter signal; infinite if a sample is not finite. */
double maxDifference (std::span<const double> a, std::span<const double> b);

bool allFinite (std::span<const double> signal);
} // namespace test
