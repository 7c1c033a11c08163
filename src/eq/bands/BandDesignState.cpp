/*
 * Turns a band's settings into filter sections and runs audio through them. design() and setFlat()
 * hand new sections to the running band and to the ringing store together, and process() skips the
 * work when there is nothing to filter.
 */
#include "eq/bands/BandDesignState.h"

#include "eq/design/BandDesign.h"

namespace dsp1d
{
SectionCascade BandSettings::designAnalog() const
{
    return FilterDesign::designAnalogBand (type, slope, frequency, q, gainDb);
}

BandDesignState::BandDesignState (const KernelContext& kernelContext)
    : context (kernelContext), band (std::make_unique<TDF2Band<16, 0>> (context.fadeSamples))
{}

void BandDesignState::design (const BandSettings& s, bool jump)
{
    // An empty `designed` differs from any settings, so resetting it forces a new design even for
    // the same values.
    if (designed != s)
    {
        designBand (digital, analog, s.type, s.slope, s.frequency, s.q, s.gainDb, s.digitalGainDb, context.sampleRate);
        band->setSections (digital);
        ringing.store (digital);
        designed = s;
    }

    if (jump)
        reset();
}

void BandDesignState::setFlat() noexcept
{
    designed.reset();

    // Already flat, so the band is not given the same empty sections again.
    if (analog.isEmpty() && digital.isEmpty())
        return;

    analog.clear();
    digital.clear();
    band->setSections (digital);
    ringing.store (digital);
}

void BandDesignState::setChannels (int channels)
{
    band->setChannels (channels == contextChannels ? context.channels : channels);

    // The rate may be new as well.
    designed.reset();
}

void BandDesignState::setDoubleDouble (bool on)
{
    setBandArithmetic (band, on, context.fadeSamples, band->channelCount(), digital);
}

void BandDesignState::process (AudioBufferView<double> io) noexcept
{
    // Empty sections alone are not enough: the fade to flat may still be running and needs the
    // band.
    if (digital.isEmpty() && isSettled())
        skipBlock();
    else
        band->processPlanar (io);
}

void BandDesignState::processCopy (AudioBufferView<double> output, AudioBufferView<const double> input) noexcept
{
    output.copyFrom (input);
    process (output);
}
} // namespace dsp1d
