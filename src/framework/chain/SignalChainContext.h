#pragma once

#include "framework/chain/ChainBuffer.h"
#include "framework/chain/ProcessSpec.h"

#include <span>

namespace dsp1d
{
/** One block as a module receives it: a buffer per input port and per output port, each of the block's length and
    the layout's channel count. An output may be the same memory as the input of the same index.
    Whoever builds the context keeps the buffers alive for the call.
*/
class SignalChainContext
{
public:
    using Buffers = std::span<const ChainBuffer>;

    SignalChainContext (int blockLength, Buffers inputBuffers, Buffers outputBuffers, bool firstAfterReset = false,
                        ChannelLayout channelLayout = {}) noexcept
        : numSamples (blockLength),
          reset (firstAfterReset),
          layout (channelLayout),
          inputs (inputBuffers),
          outputs (outputBuffers)
    {}

    int getNumSamples() const noexcept { return numSamples; }

    /** True for the first block after a prepare or a full reset: jump to every target instead of gliding. */
    bool isReset() const noexcept { return reset; }

    /** The arrangement of the channels on every port. */
    ChannelLayout getLayout() const noexcept { return layout; }

    Buffers getInputs() const noexcept { return inputs; }
    Buffers getOutputs() const noexcept { return outputs; }

    const ChainBuffer& getInputBuffer (int port) const noexcept { return inputs[static_cast<std::size_t> (port)]; }
    const ChainBuffer& getOutputBuffer (int port) const noexcept { return outputs[static_cast<std::size_t> (port)]; }

    /** These four convert the port's buffer in place if it has the other layout. */
    auto getInputPlanar (int port) const noexcept { return getInputBuffer (port).asPlanar(); }
    auto getOutputPlanar (int port) const noexcept { return getOutputBuffer (port).asPlanar(); }
    auto getInputPairs (int port) const noexcept { return getInputBuffer (port).asInterleavedPairs(); }
    auto getOutputPairs (int port) const noexcept { return getOutputBuffer (port).asInterleavedPairs(); }

    void convertInputs (BufferLayout) const noexcept;
    void convertOutputs (BufferLayout) const noexcept;
    void clearOutputs() const noexcept;

    /** Copies each input to the output of the same index, and silences the outputs that have none. */
    void passThrough() const noexcept;

    /** Passes the inputs through and returns a context that reads them from the outputs. An input without an
        output is still read from where it was. `inputHeaders` has one element per input and must outlive the result.
    */
    SignalChainContext makeInPlace (std::span<ChainBuffer> inputHeaders) const noexcept;

private:
    int numSamples;
    bool reset;
    ChannelLayout layout;
    Buffers inputs, outputs;
};
} // namespace dsp1d
