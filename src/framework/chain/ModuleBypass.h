#pragma once

#include "framework/chain/FadeCurves.h"
#include "framework/chain/ModuleParamMap.h"
#include "framework/chain/SignalChainContext.h"

#include <algorithm>
#include <vector>

namespace dsp1d
{
/** What comes out of a bypassed module. */
enum class BypassMode
{
    passInput = 0,
    silence = 1
};

/** A module's "Enabled" and "Bypass" switches, and the raised-cosine crossfade between its first input and output.

    The switches are looked at once per fade length, so a fade is never cut short. The dry path is not delayed.
    Used under the module's lock.
*/
class ModuleBypass
{
public:
    ModuleBypass (BypassMode, bool bypassDefault, bool enabledDefault);

    const AParam::Ptr enabledParam;
    const AParam::Ptr bypassParam;

    const ParamList& getParams() const noexcept { return paramMap.getParams(); }

    void prepare (const ProcessSpec&, int numInputs);

    /** Ends a running fade. */
    void snap() noexcept;

    /** Call before process(). Returns true if the module wakes up with this block, and so needs a soft reset. */
    bool update (bool isReset);

    /** Fills output 0, calling `runModule (context)` unless the module is fully bypassed. */
    template <typename RunModule>
    void process (const SignalChainContext& context, RunModule runModule)
    {
        if (fading)
            crossfade (context, runModule);
        else if (!bypassed)
            runModule (context);
        else if (mode == BypassMode::silence)
            context.getOutputBuffer (0).clear();
        else
            context.getOutputBuffer (0).copyFrom (context.getInputBuffer (0));

        fadePos = std::min (fadePos + context.getNumSamples(), curves.getLength());
    }

private:
    static constexpr double fadeMs = 10.0;

    template <typename RunModule>
    void crossfade (const SignalChainContext& context, RunModule& runModule)
    {
        const auto dry = fadedDrySignal (context.getInputBuffer (0));
        const auto& output = context.getOutputBuffer (0);

        if (bypassed)
        {
            runModule (context);
            curves.fadeOutFrom (output, fadePos);
        }
        else
        {
            // The module has just been cleared, so it is its input that must not start with a step.
            const auto inPlace = context.makeInPlace (inputHeaders);
            curves.fadeInFrom (output, fadePos);
            runModule (inPlace);
        }

        if (mode == BypassMode::passInput)
            output.addFrom (dry);
    }

    ChainBuffer fadedDrySignal (const ChainBuffer& input) noexcept;

    const BypassMode mode;
    ModuleParamMap paramMap;
    FadeCurves curves;
    ChainBufferPool dryStorage;
    std::vector<ChainBuffer> inputHeaders;
    bool bypassed;
    bool fading = false;
    int fadePos = 0;
};
} // namespace dsp1d
