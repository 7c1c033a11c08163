#pragma once

#include "eq/dynamics/EnvelopeSmoother.h"
#include "framework/chain/SmoothBypass.h"

namespace dsp1d
{
/** Turns a detector signal into a dynamic band's position, sample by sample: 0 at the threshold, and up to 1 above it
    or -1 below it. The level may be taken relative to that of a second signal, which is followed much more slowly.
    One thread at a time. Only prepare() allocates.
*/
class DynamicGainComputer
{
public:
    DynamicGainComputer();

    void prepare (double sampleRate, int blockSize);

    /** Forgets the levels. The next block is active or inactive without a fade. */
    void reset();

    /** Forgets the levels, and leaves a fade between active and inactive running. */
    void resetStates();

    void setThreshold (double db) noexcept { thresholdDb = db; }

    /** How many decibels past the threshold the position reaches its end. With 0 it stays at 0 on that side. */
    void setAboveRange (double db) noexcept { aboveRangeDb = std::abs (db); }
    void setBelowRange (double db) noexcept { belowRangeDb = std::abs (db); }

    /** From 0, for the absolute level, to 1, for the level relative to the reference. */
    void setRelativeAmount (double amount) noexcept { relativeAmount = amount; }

    /** As `onsetsMix` goes from 0 to 1, the reference becomes a slow copy of the detector.
        Then only onsets stand out. */
    void setAttack (double attackMs, double onsetsMix) noexcept;
    void setRelease (double releaseMs) noexcept;

    /** While it is inactive, the position fades to 0 in 100 ms. */
    void setActive (bool active) noexcept { bypass.setBypassed (!active); }

    /** True once that fade has run. */
    bool isFullyInactive() const noexcept { return bypass.isFullyBypassed(); }

    /** The views have one row each; `relation` may be empty. Returns the last level, in decibels. */
    double process (AudioBufferView<double> positions, AudioBufferView<const double> detector,
                    AudioBufferView<const double> relation);

private:
    /** Gives the peak of the last half cycle during every other half cycle, and 0 in between. */
    struct HalfCyclePeak
    {
        double process (double sample) noexcept;

        double running = 0.0, held = 0.0;
        bool isOpen = true, wasPositive = false;
    };

    static constexpr double attackShape = 0.661, releaseShape = 0.4055;

    double levelOf (double detectorSample, double relationSample) noexcept;
    double positionOf (double levelDb) const noexcept;
    double smooth (double position) noexcept;

    EnvelopeSmoother levelFollower { attackShape, releaseShape }, referenceFollower { attackShape, releaseShape };
    HalfCyclePeak detectorPeak, relationPeak;
    double thresholdDb = 0.0, aboveRangeDb = 0.0, belowRangeDb = 0.0, relativeAmount = 0.0, onsets = 0.0;
    double baseStep = 0.0, rawPosition = 0.0, firstStage = 0.0, secondStage = 0.0;
    SmoothBypass<double> bypass { {}, 0.0 };
};
} // namespace dsp1d
