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
constexpr int analogFftLength = 255, analogFirLength = 127;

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
    for (int k = 0; k < spectrum.length(); ++k)
        frequencies.push_back (static_cast<double> (k) / fftLength);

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

    for (const auto& band : bands)
    {
        if (covers (*band))
        {
            band->multiplyPassResponse (pass, values, frequencies.data());
            band->dividePassResponse (pass, values, frequencies.data());
        }
    }

    designTapsFromSpectrum();
    tapsAreNew = true;
}

ResponseView FIRMakeup::resetSpectrum() noexcept
{
    spectrum.view().fill ({ 1.0, 0.0 });
    return spectrum;
}

void FIRMakeup::designTapsFromSpectrum() noexcept
{
    const bool isLinearPhase = mode != PhaseMode::analog;

    if (isLinearPhase)
        spectrum.view().toMagnitude();

    for (int row = 0; row < taps.rows(); ++row)
        transform.inverse (taps[row], spectrum[row]);

    fftShift (taps.view());
    window.applyInPlace (fir);

    // Rounding leaves the two halves a little apart.
    if (isLinearPhase && fir.length % 2 == 1)
        for (int row = 0; row < fir.rows; ++row)
            std::reverse_copy (fir[row], fir[row] + fir.length / 2, fir[row] + fir.length / 2 + 1);
}

void FIRMakeup::install (bool)
{
    if (std::exchange (tapsAreNew, false))
        stageTaps();
}

void FIRMakeup::process (AudioBufferView<double> io, bool wait)
{
    install (wait);
    convolver.process (io, io);
}
} // namespace dsp1d
