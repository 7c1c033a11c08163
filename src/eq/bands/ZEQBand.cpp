/*
 * Turns a band's parameters into two designs. parametersChanged() gives the running filter its
 * settings, with the gain reduced by the share that the FIR takes in the mix mode.
 * parameterChanged() makes the analog design for drawing, with the gain whole. The drawn design is
 * written and read under the display lock, which the running filter does not need.
 */
#include "eq/bands/ZEQBand.h"

#include "eq/bands/MixPhase.h"

namespace dsp1d
{
using Id = BandParamId;

ZEQBand::ZEQBand (const BandParams& bandParams, KernelContext& kernelContext)
    : params (bandParams), context (kernelContext), design (context)
{
    const ParamList shaping { params[Id::used],      params[Id::enabled], params[Id::type], params[Id::slope],
                              params[Id::frequency], params[Id::gain],    params[Id::q],    context.gainScale };

    Listener::listenToAll (shaping);
    AudioThreadListener::listenToAll (shaping);
    // These three bear on how the running filter shares its gain, so the drawn design does not
    // follow them.
    AudioThreadListener::listenToAll ({ context.mixCrossover, context.phaseMode, params[Id::dynamicOn] });
}

BandSettings ZEQBand::getSettings() const
{
    // A negative scale turns a boost into a cut: 6 dB at -0.5 gives -3 dB. Both gains start out
    // equal, and only the digital one is reduced later.
    const double gainDb = params.value (Id::gain) * context.gainScale->getValue();
    return {
        params.type(), params.value (Id::slope), params.value (Id::frequency), params.value (Id::q), gainDb, gainDb
    };
}

void ZEQBand::resetValues (bool used, EQFilterType type, double frequency, double q, double gainDb)
{
    params[Id::used]->setBool (used);
    params[Id::enabled]->setBool (used);
    params[Id::type]->setIndex (static_cast<int> (type));
    params[Id::slope]->revertToDefault();
    params[Id::gain]->setValue (gainDb);
    params[Id::frequency]->setValue (frequency);
    params[Id::q]->setValue (q);
}

void ZEQBand::parametersChanged (ChangedParams)
{
    if (!params.isActive())
    {
        design.setFlat();
        return;
    }

    auto settings = getSettings();

    // No make-up takes in a dynamic band, so its filter has to carry all of the gain.
    if (!params.isDynamic())
        settings.digitalGainDb *= mixPhaseCrossoverWeight (settings.frequency, context.sampleRate,
                                                           context.getPhaseMode(), context.mixCrossover->getIndex());

    design.design (settings);
}

void ZEQBand::parameterChanged (AParam*)
{
    // The old design may stay: the curve checks isActive() itself, and switching the band on calls
    // this again.
    if (!params.isActive())
        return;

    const juce::ScopedLock lock (context.displayLock);
    displayDesign = getSettings().designAnalog();
}

void ZEQBand::multiplyStaticResponse (float* values, const float* frequencies, int count) const
{
    const juce::ScopedLock lock (context.displayLock);

    if (params.isActive())
        multiplyByMagnitude (displayDesign, values, frequencies, count);
}

void multiplyByMagnitude (const SectionCascade& analog, float* values, const float* frequencies, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] *= static_cast<float> (analog.magnitudeAt (frequencies[i]));
}
} // namespace dsp1d
