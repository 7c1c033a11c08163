#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/math/SampleTime.h"
#include "framework/params/AParam.h"

#include <atomic>
#include <cstdint>

namespace dsp1d
{
/** What follows the bands' recursive filters. The numbers are the choices of "Phase Mode". */
enum class PhaseMode
{
    minimum = 0, ///< Nothing.
    analog = 1,  ///< A short FIR that gives the bands the magnitude and phase of their analog designs.
    mix = 2,     ///< A linear-phase FIR that takes over the gain of the bands above a crossover.
    linear = 3   ///< A long linear-phase FIR, in place of the recursive filters.
};

/** What the listener hears of the monitored band. */
enum class MonitorMode
{
    off = 0,
    region = 1,       ///< The frequencies and the channel on which the band acts.
    detector = 2,     ///< The filtered detector signal.
    relation = 3,     ///< The filtered signal that the detector is compared with.
    dynamicChange = 4 ///< What the dynamics add to the static band.
};

/** The band and the mode, which travel together in one word: the band in its high byte. */
struct MonitorState
{
    int band;
    MonitorMode mode;

    static constexpr MonitorState fromWord (std::uint16_t word) noexcept
    {
        return { word >> 8, static_cast<MonitorMode> (word & 0xff) };
    }
    constexpr std::uint16_t toWord() const noexcept
    {
        return static_cast<std::uint16_t> (band * 256 + (static_cast<int> (mode) & 0xff));
    }
};

/** Work space of one block's length. The bands run one after another, so they all use the same. */
struct BandScratch
{
    ABuffer<double> placed;                           ///< The copy that an off-centre band filters.
    ABuffer<double> abovePath, staticPath, belowPath; ///< The three filtered signals that a dynamic band blends.
    ABuffer<double> detector, relation, positions;    ///< One row each.
};

/** What the EQ kernel shares with its bands and FIR make-ups. Only prepare() changes the plain fields. */
struct KernelContext
{
    explicit KernelContext (double coefficientFadeMs);

    /** Allocates. */
    void prepare (double newSampleRate, int numChannels, int blockSize);

    PhaseMode getPhaseMode() const { return static_cast<PhaseMode> (phaseMode->getIndex()); }
    MonitorState getMonitor() const noexcept { return MonitorState::fromWord (monitorWord); }

    /** Multiplies every gain and range of every band, in decibels. */
    const AParam::Ptr gainScale;
    const AParam::Ptr phaseMode, mixCrossover;

    /** Has no value of interest: it notifies its listeners whenever the monitor word is set. */
    const AParam::Ptr monitorState;
    std::atomic<std::uint16_t> monitorWord { MonitorState { 255, MonitorMode::off }.toWord() };

    std::atomic<double> sampleRate { defaultSampleRate };
    const double fadeMs;
    int fadeSamples = 0;
    int channels = 2;
    int maxBlockSize = 128;

    /** Audio thread only. */
    BandScratch scratch;

    /** Guards the designs that the editor draws. The audio thread never takes it. */
    juce::CriticalSection displayLock;
};
} // namespace dsp1d
