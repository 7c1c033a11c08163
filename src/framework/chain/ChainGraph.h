#pragma once

#include "framework/chain/BufferSlotPool.h"
#include "framework/chain/LatencyDelayLine.h"
#include "framework/chain/SignalChainModule.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace dsp1d
{
/** The latency compensation of one connection: its source's output, delayed to line up with the slowest
    connection into the same port, in the layout of the module that reads it.
*/
struct ConnectionDelay
{
    ConnectionDelay (const ConnectionInfo&, BufferLayout, int channels, int delayFrames);

    /** Adds the delayed `source` to `destination`. */
    void process (const ChainBuffer& destination, const ChainBuffer& source) noexcept
    {
        line.processAdding (destination, source);
    }

    ConnectionInfo connection;
    int sourceSlot = -1; ///< The pool buffer that holds the source's output, once the source is planned.
    int lentPort = -1;   ///< The surface input that the source lends instead, if it does.
    LatencyDelayLine line;
};

/** One module's place in a graph: what feeds it, where its outputs go, and the buffers that carry them. */
struct ChainGraphEntry
{
    struct OutputSlot
    {
        int slot = -1;
        int remainingConsumers = 0;
    };

    /** With `tablesOnly`, for a graph that is only checked for cycles, whose latencies are not yet defined. */
    ChainGraphEntry (SignalChainModule<double>&, bool tablesOnly);

    SignalChainModule<double>::Ptr module;
    BufferLayout preferredLayout;
    bool readsEitherLayout;
    std::vector<std::vector<ConnectionDelay>> delays; ///< Per input port, one per connection into it.
    std::vector<std::vector<ConnectionInfo>> inputTable, outputTable;
    std::vector<ChannelLayout> inputLayouts, outputLayouts;
    std::vector<OutputSlot> outputSlots;

    // The port headers that run() hands to the module, so that a block allocates nothing.
    std::vector<ChainBuffer> inputBuffers, outputBuffers;
};

/** The run plan of a set of connected modules, filled by SignalChainModule::appendToSchedule().

    Every module runs after those that feed it. An output's buffer is used again as soon as its last reader has been
    planned, so a straight chain of any length runs in one buffer, and a module's output is often the memory of its
    own input. Where several connections meet at a port, the faster paths are delayed to line up with the slowest
    before they are summed. Built and sized on the message thread; run() belongs to the audio thread.
*/
class ChainGraph
{
public:
    using Module = SignalChainModule<double>;

    ChainGraph() = default;
    ChainGraph (const ChainGraph&) = delete;
    ChainGraph& operator= (const ChainGraph&) = delete;

    void clear();
    bool contains (const Module&) const noexcept;
    ChainGraphEntry* findEntry (const Module&) noexcept;

    /** In run order. */
    std::span<const std::unique_ptr<ChainGraphEntry>> getEntries() const noexcept { return entries; }

    /** Adds an entry for a graph that is only checked for cycles. */
    void appendUnplanned (std::unique_ptr<ChainGraphEntry>);

    /** Adds an entry after every entry that feeds it, handing its inputs' buffers back and taking one per output. */
    void appendPlanned (std::unique_ptr<ChainGraphEntry>);

    /** Whether the entries' connections close a loop. */
    bool hasCycle() const;

    /** Sizes one buffer per slot for blocks of up to `maxBlock` frames; -1 gives empty buffers. */
    void allocateBuffers (int maxBlock);

    int getNumBuffers() const noexcept { return buffers.size(); }
    int getBufferChannels() const noexcept { return bufferChannels; }
    int getBufferFrames() const noexcept { return bufferFrames; }

    /** Lets the modules that `inputs` feeds read the surface's own input buffers, given to run(), where they lie,
        instead of a copy that `inputs` would make. Only if all of them run before `outputs`, which may write the same
        memory. Returns whether it does. Message thread: a graph that has been sized plans its run again.
    */
    bool lendSurfaceInputs (const Module& inputs, const Module& outputs);

    /** Audio thread. `numSamples` is at most the block size given to allocateBuffers(). */
    void run (int numSamples, bool isReset, ChannelLayout, std::span<const ChainBuffer> surfaceInputs = {}) noexcept;

    /** Drops the audio that waits in the connection delays. */
    void clearDelays() noexcept;

private:
    /** What run() reads of an entry with at most one port each way and at most one connection into it, side by side
        with the next entry's, so that a block walks one array instead of each entry's scattered tables.
    */
    struct DirectStep
    {
        Module* module = nullptr;
        ChainBuffer source, output; ///< Pool headers, unless the source is lent.
        int lentPort = -1, inputChannels = 0, outputChannels = 0;
        BufferLayout preferredLayout = BufferLayout::planar;
        bool convertsInput = false, hasInput = false, hasOutput = false;
        std::array<ChainBuffer, 1> inputBuffers, outputBuffers;
    };

    struct Step
    {
        ChainGraphEntry* entry;
        int direct; ///< Index into `directSteps`, or -1 for an entry that is gathered port by port.
    };

    void planSteps();
    void runEntry (ChainGraphEntry&, int numSamples, bool isReset, ChannelLayout,
                   std::span<const ChainBuffer> surfaceInputs) noexcept;
    static void runDirect (DirectStep&, int numSamples, bool isReset, ChannelLayout,
                           std::span<const ChainBuffer> surfaceInputs) noexcept;
    ChainBuffer gatherInput (ChainGraphEntry&, int port, int numSamples,
                             std::span<const ChainBuffer> surfaceInputs) noexcept;
    ChainBuffer sourceOf (const ConnectionDelay&, std::span<const ChainBuffer> surfaceInputs) const noexcept;

    std::vector<std::unique_ptr<ChainGraphEntry>> entries;
    std::vector<Step> steps; ///< In run order, without the lender; empty until the buffers are sized.
    std::vector<DirectStep> directSteps;
    bool planned = false;
    const ChainGraphEntry* lender = nullptr;
    BufferSlotPool slots;
    ChainBufferPool buffers, sums;
    int bufferChannels = 0, bufferFrames = 0;
};
} // namespace dsp1d
