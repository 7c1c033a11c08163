#include "eq/dynamics/DynamicGainComputer.h"

#include "dsp/math/FastMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp1d
{
namespace
{
constexpr double inactiveFadeMs = 100.0;
constexpr double onsetAttackMs = 100.0, referenceExtraReleaseMs = 2000.0;
constexpr double detectorFloor = 1.0e-10, referenceFloor = 1.0e-7;

/** The relative level of a detector that is as loud as its reference. */
constexpr double relativeOffsetDb = -12.0;

constexpr double smoothingHz = 6.0, smoothingSensitivity = 18.0;

/** min (q, 1), with the corner rounded by a parabola between 0.99 and 1.01. */
double softLimit (double q) noexcept
{
    constexpr double halfWidth = 0.01;

    if (q >= 1.0 + halfWidth)
        return 1.0;

    const double intoKnee = std::max (q - (1.0 - halfWidth), 0.0);
    return q - intoKnee * intoKnee / (4.0 * halfWidth);
}
} // namespace

double DynamicGainComputer::HalfCyclePeak::process (double sample) noexcept
{
    if (std::exchange (wasPositive, sample > 0.0) != (sample > 0.0))
    {
        isOpen = !isOpen;
        held = std::exchange (running, 0.0);
    }

    running = std::max (running, std::abs (sample));
    return isOpen ? held : 0.0;
}

DynamicGainComputer::DynamicGainComputer()
{
    bypass.setFadeMs (inactiveFadeMs);
}

void DynamicGainComputer::prepare (double sampleRate, int blockSize)
{
    levelFollower.setSampleRate (sampleRate);
    referenceFollower.setSampleRate (sampleRate);

    // A cubic fit of the one-pole step that puts the corner of both stages together at this frequency.
    const double a = smoothingHz / sampleRate;
    baseStep = ((a * 15.952062 - 11.969296) * a + 5.9948827) * a;

    // Nothing is ever pushed into the dry path, so bypassing fades to 0.
    bypass.prepare (sampleRate, blockSize, 1);
    reset();
}

void DynamicGainComputer::reset()
{
    resetStates();
    bypass.skipFade();
}

void DynamicGainComputer::resetStates()
{
    levelFollower.reset();
    referenceFollower.reset();
    detectorPeak = relationPeak = {};
    firstStage = secondStage = rawPosition;
}

void DynamicGainComputer::setAttack (double attackMs, double onsetsMix) noexcept
{
    onsets = onsetsMix;
    levelFollower.setAttackMs (attackMs);
    referenceFollower.setAttackMs (std::lerp (attackMs, onsetAttackMs, onsets));
}

void DynamicGainComputer::setRelease (double releaseMs) noexcept
{
    levelFollower.setReleaseMs (releaseMs);
    referenceFollower.setReleaseMs (releaseMs + referenceExtraReleaseMs);
}

double DynamicGainComputer::process (AudioBufferView<double> positions, AudioBufferView<const double> detector,
                                     AudioBufferView<const double> relation)
{
    double levelDb = 0.0;

    for (int i = 0; i < positions.length; ++i)
    {
        levelDb = levelOf (detector[0][i], relation.isEmpty() ? 0.0 : relation[0][i]);
        rawPosition = positionOf (levelDb);
        positions[0][i] = smooth (rawPosition);
    }

    bypass.process (positions, positions);

    // The next activation starts from the last raw position without a fade, so it has to be the one that is heard.
    if (isFullyInactive())
        rawPosition = 0.0;

    return levelDb;
}

double DynamicGainComputer::levelOf (double detectorSample, double relationSample) noexcept
{
    const double peak = detectorPeak.process (detectorSample);
    const double reference = (1.0 - onsets) * relationPeak.process (relationSample) + onsets * peak;

    const double levelDb = dbPerOctave * fastLog2Double (levelFollower.process (std::max (detectorFloor, peak)));
    const double referenceDb =
        dbPerOctave * fastLog2Double (referenceFollower.process (std::max (referenceFloor, reference)));
    return levelDb + relativeAmount * (relativeOffsetDb - referenceDb);
}

double DynamicGainComputer::positionOf (double levelDb) const noexcept
{
    const double excessDb = levelDb - thresholdDb;
    const double rangeDb = excessDb > 0.0 ? aboveRangeDb : belowRangeDb;
    return rangeDb == 0.0 ? 0.0 : std::copysign (softLimit (std::abs (excessDb) / rangeDb), excessDb);
}

double DynamicGainComputer::smooth (double position) noexcept
{
    // Two one-pole stages that speed up by how far they are apart, so a large move is fast and ripple is still removed.
    const double step = std::min (std::abs (firstStage - secondStage) * smoothingSensitivity + baseStep, 1.0);
    firstStage += (position - firstStage) * step;
    secondStage += (firstStage - secondStage) * step;
    return secondStage;
}
} // namespace dsp1d
