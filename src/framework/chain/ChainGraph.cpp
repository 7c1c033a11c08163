/*
 * Plans and runs a chain of connected audio modules, block by block, in the order in which their
 * entries were appended. Planning gives each output a numbered buffer, which is free for reuse
 * once its last reader has been placed; allocateBuffers() then creates the memory, and planSteps()
 * prepares a shorter path for modules with at most one input and one output. Running hands each
 * module its inputs, delayed and summed where several connections meet, and the outputs to write.
 * Surface inputs can be lent, so that their readers take them from the caller's buffers. Sources
 * must be appended before their readers, and all entries before the allocation.
 */
#include "framework/chain/ChainGraph.h"

#include <algorithm>

namespace dsp1d
{
namespace
{
constexpr int framesGranule = 64;

/** Gives an output that is about to be written the preferred layout, unless it is the memory of an input, whose
    samples a new label would scramble: that one the module writes in the input's layout, which is the preferred one
    unless the module reads either.
*/
void labelOutput (const ChainBuffer& output, std::span<const ChainBuffer> inputs, BufferLayout preferred) noexcept
{
    // Inputs must be converted before this call, since an output in the same storage keeps
    // whatever label the input has by then.
    if (std::ranges::none_of (inputs, [&] (const ChainBuffer& input) { return input.sharesStorageWith (output); }))
        output.setLayout (preferred);
}
} // namespace

ConnectionDelay::ConnectionDelay (const ConnectionInfo& info, BufferLayout layout, int channels, int delayFrames)
    : connection (info)
{
    line.setLayout (layout);
    line.setNumChannels (channels);
    line.setDelay (delayFrames);
}

ChainGraphEntry::ChainGraphEntry (SignalChainModule<double>& owner, bool tablesOnly)
    : module (&owner), preferredLayout (owner.getPreferredLayout()), readsEitherLayout (owner.readsEitherLayout())
{
    inputTable = owner.getInputEndpoints();
    outputTable = owner.getOutputEndpoints();
    inputLayouts = owner.getInputLayouts();
    outputLayouts = owner.getOutputLayouts();

    outputSlots.resize (outputTable.size());
    inputBuffers.resize (inputTable.size());
    outputBuffers.resize (outputTable.size());

    // Without delays an entry can still be searched for cycles, but gatherInput() needs them, so
    // one with inputs cannot be run.
    if (tablesOnly)
        return;

    for (const auto& connections : inputTable)
    {
        // Connections into one port are aligned to the slowest: sources with latencies of 0, 128
        // and 32 get delays of 128, 0 and 96 frames. Each port is aligned on its own, and the
        // latencies must be settled by now.
        int slowest = 0;

        for (const auto& connection : connections)
            slowest = std::max (slowest, connection.source->getTotalLatency());

        auto& port = delays.emplace_back();

        for (const auto& connection : connections)
            port.emplace_back (connection, preferredLayout, connection.source->getLayout().getNumChannels(),
                               slowest - connection.source->getTotalLatency());
    }
}

void ChainGraph::clear()
{
    // The lender and the steps point into the entries, and direct steps hold headers over the
    // buffers, so all of them go together.
    lender = nullptr;
    entries.clear();
    steps.clear();
    directSteps.clear();
    planned = false;
    slots.clear();
    buffers.allocate (0, 0, 0);
    sums.allocate (0, 0, 0);
    bufferChannels = bufferFrames = 0;
}

bool ChainGraph::contains (const Module& module) const noexcept
{
    return std::ranges::any_of (entries, [&] (const auto& entry) { return entry->module.get() == &module; });
}

// Null if the module has no entry. lendSurfaceInputs() reports that as a failure, while
// appendPlanned() relies on finding one.
ChainGraphEntry* ChainGraph::findEntry (const Module& module) noexcept
{
    const auto found =
        std::ranges::find_if (entries, [&] (const auto& entry) { return entry->module.get() == &module; });
    return found != entries.end() ? found->get() : nullptr;
}

void ChainGraph::appendUnplanned (std::unique_ptr<ChainGraphEntry> entry)
{
    planned = false;
    entries.push_back (std::move (entry));
}

// If A's output in slot 0 feeds B and then C, B leaves one consumer waiting and its output gets
// slot 1. C is the last consumer, frees slot 0 and gets it straight back for its own output, so it
// works in place.
void ChainGraph::appendPlanned (std::unique_ptr<ChainGraphEntry> entry)
{
    const auto numInputs = entry->delays.size(), numOutputs = entry->outputSlots.size();
    planned = false;

    // Port by port: an output may take over the buffer of the input of its own number, never that of a later input
    // (a side chain, say), which the module has yet to read when it writes the output.
    for (std::size_t port = 0; port < std::max (numInputs, numOutputs); ++port)
    {
        if (port < numInputs)
        {
            for (auto& delay : entry->delays[port])
            {
                auto& source = findEntry (*delay.connection.source)
                                   ->outputSlots[static_cast<std::size_t> (delay.connection.sourcePort)];
                delay.sourceSlot = source.slot;

                if (--source.remainingConsumers == 0)
                    slots.release (source.slot);
            }
        }

        if (port < numOutputs)
            entry->outputSlots[port] = { slots.acquire(), static_cast<int> (entry->outputTable[port].size()) };
    }

    // An output that nobody reads still needs a place to be written. Releasing it only after every
    // port has its slot keeps it from sharing memory with another output of this module.
    for (const auto& output : entry->outputSlots)
        if (output.remainingConsumers == 0)
            slots.release (output.slot);

    entries.push_back (std::move (entry));
}

bool ChainGraph::hasCycle() const
{
    // Takes away, one at a time, an entry that nothing left feeds. A cycle is what remains.
    struct Unplaced
    {
        const Module* module;
        std::vector<const Module*> sources;
    };

    std::vector<Unplaced> unplaced;

    for (const auto& entry : entries)
    {
        auto& item = unplaced.emplace_back (Unplaced { entry->module.get(), {} });

        for (const auto& connections : entry->inputTable)
            for (const auto& connection : connections)
                item.sources.push_back (connection.source);
    }

    while (!unplaced.empty())
    {
        const auto free = std::ranges::find_if (unplaced, [] (const Unplaced& item) { return item.sources.empty(); });

        if (free == unplaced.end())
            return true;

        // Read before the erase, which invalidates the iterator.
        const auto* placed = free->module;
        unplaced.erase (free);

        // Removes every connection from the placed module, as there may be several. A source that
        // has no entry is never placed, so it makes the result true.
        for (auto& item : unplaced)
            std::erase (item.sources, placed);
    }

    return false;
}

void ChainGraph::allocateBuffers (int maxBlock)
{
    int channels = 0, mostInputs = 0;

    for (const auto& entry : entries)
    {
        channels = std::max ({ channels, entry->module->getNumInputChannels(), entry->module->getNumOutputChannels() });
        mostInputs = std::max (mostInputs, entry->module->getNumInputs());
    }

    // Rounds up to whole granules: 100 frames become 128, 64 stay 64, and a negative length gives
    // none.
    const int frames = maxBlock < 0 ? 0 : (maxBlock + framesGranule - 1) / framesGranule * framesGranule;

    // The slot count is the most buffers in use at once. Sums are indexed by input port and reused
    // by each entry, so the module with the most inputs decides their number.
    buffers.allocate (slots.size(), channels, frames);
    sums.allocate (mostInputs, channels, frames);
    bufferChannels = channels;
    bufferFrames = frames;
    // Direct steps copy the buffer headers, and the storage under earlier copies has just been
    // replaced.
    planSteps();
}

void ChainGraph::planSteps()
{
    steps.clear();
    directSteps.clear();

    for (const auto& entry : entries)
    {
        // Readers of the lender go to the caller's buffers, so it need not run.
        if (entry.get() == lender)
            continue;

        // An input port with no connection, or with several, needs a sum from gatherInput() and so
        // takes the general path. A module without inputs or without outputs can still be direct.
        const bool isDirect = entry->inputBuffers.size() <= 1 && entry->outputBuffers.size() <= 1
                              && entry->delays.size() == entry->inputBuffers.size()
                              && (entry->delays.empty() || entry->delays.front().size() == 1);

        if (!isDirect)
        {
            steps.push_back ({ entry.get(), -1 });
            continue;
        }

        DirectStep step;
        step.module = entry->module.get();
        step.preferredLayout = entry->preferredLayout;
        step.convertsInput = !entry->readsEitherLayout;
        step.hasInput = !entry->inputBuffers.empty();
        step.hasOutput = !entry->outputBuffers.empty();

        if (step.hasInput)
        {
            const auto& delay = entry->delays.front().front();
            step.lentPort = delay.lentPort;
            step.inputChannels = entry->inputLayouts.front().getNumChannels();

            // A lent source is known only once run() receives the surface inputs.
            if (step.lentPort < 0)
                step.source = buffers[delay.sourceSlot];
        }

        if (step.hasOutput)
        {
            step.output = buffers[entry->outputSlots.front().slot];
            step.outputChannels = entry->outputLayouts.front().getNumChannels();
        }

        // An index stays valid while directSteps grows, which a pointer would not.
        steps.push_back ({ entry.get(), static_cast<int> (directSteps.size()) });
        directSteps.push_back (step);
    }

    planned = true;
}

// Lets the readers of `inputs` use the buffers passed to run() directly. If one of them comes too
// late, the result is false and the graph is unchanged; it is also false if `inputs` has no entry.
bool ChainGraph::lendSurfaceInputs (const Module& inputs, const Module& outputs)
{
    const auto isFedBy = [&] (const ChainGraphEntry& entry)
    {
        return std::ranges::any_of (entry.delays,
                                    [&] (const auto& port) {
                                        return std::ranges::any_of (port, [&] (const auto& delay)
                                                                    { return delay.connection.source == &inputs; });
                                    });
    };

    // Readers that come after the surface's outputs are written might find their input overwritten.
    bool outputsWritten = false;

    for (const auto& entry : entries)
    {
        // Tested before the flag is updated, so the outputs module may itself read a lent input.
        if (outputsWritten && isFedBy (*entry))
            return false;

        outputsWritten = outputsWritten || entry->module.get() == &outputs;
    }

    for (auto& entry : entries)
        for (auto& port : entry->delays)
            for (auto& delay : port)
                if (delay.connection.source == &inputs)
                    delay.lentPort = delay.connection.sourcePort;

    lender = findEntry (inputs);

    // Existing steps still run the lender and read its slots. Without a plan, the next
    // allocateBuffers() takes the lending into account.
    if (planned)
        planSteps();

    return lender != nullptr;
}

void ChainGraph::run (int numSamples, bool isReset, ChannelLayout layout,
                      std::span<const ChainBuffer> surfaceInputs) noexcept
{
    // After an append and until planSteps() runs again, the entries are walked directly, in the
    // same order.
    if (!planned)
    {
        for (const auto& entry : entries)
        {
            // Whatever it would copy is read where it lies.
            if (entry.get() != lender)
                runEntry (*entry, numSamples, isReset, layout, surfaceInputs);
        }

        return;
    }

    for (const auto& step : steps)
    {
        if (step.direct >= 0)
            runDirect (directSteps[static_cast<std::size_t> (step.direct)], numSamples, isReset, layout, surfaceInputs);
        else
            runEntry (*step.entry, numSamples, isReset, layout, surfaceInputs);
    }
}

void ChainGraph::runDirect (DirectStep& step, int numSamples, bool isReset, ChannelLayout layout,
                            std::span<const ChainBuffer> surfaceInputs) noexcept
{
    // As runEntry() does it, with the single connection's buffer handed over as it is.
    if (step.hasInput)
    {
        const auto& source = step.lentPort >= 0 ? surfaceInputs[static_cast<std::size_t> (step.lentPort)] : step.source;
        step.inputBuffers[0] = source.withShape (step.inputChannels, numSamples);

        // This rearranges the source's own storage, even that of a lent surface input. Its flag
        // tells later readers, which convert it again if they need to.
        if (step.convertsInput)
            step.inputBuffers[0].convertLayout (step.preferredLayout);
    }

    if (step.hasOutput)
    {
        step.outputBuffers[0] = step.output.withShape (step.outputChannels, numSamples);
        labelOutput (step.outputBuffers[0], std::span (step.inputBuffers).first (step.hasInput ? 1 : 0),
                     step.preferredLayout);
    }

    step.module->processBlock ({ numSamples, std::span (step.inputBuffers).first (step.hasInput ? 1 : 0),
                                 std::span (step.outputBuffers).first (step.hasOutput ? 1 : 0), isReset, layout });
}

void ChainGraph::runEntry (ChainGraphEntry& entry, int numSamples, bool isReset, ChannelLayout layout,
                           std::span<const ChainBuffer> surfaceInputs) noexcept
{
    // All inputs are gathered before any output is labelled: gathering may convert a buffer that
    // an output takes over, and labelOutput() compares with the finished inputs.
    for (std::size_t port = 0; port < entry.inputBuffers.size(); ++port)
        entry.inputBuffers[port] = gatherInput (entry, static_cast<int> (port), numSamples, surfaceInputs);

    for (std::size_t port = 0; port < entry.outputBuffers.size(); ++port)
    {
        entry.outputBuffers[port] =
            buffers[entry.outputSlots[port].slot].withShape (entry.outputLayouts[port].getNumChannels(), numSamples);
        labelOutput (entry.outputBuffers[port], entry.inputBuffers, entry.preferredLayout);
    }

    entry.module->processBlock ({ numSamples, entry.inputBuffers, entry.outputBuffers, isReset, layout });
}

ChainBuffer ChainGraph::sourceOf (const ConnectionDelay& delay,
                                  std::span<const ChainBuffer> surfaceInputs) const noexcept
{
    return delay.lentPort >= 0 ? surfaceInputs[static_cast<std::size_t> (delay.lentPort)] : buffers[delay.sourceSlot];
}

ChainBuffer ChainGraph::gatherInput (ChainGraphEntry& entry, int port, int numSamples,
                                     std::span<const ChainBuffer> surfaceInputs) noexcept
{
    auto& delays = entry.delays[static_cast<std::size_t> (port)];
    const int channels = entry.inputLayouts[static_cast<std::size_t> (port)].getNumChannels();

    // A single connection has no slower path to wait for, so its buffer is handed over as it is.
    if (delays.size() == 1)
    {
        const auto source = sourceOf (delays.front(), surfaceInputs).withShape (channels, numSamples);

        if (!entry.readsEitherLayout)
            source.convertLayout (entry.preferredLayout);

        return source;
    }

    // Each port has a sum of its own, so the inputs of one module do not overwrite each other.
    // Clearing it also makes a port without connections silent.
    const auto sum = sums.take (port, channels, numSamples, entry.preferredLayout);
    sum.clear();

    for (auto& delay : delays)
        delay.process (sum, sourceOf (delay, surfaceInputs).withShape (channels, numSamples));

    return sum;
}

// Reaches the line of every connection, including single ones that gatherInput() bypasses. Buffers
// and modules are left alone.
void ChainGraph::clearDelays() noexcept
{
    for (const auto& entry : entries)
        for (auto& port : entry->delays)
            for (auto& delay : port)
                delay.line.clear();
}
} // namespace dsp1d
