#pragma once

#include "framework/chain/LatencyDelayLine.h"
#include "framework/chain/SignalChainModule.h"

#include <span>
#include <vector>

namespace dsp1d
{
/** The run plan of a set of connected modules.

    Every module runs after those that feed it. An output's buffer is used again as soon as its last reader has run,
    so a straight chain of any length runs in one buffer. Where several connections meet at a port, the faster paths
    are delayed to line up with the slowest before they are summed.
*/
class ChainGraph
{
public:
    using Module = SignalChainModule<double>;

    /** Plans `modules` in the given order, each after whatever feeds it. They must have no cycle. */
    ChainGraph (std::span<const Module::Ptr> modules, const ProcessSpec&);

    static bool hasCycle (std::span<const Module::Ptr> modules);

    /** Audio thread. `numSamples` is at most the block size that the graph was built for. */
    void run (int numSamples);

    /** Drops the audio that waits in the alignment delays. */
    void clearAlignment() noexcept;

    /** How many buffers carry the modules' outputs. */
    int getNumSlots() const noexcept { return numSlots; }

private:
    struct Feed
    {
        int slot;
        LatencyDelayLine alignment;
    };

    struct Output
    {
        int slot;
        std::size_t unplacedReaders;
    };

    struct Entry
    {
        Module::Ptr module;
        std::vector<std::vector<Feed>> feedsByPort;
        std::vector<Output> outputs;
        std::vector<ChainBuffer> inputBuffers, outputBuffers;
    };

    Entry* findEntry (const Module&);
    void appendToSchedule (Module&);
    std::vector<Feed> planFeeds (const std::vector<Module::Connection>&);
    void assignSlots (Entry&);
    void finishReading (const std::vector<Module::Connection>&);
    int acquireSlot();
    ChainBuffer gatherInput (std::vector<Feed>&, int port, int numSamples, BufferLayout);

    const int channels;
    std::vector<Entry> entries;
    std::vector<int> freeSlots;
    int numSlots = 0;
    ChainBufferPool slots, sums;
};
} // namespace dsp1d
