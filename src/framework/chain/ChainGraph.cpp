#include "framework/chain/ChainGraph.h"

#include <algorithm>
#include <unordered_map>

namespace dsp1d
{
namespace
{
/** Depth-first search against the flow: there is a cycle if it meets a module that it has not left yet. */
class CycleSearch
{
public:
    bool findsCycleAbove (const ChainGraph::Module& module)
    {
        if (const auto known = isOnPath.find (&module); known != isOnPath.end())
            return known->second;

        isOnPath[&module] = true;

        for (int port = 0; port < module.getNumInputs(); ++port)
            for (const auto& connection : module.getInputConnections (port))
                if (findsCycleAbove (*connection.source))
                    return true;

        isOnPath[&module] = false;
        return false;
    }

private:
    std::unordered_map<const ChainGraph::Module*, bool> isOnPath;
};
} // namespace

ChainGraph::ChainGraph (std::span<const Module::Ptr> modules, const ProcessSpec& spec)
    : channels (spec.getNumChannels())
{
    int mostInputs = 0;

    for (const auto& module : modules)
        appendToSchedule (*module);

    for (const auto& entry : entries)
        mostInputs = std::max (mostInputs, entry.module->getNumInputs());

    slots.allocate (numSlots, channels, spec.blockSize);
    sums.allocate (mostInputs, channels, spec.blockSize);
}

bool ChainGraph::hasCycle (std::span<const Module::Ptr> modules)
{
    CycleSearch search;
    return std::ranges::any_of (modules, [&] (const auto& module) { return search.findsCycleAbove (*module); });
}

ChainGraph::Entry* ChainGraph::findEntry (const Module& module)
{
    const auto found =
        std::ranges::find_if (entries, [&] (const Entry& entry) { return entry.module.get() == &module; });
    return found != entries.end() ? &*found : nullptr;
}

void ChainGraph::appendToSchedule (Module& module)
{
    if (findEntry (module) != nullptr)
        return;

    Entry entry;
    entry.module = &module;
    entry.inputBuffers.resize (static_cast<std::size_t> (module.getNumInputs()));
    entry.outputBuffers.resize (static_cast<std::size_t> (module.getNumOutputs()));

    for (int port = 0; port < module.getNumInputs(); ++port)
        entry.feedsByPort.push_back (planFeeds (module.getInputConnections (port)));

    assignSlots (entry);
    entries.push_back (std::move (entry));
}

std::vector<ChainGraph::Feed> ChainGraph::planFeeds (const std::vector<Module::Connection>& connections)
{
    int slowest = 0;

    for (const auto& connection : connections)
        slowest = std::max (slowest, connection.source->getTotalLatency());

    std::vector<Feed> feeds;

    for (const auto& connection : connections)
    {
        appendToSchedule (*connection.source);

        const auto& output = findEntry (*connection.source)->outputs[static_cast<std::size_t> (connection.sourcePort)];
        feeds.push_back ({ output.slot, {} });
        feeds.back().alignment.prepare (channels, slowest - connection.source->getTotalLatency());
    }

    return feeds;
}

void ChainGraph::assignSlots (Entry& entry)
{
    const auto& module = *entry.module;

    // Port by port, so that an output can take over the buffer of its own input but never that of a later one,
    // such as a side chain, which the module has yet to read when it writes the output.
    for (int port = 0; port < std::max (module.getNumInputs(), module.getNumOutputs()); ++port)
    {
        if (port < module.getNumInputs())
            finishReading (module.getInputConnections (port));

        if (port < module.getNumOutputs())
            entry.outputs.push_back ({ acquireSlot(), module.getOutputConnections (port).size() });
    }

    for (const auto& output : entry.outputs)
        if (output.unplacedReaders == 0)
            freeSlots.push_back (output.slot);
}

void ChainGraph::finishReading (const std::vector<Module::Connection>& connections)
{
    for (const auto& connection : connections)
    {
        auto& output = findEntry (*connection.source)->outputs[static_cast<std::size_t> (connection.sourcePort)];

        if (--output.unplacedReaders == 0)
            freeSlots.push_back (output.slot);
    }
}

int ChainGraph::acquireSlot()
{
    if (freeSlots.empty())
        return numSlots++;

    const int slot = freeSlots.back();
    freeSlots.pop_back();
    return slot;
}

void ChainGraph::run (int numSamples)
{
    for (auto& entry : entries)
    {
        const auto layout = entry.module->getPreferredLayout();

        for (std::size_t port = 0; port < entry.inputBuffers.size(); ++port)
            entry.inputBuffers[port] =
                gatherInput (entry.feedsByPort[port], static_cast<int> (port), numSamples, layout);

        for (std::size_t port = 0; port < entry.outputBuffers.size(); ++port)
            entry.outputBuffers[port] = slots.take (entry.outputs[port].slot, channels, numSamples, layout);

        entry.module->processBlock ({ numSamples, entry.inputBuffers, entry.outputBuffers });
    }
}

void ChainGraph::clearAlignment() noexcept
{
    for (auto& entry : entries)
        for (auto& feeds : entry.feedsByPort)
            for (auto& feed : feeds)
                feed.alignment.clear();
}

ChainBuffer ChainGraph::gatherInput (std::vector<Feed>& feeds, int port, int numSamples, BufferLayout layout)
{
    if (feeds.size() == 1)
    {
        const auto source = slots[feeds.front().slot].withShape (channels, numSamples);
        source.convertLayout (layout);
        return source;
    }

    const auto sum = sums.take (port, channels, numSamples, layout);
    sum.clear();

    for (auto& feed : feeds)
        feed.alignment.processAdding (sum, slots[feed.slot].withShape (channels, numSamples));

    return sum;
}
} // namespace dsp1d
