#pragma once

#include "core/memory/RefObj.h"
#include "framework/chain/ChainBuffer.h"
#include "framework/chain/ModuleParamMap.h"
#include "framework/chain/ProcessSpec.h"

#include <utility>

namespace dsp1d
{
template <typename Sample>
class SignalChainModule;
template <typename Sample>
class SignalChainModuleEffect;
template <typename Sample>
class SignalChainModuleEffectPair;

/** A small stage on one port of a module (a gain, a pan), with parameters of its own. It works in place, on either
    buffer layout. The module prepares, resets, refreshes and runs it, always under the module's lock.
*/
template <>
class SignalChainModuleEffect<double> : public miniwl::RefObj
{
public:
    using Ptr = miniwl::RefPtr<SignalChainModuleEffect>;

    /** True when running the stage would not change this block. */
    virtual bool isNeutral() const = 0;

    /** True while the stage blends in a signal other than the one on its port. */
    virtual bool isMixing() const { return false; }

    /** True for a stage that only takes note of the signal on its port and never changes it. On an input port such
        a stage reads the module's input where it lies, with no copy made for it.
    */
    virtual bool isReadOnly() const { return false; }

    /** Called after the module itself is prepared and has announced its latency. */
    virtual void prepare (const SignalChainModule<double>&, const ProcessSpec&, int /*channels*/) {}

    /** Clears the stage, and makes its next block start at the parameters' values without a glide. */
    void restart()
    {
        paramMap.clearEntries();
        reset();
        restarted = true;
    }

    void run (const ChainBuffer& buffer, bool isReset)
    {
        isReset |= std::exchange (restarted, false);

        if (isReset)
            snapSmoothing();

        process (buffer, isReset);
    }

    /** This block's values of the stage's parameters. */
    ModuleParamMap& getParamMap() noexcept { return paramMap; }
    const ModuleParamMap& getParamMap() const noexcept { return paramMap; }

protected:
    virtual void reset() {}
    virtual void snapSmoothing() {}
    virtual void process (const ChainBuffer&, bool isReset) = 0;

    ModuleParamMap paramMap;

private:
    bool restarted = false;
};

/** Makes two stages that work together around a module: one for an input port, one for the matching output port. */
template <>
class SignalChainModuleEffectPair<double> : public miniwl::RefObj
{
public:
    using Ptr = miniwl::RefPtr<SignalChainModuleEffectPair>;
    using StagePtr = SignalChainModuleEffect<double>::Ptr;

    virtual StagePtr createInputStage() = 0;
    virtual StagePtr createOutputStage() = 0;
};
} // namespace dsp1d
