/*
 * Turns a frame of audio into a display curve in four stages, each returning a view for the next
 * to read: a tilted magnitude spectrum, its levels at logarithmically spaced points, those levels
 * smoothed over time, and the smoothed curve read at given frequencies. The band and resample
 * stages place the points independently, so both need the same point count and frequency range.
 * The band stage also needs the FFT size of the spectrum stage.
 */
#include "dsp/display/DisplayStages.h"

#include "dsp/buffers/ViewFunctions.h"
#include "dsp/math/FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp1d
{
namespace
{
constexpr std::array fftSizeByResolution { 1024, 2048, 4096, 8192 };
constexpr std::array releaseMsBySpeed { 3000.0f, 2000.0f, 1000.0f, 500.0f, 250.0f };
constexpr float defaultAttackMs = 50.0f;
constexpr float passesPerSecond = 30.0f;
constexpr float floorMarginDb = 3.0f;
constexpr float smallestMagnitude = 1.0e-10f;
constexpr double lowestPointHz = 1.0e-4, highestPointHz = 1.0e5;

template <typename Table>
auto entryOrLast (const Table& table, int index) noexcept
{
    // A negative index turns into a huge unsigned one, so it picks the last entry too.
    return table[std::min (static_cast<std::size_t> (index), table.size() - 1)];
}

/** Like std::clamp, but NaN gives the lower limit. */
double limited (double x, double lowest, double highest) noexcept
{
    return std::fmin (std::fmax (x, lowest), highest);
}

int lastPointOf (const SpectrumDisplaySettings& settings) noexcept
{
    return std::max (settings.numPoints - 1, 0);
}

double pointHz (const SpectrumDisplaySettings& settings, int point) noexcept
{
    const int last = lastPointOf (settings);
    // The clamp makes the first and last points their own outer neighbours, and the divisor stays
    // 1 for a single point. Four points from 20 Hz to 20 kHz lie at 20, 200, 2000 and 20000 Hz.
    const double position = static_cast<double> (std::clamp (point, 0, last)) / std::max (last, 1);
    return limited (settings.minHz * std::pow (double { settings.maxHz } / settings.minHz, position), lowestPointHz,
                    highestPointHz);
}

float decayPerPass (float ms) noexcept
{
    // The share of the distance to the target that is left after one pass: 50 ms gives exp (-1000
    // / 1500), about 0.51. A time of 0 leaves nothing, so the level jumps.
    return ms > 0.0f ? std::exp (-1000.0f / (ms * passesPerSecond)) : 0.0f;
}

/** The parabola through y[0], y[1] and y[2] at t = 0, 1 and 2. */
struct Parabola
{
    explicit Parabola (const float* y) noexcept
        : a (y[0] / 2 - y[1] + y[2] / 2), b (2 * y[1] - 1.5f * y[0] - y[2] / 2), c (y[0])
    {}

    float at (float t) const noexcept { return (a * t + b) * t + c; }
    // For -6, -2 and -4, a is -3 and b is 7, so the vertex lies at t = 7/6 with a level of about
    // -1.92. The clamp stops a nearly straight parabola from extrapolating far outside its three
    // samples.
    float atVertex() const noexcept { return at (a == 0.0f ? 0.0f : std::clamp (-b / (2 * a), 0.0f, 2.0f)); }

    float a, b, c;
};
} // namespace

//==============================================================================
void DisplaySpectrumStage::configure (const SpectrumDisplaySettings& settings, float sampleRate)
{
    fft.init (entryOrLast (fftSizeByResolution, settings.resolution), WindowType::confinedGaussian, false);
    mono.resize (1, fft.size());
    magnitudes.resize (1, fft.numBins());
    tilt.configure (fft.numBins(), settings.tilt, sampleRate);
}

AudioBufferView<const float> DisplaySpectrumStage::process (AudioBufferView<const float> frame) noexcept
{
    mixDownChannelsFloat (mono, frame);
    fft.magnitude (magnitudes, mono, false);
    tilt.apply (magnitudes);
    return magnitudes;
}

//==============================================================================
void DisplayBandStage::configure (const SpectrumDisplaySettings& settings, float sampleRate, int fftSize)
{
    const int nyquistBin = fftSize / 2;
    const auto binOf = [=] (double hz) { return limited (hz / sampleRate * fftSize, 0.0, fftSize); };

    bands.clear();
    binDb.resize (1, nyquistBin + 1);
    points.resize (1, std::max (settings.numPoints, 0));

    for (int i = 0; i < points.length(); ++i)
    {
        const double hz = pointHz (settings, i);
        // The edges are the geometric means with the neighbouring points, and `end` is exclusive.
        // With an FFT of 2048 at 48 kHz, a point at 1000 Hz between 900 and 1111 Hz has edges at
        // bins 40.5 and 44.97, so bins 41 to 43 are searched.
        const auto first = static_cast<int> (std::ceil (binOf (std::sqrt (pointHz (settings, i - 1) * hz))));
        const auto end = static_cast<int> (binOf (std::sqrt (hz * pointHz (settings, i + 1))));
        bands.push_back (
            { static_cast<float> (binOf (hz)), std::min (first, nyquistBin), std::min (end, nyquistBin + 1) });
    }
}

AudioBufferView<const float> DisplayBandStage::process (AudioBufferView<const float> magnitudes) noexcept
{
    binDb.view().gainToDbFrom (magnitudes, smallestMagnitude);
    std::ranges::transform (bands, points.data(), [this] (Band band) { return levelOf (band); });
    return points;
}

float DisplayBandStage::levelOf (Band band) const noexcept
{
    const float* const db = binDb.data();
    const int lastBin = binDb.length() - 1;
    // Also true where `first` lies beyond `end`, as between two bins. A centre of 4.27 then takes
    // bin 4 and reads the parabola through bins 3 to 5 at t = 1.27.
    const bool isNarrow = band.end - band.first < 2;
    const auto bin = isNarrow ? static_cast<int> (band.centre)
                              : static_cast<int> (std::max_element (db + band.first, db + band.end) - db);

    // The parabola reads up to one bin above `bin`, which the last bin does not have. A centre
    // beyond the last bin has no data.
    if (bin >= lastBin)
        return bin == lastBin ? db[lastBin] : noDataDb;

    const int left = std::max (bin - 1, 0);
    const Parabola parabola (db + left);
    return isNarrow ? parabola.at (band.centre - static_cast<float> (left)) : parabola.atVertex();
}

//==============================================================================
void DisplayBallisticsStage::configure (const SpectrumDisplaySettings& settings)
{
    attack = decayPerPass (settings.attackMs < 0.0f ? defaultAttackMs : settings.attackMs);
    release =
        decayPerPass (settings.releaseMs < 0.0f ? entryOrLast (releaseMsBySpeed, settings.speed) : settings.releaseMs);
    floorDb = -settings.range - floorMarginDb;
    curve.resize (1, std::max (settings.numPoints, 0));
    // Comes last, as it fills the resized curve with the new floor.
    reset();
}

AudioBufferView<const float> DisplayBallisticsStage::process (AudioBufferView<const float> points) noexcept
{
    for (int i = 0; i < std::min (points.length, curve.length()); ++i)
    {
        float& level = curve[0][i];
        const float target = std::max (points[0][i], floorDb);
        // With an attack of 0.51, a level of -60 and a target of -40 give -40 + 0.51 * -20 =
        // -50.2.
        level = target + (target > level ? attack : release) * (level - target);
    }

    return curve;
}

//==============================================================================
void DisplayResampleStage::setFrequencies (std::span<const float> hz, const SpectrumDisplaySettings& settings)
{
    frequencies.assign (hz.begin(), hz.end());
    configure (settings);
}

void DisplayResampleStage::configure (const SpectrumDisplaySettings& settings)
{
    const int last = lastPointOf (settings);
    const double pointsPerOctave = last / fastLog2Double (double { settings.maxHz } / settings.minHz);

    taps.clear();
    output.resize (1, static_cast<int> (frequencies.size()));
    output.view().fill (noDataDb);

    for (const double hz : frequencies)
    {
        // Frequencies outside the range take the end points. With four points from 20 Hz to 20
        // kHz, 400 Hz lies at about 1.3, so it blends points 1 and 2 with a fraction of 0.3.
        const double position = limited (fastLog2Double (hz / settings.minHz) * pointsPerOctave, 0.0, last);
        const auto lower = static_cast<int> (position);
        taps.push_back ({ lower, std::min (lower + 1, last), static_cast<float> (position - lower) });
    }
}

AudioBufferView<const float> DisplayResampleStage::process (AudioBufferView<const float> curve) noexcept
{
    const auto levelAt = [curve] (Tap tap)
    {
        // `lower` is never above `upper`, so this one test guards both reads when the curve is
        // shorter than configured.
        if (tap.upper >= curve.length)
            return noDataDb;

        return curve[0][tap.lower] + (curve[0][tap.upper] - curve[0][tap.lower]) * tap.fraction;
    };

    std::ranges::transform (taps, output.data(), levelAt);
    return output;
}
} // namespace dsp1d
