#pragma once

namespace dsp1d
{
/** How a spectrum display analyses and moves. */
struct SpectrumDisplaySettings
{
    int resolution = 3;      ///< 0, 1, 2: an FFT of 1024, 2048, 4096 points. Otherwise 8192.
    int speed = 4;           ///< 0, 1, 2, 3: a release of 3000, 2000, 1000, 500 ms. Otherwise 250.
    float range = 90.0f;     ///< In dB. The curve rests 3 dB below it, out of sight.
    float tilt = 4.5f;       ///< In dB per octave about 1 kHz.
    int flags = 1;           ///< Not read by the analysis.
    float shape = 0.235027f; ///< Not read by the analysis.
    int numPoints = 512;     ///< Spaced logarithmically from minHz to maxHz.
    float attackMs = -1.0f;  ///< Negative means 50 ms.
    float releaseMs = -1.0f; ///< Negative means that `speed` decides.
    float minHz = 10.0f;
    float maxHz = 30000.0f;

    bool operator== (const SpectrumDisplaySettings&) const = default;
};
} // namespace dsp1d
