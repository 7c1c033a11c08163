/*
 * Runs one filter over the block, and keeps two designs of it apart. process() redesigns the
 * running filter on the audio thread, while parameterChanged() updates displayDesign under its own
 * lock.
 */
#include "eq/modules/EQModule.h"

#include "framework/stages/ModuleLRMSMatrix.h"

#include <mutex>

namespace dsp1d
{
EQModule<double>::EQModule (juce::String name, bool hasBypass, bool withMidSideMatrix, bool bypassDefault)
    : SignalChainModule (std::move (name), 1, 1, hasBypass, bypassDefault)
{
    if (withMidSideMatrix)
        addEffectPair (0, miniwl::makeRef<ModuleLRMSMatrix<double>>());
}

EQModule<double>::~EQModule()
{
    // The callback uses displayLock and displayDesign, so listening must end before these members
    // are destroyed.
    stopListeningAll();
}

void EQModule<double>::bindParams()
{
    // getParams() is pure virtual here, so the constructor could not call it.
    boundParams = getParams();
    listenToAll (boundParams);
    addParams (boundParams);
}

void EQModule<double>::onPrepare (const ProcessSpec& spec)
{
    filter.setSampleRate (spec.sampleRate, spec.getNumChannels());
}

void EQModule<double>::process (const SignalChainContext& context)
{
    // The design comes before the idle test because it can make the filter flat or wake it.
    if (paramMap.changedThisBlock() && anyParamChanged (boundParams))
        design (filter, context.isReset());

    if (context.isReset())
        filter.reset();

    // An idle filter only copies, so the samples need not be paired for it.
    if (filter.isIdle())
    {
        context.passThrough();
        return;
    }

    const auto input = context.getInputPairs (0);
    filter.process (context.getOutputPairs (0), input);
}

void EQModule<double>::parameterChanged (AParam*)
{
    // A module without a bypass is always redrawn.
    if (const auto* bypass = getModuleBypass();
        bypass != nullptr && (!bypass->enabledParam->isOn() || bypass->bypassParam->isOn()))
        return;

    // Callbacks can come from different threads, and they all write the same displayDesign.
    const std::scoped_lock lock (displayLock);
    updateDisplay (displayDesign);
}
} // namespace dsp1d
