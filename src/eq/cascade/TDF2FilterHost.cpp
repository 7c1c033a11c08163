/*
 * Designs sections for the knob settings and hands them to a crossfading band, which filters each
 * block in place after the input has been copied to the output. When a flat filter has settled,
 * `process` only copies until another call clears `idle`.
 */
#include "eq/cascade/TDF2FilterHost.h"

#include "eq/design/BandDesign.h"

#include <utility>

namespace dsp1d
{
TDF2FilterHost::TDF2FilterHost (double fadeTimeMs)
    : fadeMs (fadeTimeMs),
      fadeLength (msToSamples (fadeMs, defaultSampleRate)),
      band (std::make_unique<TDF2Band<16, 0>> (fadeLength))
{}

void TDF2FilterHost::setSampleRate (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    // Set before `setChannels`, because the band reads this very variable and needs the reset that
    // ends that call.
    fadeLength = msToSamples (fadeMs, sampleRate);
    channels = newChannels;
    idle = false;
    band->setChannels (channels);
}

void TDF2FilterHost::setDoubleDouble (bool on)
{
    idle = false;
    setBandArithmetic (band, on, fadeLength, channels, digitalSections);
}

void TDF2FilterHost::design (EQFilterType type, double slope, double frequency, double q, double gainDb,
                             double digitalGainDb, bool jump)
{
    designBand (digitalSections, analogSections, type, slope, frequency, q, gainDb, digitalGainDb, sampleRate);
    band->setSections (digitalSections);
    flat = false;
    idle = false;

    if (jump)
        band->jumpToTarget();
}

void TDF2FilterHost::setFlat() noexcept
{
    // A repeated call returns before it clears `idle`, so asking for flat again does not wake a
    // resting band.
    if (flat.exchange (true))
        return;

    analogSections.clear();
    digitalSections.clear();
    idle = false;
    band->setSections (digitalSections);
}

void TDF2FilterHost::process (AudioBufferView<MyComplex<double>> out,
                              AudioBufferView<const MyComplex<double>> in) noexcept
{
    out.copyFrom (in);

    // An idle band is not read at all: its state lies far from here, and it has nothing to add.
    if (idle)
        return;

    if (flat && band->isSettled())
    {
        // Once per rest is enough, since `flush` and `reset` clear `idle` too.
        band->skipBlock();
        idle = true;
    }
    else
    {
        band->processPairs (out);
    }
}
} // namespace dsp1d
