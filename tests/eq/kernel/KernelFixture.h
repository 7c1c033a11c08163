#pragma once

#include "eq/kernel/ZEQKernel.h"
#include "support/StereoStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace test
{
using Id = dsp1d::BandParamId;

/** The analog bell with a Q of 1. */
inline std::complex<double> bellAt (double frequency, double centre, double gainDb)
{
    const std::complex<double> s (0.0, frequency / centre);
    const double root = std::pow (10.0, gainDb / 40.0);
    return (s * s + s * root + 1.0) / (s * s + s / root + 1.0);
}

/** The product's kernel at 48 kHz, with no job on the worker pool. */
struct Eq
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 128;

    Eq() { kernel.prepare (rate, 2, blockSize); }

    dsp1d::ZEQBandSlot& addBell (int band, float frequency, float gainDb,
                                 dsp1d::ChannelMode::Id placement = dsp1d::ChannelMode::stereo)
    {
        auto& slot = kernel.getBand (band);
        slot.resetBand (true, dsp1d::EQFilterType::bell, frequency, 1.0f, gainDb);
        slot.getParam (Id::stereoPlacement)->setIndex (placement);
        return slot;
    }

    void setPhaseMode (dsp1d::PhaseMode mode)
    {
        kernel.getParam (dsp1d::ZEQKernel::phaseModeId)->setIndex (static_cast<int> (mode));
        kernel.prepare (rate, 2, blockSize);
    }

    Stereo run (const Stereo& input)
    {
        return streamInBlocks (input, blockSize, [this] (auto block) { kernel.process (block); });
    }

    Stereo impulseResponse (int length = 8192) { return run ({ impulse (length), impulse (length) }); }

    /** What becomes of a 1 kHz sine once the EQ has settled on it, in decibels. */
    double gainOfSine (double levelDb, int length = 48000)
    {
        const auto input = sine (length, 1000.0, rate, std::pow (10.0, levelDb / 20.0));
        const auto output = run ({ input, input });
        return toDb (rms (std::span (output.left).last (480)) / rms (std::span (input).last (480)));
    }

    dsp1d::ZEQKernel kernel { false, 24, 40.0 };
};

/** The largest distance in decibels between an impulse response and a bell, from 20 Hz to 20 kHz. */
inline double distanceFromBell (const Signal& response, double centre, double gainDb)
{
    double worst = 0.0;

    for (double f = 20.0; f <= 20000.0; f *= 1.2)
        worst = std::max (worst,
                          std::abs (toDb (std::abs (responseAt (response, f, Eq::rate) / bellAt (f, centre, gainDb)))));

    return worst;
}
} // namespace test
