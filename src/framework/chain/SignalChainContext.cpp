/*
 * Operations on a context's ports as a whole: layout conversion, silence, and copying inputs to
 * outputs, on which the in-place context builds.
 */
#include "framework/chain/SignalChainContext.h"

namespace dsp1d
{
void SignalChainContext::convertInputs (BufferLayout layout) const noexcept
{
    for (const auto& input : inputs)
        input.convertLayout (layout);
}

void SignalChainContext::convertOutputs (BufferLayout layout) const noexcept
{
    for (const auto& output : outputs)
        output.convertLayout (layout);
}

void SignalChainContext::clearOutputs() const noexcept
{
    for (const auto& output : outputs)
        output.clear();
}

void SignalChainContext::passThrough() const noexcept
{
    for (std::size_t port = 0; port < outputs.size(); ++port)
    {
        if (port < inputs.size())
            outputs[port].copyFrom (inputs[port]);
        else
            outputs[port].clear();
    }
}

SignalChainContext SignalChainContext::makeInPlace (std::span<ChainBuffer> inputHeaders) const noexcept
{
    passThrough();

    // With 2 inputs and 1 output, header 0 becomes output 0, which now holds input 0's samples,
    // and header 1 stays input 1, since it has no output to be read from.
    for (std::size_t port = 0; port < inputs.size(); ++port)
        inputHeaders[port] = port < outputs.size() ? outputs[port] : inputs[port];

    return { numSamples, inputHeaders, outputs, reset, layout };
}
} // namespace dsp1d
