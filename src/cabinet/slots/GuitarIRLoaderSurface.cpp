/*
 * Builds one cabinet slot's signal chain and runs it, weighting the result for the mixer. The
 * constructor does all the wiring: helpers make the modules, prepare them and return them for
 * connection, while the stages after them are attached to output 0 as effects. Along the way each
 * helper files its parameters in a table indexed by `SlotParam`, which `getParam()` reads
 * directly, so a type that is never exposed would yield null. At run time the base class plays the
 * chain, and the mixer's gain is then applied to its output.
 */
#include "cabinet/slots/GuitarIRLoaderSurface.h"

#include "cabinet/stages/GuitarCabinetEQ.h"
#include "eq/modules/EQModuleBypassable.h"
#include "framework/stages/EzDelayModule.h"
#include "framework/stages/ModuleDryWetEffect.h"
#include "framework/stages/ModulePanner.h"
#include "framework/stages/ModulePhaseInvert.h"

namespace er3
{
using namespace dsp1d;
using miniwl::makeRef;

namespace
{
struct PassFilter
{
    const char *moduleName, *paramName;
    EQFilterType type;
    double minHz, maxHz;
};

// Even with both filters at their innermost settings, 400 Hz and 3000 Hz, a band stays open
// between them, as the two ranges do not overlap.
constexpr PassFilter highPassFilter { "Highpass", "HP Freq.", EQFilterType::highPass, 10.0, 400.0 };
constexpr PassFilter lowPassFilter { "Lowpass", "LP Freq.", EQFilterType::lowPass, 3000.0, 21000.0 };

// At 48 kHz these are 12 and 240 samples.
constexpr double centreDelayMs = 0.25, maxDelayMs = 5.0;
constexpr float gainRangeDb = 24.0f;
} // namespace

// The name is read while the base class is initialised, before `loader` takes the pointer over;
// bases are initialised ahead of members, so the move comes later.
GuitarIRLoaderSurface::GuitarIRLoaderSurface (miniwl::RefPtr<GuitarIRLoader> slotLoader, juce::String label,
                                              const SoloGroup& soloGroup)
    : SignalChainSurface (slotLoader->getName(), 1, 1), Vertex (std::move (label)), loader (std::move (slotLoader))
{
    addSwitches();
    exposeShapingParams();

    // Saved states are matched to the members by this order.
    prepareModule (loader);
    const auto highPass = addPassFilter (SlotParam::highPass);
    const auto lowPass = addPassFilter (SlotParam::lowPass);
    const auto tone = addCabinetEQ();
    const auto delay = addDelay();

    // Signal order, which differs from the order of preparation above: the high-pass is prepared
    // before the low-pass but plays after it. Seven entries give six connections, so a new stage
    // needs a place in this list as well as a prepared module.
    Module* const path[] { &getInputModule(), loader.get(),   delay.get(),       tone.get(),
                           lowPass.get(),     highPass.get(), &getOutputModule() };

    for (std::size_t i = 1; i < std::size (path); ++i)
        connect (*path[i - 1], 0, *path[i], 0);

    addOutputStages (soloGroup);
}

void GuitarIRLoaderSurface::addSwitches()
{
    setBypassable (true, BypassMode::silence, false, false);

    const auto& switches = *getModuleBypass();
    // Saved states leave the bypass out, so loading one does not bring it back.
    switches.bypassParam->setStateExcluded (true);
    setEnableParam (switches.enabledParam);
    expose (SlotParam::enabled, switches.enabledParam);
    expose (SlotParam::bypass, switches.bypassParam);
}

// The table holds the loader's own parameter objects, so a change made through the slot reaches
// the loader directly.
void GuitarIRLoaderSurface::exposeShapingParams()
{
    using Shaping = GuitarIRLoader::Param;

    expose (SlotParam::normalize, loader->getParam (Shaping::normalize));
    expose (SlotParam::mutations, loader->getParam (Shaping::mutations));
    expose (SlotParam::mirtMix, loader->getParam (Shaping::mirtMix));
    expose (SlotParam::position, loader->getParam (Shaping::position));
    expose (SlotParam::distance, loader->getParam (Shaping::distance));
    expose (SlotParam::smooth, loader->getParam (Shaping::smooth));
}

GuitarIRLoaderSurface::Module::Ptr GuitarIRLoaderSurface::addPassFilter (SlotParam type)
{
    // Any type but `highPass` gets the low-pass.
    const auto& kind = type == SlotParam::highPass ? highPassFilter : lowPassFilter;
    const auto filter = makeRef<EQModuleBypassable<double>> (kind.moduleName, kind.type, kind.minHz, kind.maxHz);

    filter->frequencyParam->setName (kind.paramName);
    filter->bindParams();
    expose (type, filter->frequencyParam);
    prepareModule (filter);
    return filter;
}

GuitarIRLoaderSurface::Module::Ptr GuitarIRLoaderSurface::addCabinetEQ()
{
    const auto tone = makeRef<GuitarCabinetEQ>();

    expose (SlotParam::low, tone->low);
    expose (SlotParam::mid, tone->mid);
    expose (SlotParam::high, tone->high);
    prepareModule (tone);
    return tone;
}

GuitarIRLoaderSurface::Module::Ptr GuitarIRLoaderSurface::addDelay()
{
    const auto delay = makeRef<EzDelayModule<double>> ("delay");

    delay->delayTime->setName ("Phase Time");
    delay->delayTime->setInfo (ParamInfo::makeTimeMs (0.0, 0.0, centreDelayMs, maxDelayMs));
    // Comes after the new range is set, so that the value is the default of that range and not of
    // the one the delay was made with.
    delay->delayTime->resetToDefault();
    expose (SlotParam::phaseTime, delay->delayTime);
    prepareModule (delay);
    return delay;
}

// Effects run in the order they are added, so moving a block here changes the sound.
void GuitarIRLoaderSurface::addOutputStages (const SoloGroup& soloGroup)
{
    const auto polarity = makeRef<ModulePhaseInvert<double>>();
    expose (SlotParam::phaseInvert, polarity->invertParam);
    addOutputEffect (0, polarity);

    const auto panner = makeRef<ModulePanner<double>>();
    expose (SlotParam::pan, panner->panParam);
    addOutputEffect (0, panner);

    auto knob = std::make_unique<ModuleGainKnob<double>> (gainRangeDb, "Gain");
    auto soloMute = std::make_unique<ModuleSoloMute<double>>();
    soloMute->setManager (soloGroup);
    // The parameters are exposed while `knob` and `soloMute` still own their objects; the move
    // below leaves both pointers null.
    expose (SlotParam::gain, knob->gainParam);
    expose (SlotParam::mute, soloMute->muteParam);
    expose (SlotParam::solo, soloMute->soloParam);
    addOutputEffect (0, makeRef<ModuleVolumeEffect<double>> (std::move (knob), std::move (soloMute)));

    auto dryMix = std::make_unique<ModuleDryMix<double>> ("Dry Mix", 0.0);
    expose (SlotParam::dryMix, dryMix->mixParam);
    addEffectPair (0, makeRef<ModuleDryWetEffect<double>> (std::move (dryMix)));
}

void GuitarIRLoaderSurface::onReset (bool soft)
{
    // The mixer's gain is snapped here besides what the base class resets, so that no glide from
    // an old weight carries over.
    snapGain();
    SignalChainSurface::onReset (soft);
}

void GuitarIRLoaderSurface::snapSmoothing()
{
    snapGain();
    SignalChainSurface::snapSmoothing();
}

void GuitarIRLoaderSurface::process (const SignalChainContext& context)
{
    SignalChainSurface::process (context);
    // Scales the finished block in place, so it has to follow the base class's processing.
    applyGain (context.getOutputPlanar (0), context.isReset());
}
} // namespace er3
