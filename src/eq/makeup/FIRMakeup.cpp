/*
 * Turns the bands of one pass into a FIR and runs the signal through it. In the base class,
 * rebuild() multiplies each covered band's cached factors into one spectrum, and
 * designTapsFromSpectrum() transforms, centres and windows that into taps. The taps wait behind
 * tapsAreNew until the next process() hands them to the convolver. That flag is a plain bool, so
 * rebuild() and process() must not overlap.
 */
#include "eq/makeup/FIRMakeup.h"

#include "dsp/buffers/ViewFunctions.h"
#include "eq/bands/MixPhase.h"
#include "eq/design/EQShape.h"
#include "eq/makeup/LongFIRMakeup.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace dsp1d
{
namespace
{
// Of 255 designed points the middle 127 are kept, from index (255 - 127) / 2 = 64 on. The longer
// design gives the response more room to die away before it wraps round.
constexpr int analogFftLength = 255, analogFirLength = 127;

// Index 0 gives 4096 - 1 = 4095 taps and index 4 gives 65535; the clamp keeps the shift in range
// for any other index.
int linearPhaseLength (int precisionIndex) noexcept
{
    constexpr int lowestPrecisionPoints = 4096, highestPrecision = 4;
    return (lowestPrecisionPoints << std::clamp (precisionIndex, 0, highestPrecision)) - 1;
}
} // namespace

std::unique_ptr<FIRMakeup> FIRMakeup::create (const KernelContext& context, const BandSlots& bands,
                                              const MakeupSettings& settings, ChannelPass pass)
{
    const int extra = settings.oneTapLonger ? 1 : 0;
    const int mixLength = MixCrossover::ofChoice (settings.crossoverIndex).firLength + extra;

    switch (settings.mode)
    {
        case PhaseMode::analog:
            return std::make_unique<FIRMakeup> (context, bands, settings.mode, analogFftLength + extra,
                                                analogFirLength + extra, pass);
        case PhaseMode::mix:
            return std::make_unique<FIRMakeup> (context, bands, settings.mode, mixLength, mixLength, pass);
        case PhaseMode::linear:
            return std::make_unique<LongFIRMakeup> (context, bands, linearPhaseLength (settings.precisionIndex) + extra,
                                                    pass);
        case PhaseMode::minimum: break;
    }

    return nullptr;
}

// fir is a view into taps, so taps has to be declared before it and must not be resized later.
FIRMakeup::FIRMakeup (const KernelContext& context, const BandSlots& bandSlots, PhaseMode phaseMode, int fftLength,
                      int firLength, ChannelPass channelPass)
    : bands (bandSlots),
      sampleRate (context.sampleRate),
      mode (phaseMode),
      pass (channelPass),
      transform (fftLength),
      spectrum (context.channels, fftLength / 2 + 1),
      taps (context.channels, fftLength),
      fir (taps.slice ((fftLength - firLength) / 2, firLength))
{
    // With 255 points the last bin lies at 127 / 255, just short of Nyquist; with 256 it lies at
    // 128 / 256, on Nyquist itself.
    for (int k = 0; k < spectrum.length(); ++k)
        frequencies.push_back (static_cast<double> (k) / fftLength);

    // The long make-up designs on its own, from copies of the bands.
    if (mode != PhaseMode::linear)
    {
        // Shares pair with bands by index, and get their size here so that rebuild() need not
        // allocate it.
        shares.resize (bands.size());

        for (auto& share : shares)
            share.factors.resize (spectrum.rows(), spectrum.length());
    }

    window.init (firLength, WindowType::kaiser20, false);

    convolver.setIRSize (context.channels, firLength);
    convolver.prepare (sampleRate, context.channels,
                       static_cast<int> (std::bit_ceil (static_cast<unsigned> (context.maxBlockSize))));
    convolver.setCrossfadeMs (context.fadeMs);
    convolver.setNoiseShaping (false);
}

bool FIRMakeup::covers (const ZEQBandSlot& band) const
{
    const auto& params = band.getParams();

    if (!params.isActive() || params.isDynamic() || band.getPass() != pass)
        return false;

    return mode == PhaseMode::linear
           || (mode == PhaseMode::analog ? EQShape::inAnalogMakeup (params.type())
                                         : EQShape::inMixMakeup (params.type()));
}

void FIRMakeup::rebuild (bool)
{
    const auto values = resetSpectrum();

    for (std::size_t b = 0; b < bands.size(); ++b)
    {
        // Bands that have dropped out are refreshed too: this clears isCovered, so their old
        // factors are neither used now nor taken as current when they return.
        auto& share = shares[b];
        refreshShare (*bands[b], share);

        if (share.isCovered)
            for (int row = 0; row < values.rows; ++row)
                for (int k = 0; k < values.length; ++k)
                    values[row][k] = values[row][k] * share.factors[row][k];
    }

    designTapsFromSpectrum();
    tapsAreNew = true;
}

void FIRMakeup::refreshShare (const ZEQBandSlot& band, BandShare& share) const
{
    const bool isCovered = covers (band);
    const auto& design = band.getDesign();
    const auto weights = band.channelWeights();

    if (isCovered == share.isCovered
        && (!isCovered
            || (weights == share.weights && design.getAnalog() == share.analog
                && design.getDigital() == share.digital)))
        return;

    share.isCovered = isCovered;

    if (isCovered)
    {
        share.analog = design.getAnalog();
        share.digital = design.getDigital();
        share.weights = weights;
        // The factors still hold the previous design, so they go back to one first. A bin then
        // multiplied by 2.0 and divided by 1.6 ends as 1.25, the gain left to make up.
        share.factors.view().fill ({ 1.0, 0.0 });
        band.multiplyPassResponse (pass, share.factors, frequencies.data());
        band.dividePassResponse (pass, share.factors, frequencies.data());
    }
}

ResponseView FIRMakeup::resetSpectrum() noexcept
{
    spectrum.view().fill ({ 1.0, 0.0 });
    return spectrum;
}

void FIRMakeup::designTapsFromSpectrum() noexcept
{
    const bool isLinearPhase = mode != PhaseMode::analog;

    // Without phase the spectrum is real, so its inverse is symmetric about sample 0. "Analog"
    // keeps its phase, and its taps must not be mirrored below.
    if (isLinearPhase)
        spectrum.view().toMagnitude();

    for (int row = 0; row < taps.rows(); ++row)
        transform.inverse (taps[row], spectrum[row]);

    // The inverse has time zero at index 0. The shift takes it to the middle: with 255 points to
    // index 127, which is tap 127 - 64 = 63 of the 127 in fir. The window must come after this, as
    // it tapers towards both ends of fir.
    fftShift (taps.view());
    window.applyInPlace (fir);

    // Rounding leaves the two halves a little apart.
    if (isLinearPhase && fir.length % 2 == 1)
        for (int row = 0; row < fir.rows; ++row)
            std::reverse_copy (fir[row], fir[row] + fir.length / 2, fir[row] + fir.length / 2 + 1);
}

void FIRMakeup::install (bool)
{
    // Clearing the flag while testing it stages each design once, although this runs in every
    // block.
    if (std::exchange (tapsAreNew, false))
        stageTaps();
}

void FIRMakeup::process (AudioBufferView<double> io, bool wait)
{
    install (wait);
    convolver.process (io, io);
}
} // namespace dsp1d
