/*
 * Runs a module's processing between input and output effects, under a lock that preparing and
 * resetting also take. prepareWithSpec() sizes the scratch buffers and ends in a full reset, which
 * the next block that runs carries as its reset flag. processBlock() then goes through the bypass,
 * if there is one, to the effects and process(); processBuffers() feeds the same path from plain
 * rows. State consists of parameters stored by name and one additional object, and each connection
 * is shared by the ports at its two ends.
 */
#include "framework/chain/SignalChainModule.h"

#include "core/Succeeds.h"
#include "framework/chain/ChainGraph.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace dsp1d
{
namespace
{
using Module = SignalChainModule<double>;

constexpr auto paramsKey = "Params";
constexpr auto additionalInfoKey = "additional_info";

template <typename Items>
auto& elementAt (Items& items, int index)
{
    return items[static_cast<std::size_t> (index)];
}

std::vector<Module::Connection> copyOf (const std::vector<std::shared_ptr<const Module::Connection>>& connections)
{
    std::vector<Module::Connection> copy;
    copy.reserve (connections.size());

    for (const auto& connection : connections)
        copy.push_back (*connection);

    return copy;
}

template <typename Ports>
std::vector<std::vector<Module::Connection>> tablesOf (const Ports& ports)
{
    std::vector<std::vector<Module::Connection>> tables;
    tables.reserve (ports.size());

    for (const auto& port : ports)
        tables.push_back (copyOf (port.connections));

    return tables;
}

template <typename Ports>
std::vector<Module::Connection> allConnectionsOf (const Ports& ports)
{
    std::vector<Module::Connection> all;

    for (const auto& port : ports)
        for (const auto& connection : port.connections)
            all.push_back (*connection);

    return all;
}

// Both move a pair of rows at a time into or out of a buffer of pairs, and the rest of the channels one by one.
void loadRows (const ChainBuffer& buffer, AudioBufferView<const double> rows, int firstRow) noexcept
{
    const int frames = buffer.numFrames();
    int c = 0;

    // With 5 channels the pairs take channels 0 to 3 and c stops at 4, so the loop below copies
    // only the last one. In another layout c is still 0 there and it copies them all.
    if (buffer.layout() == BufferLayout::pairs)
        for (const auto pairs = buffer.asInterleavedPairs(); c + 1 < buffer.numChannels(); c += 2)
            interleavePair (pairs.row (c / 2), rows.row (firstRow + c), rows.row (firstRow + c + 1), frames);

    for (; c < buffer.numChannels(); ++c)
    {
        const auto to = buffer.channel (c);
        const auto* from = rows.row (firstRow + c);

        if (to.step == 1)
            std::copy_n (from, frames, to.first);
        else
            for (int i = 0; i < frames; ++i)
                to[i] = from[i];
    }
}

void storeRows (AudioBufferView<double> rows, int firstRow, const ChainBuffer& buffer) noexcept
{
    // The output may have fewer rows than the ports have channels. With 3 rows and stereo ports,
    // port 1 starts at row 2 and stores 3 - 2 = 1 channel; a port that starts past the last row
    // stores nothing.
    const int frames = buffer.numFrames(), channels = std::min (buffer.numChannels(), rows.rows - firstRow);
    int c = 0;

    if (buffer.layout() == BufferLayout::pairs)
        for (const auto pairs = buffer.asInterleavedPairs(); c + 1 < channels; c += 2)
            deinterleavePair (rows.row (firstRow + c), rows.row (firstRow + c + 1), pairs.row (c / 2), frames);

    for (; c < channels; ++c)
    {
        auto* to = rows.row (firstRow + c);
        const auto from = buffer.channel (c);

        if (from.step == 1)
            std::copy_n (from.first, frames, to);
        else
            for (int i = 0; i < frames; ++i)
                to[i] = from[i];
    }
}
} // namespace

template <typename Visit>
void Module::forEachEffect (const std::vector<Port>& side, Visit visit)
{
    for (const auto& port : side)
        for (const auto& effect : port.effects)
            visit (*effect);
}

Module::SignalChainModule (juce::String moduleName, int numInputs, int numOutputs, bool hasBypass, bool bypassDefault)
    : name (std::move (moduleName)),
      inputs (static_cast<std::size_t> (numInputs)),
      outputs (static_cast<std::size_t> (numOutputs)),
      stagedInputs (inputs.size()),
      ports (inputs.size() + outputs.size())
{
    setBypassable (hasBypass, BypassMode::passInput, bypassDefault);
}

// The modules at the other ends hold connections that point here, so these have to go before this
// module does.
Module::~SignalChainModule()
{
    disconnectAll();
}

void Module::setBypassable (bool create, BypassMode mode, bool bypassDefault, bool enabledDefault)
{
    jassert (!create || (getNumInputs() > 0 && getNumOutputs() > 0));

    // Held across both steps, so that no block runs between the change of bypass and the
    // allocation for it. The lock is recursive, so reprepare() can take it again.
    const ModuleLock lock (moduleLock);
    moduleBypass = create ? std::make_unique<ModuleBypass> (mode, bypassDefault, enabledDefault) : nullptr;
    reprepare();
}

void Module::addEffectPair (int port, const SignalChainModuleEffectPair<double>::Ptr& pair)
{
    const ModuleLock lock (moduleLock);
    elementAt (inputs, port).effects.push_back (pair->createInputStage());
    elementAt (outputs, port).effects.push_back (pair->createOutputStage());
    reprepare();
}

void Module::addOutputEffect (int port, const Effect::Ptr& effect, bool prefixNames)
{
    const ModuleLock lock (moduleLock);
    auto& effects = elementAt (outputs, port).effects;

    if (std::ranges::count (effects, effect) != 0)
        return;

    effects.push_back (effect);

    if (prefixNames)
        for (const auto& param : effect->getParamMap().getParams())
            param->setName ("Output " + param->getName());

    reprepare();
}

//==============================================================================
void Module::prepare (double sampleRate, int maxBlockSize, ChannelLayout layout)
{
    // A block size of 480 gives 512, and 512 stays as it is. Sizes below 1 count as 1 here, while
    // the spec keeps the size that was passed.
    const auto powerOfTwo = std::bit_ceil (static_cast<unsigned> (std::max (maxBlockSize, 1)));
    prepareWithSpec ({ sampleRate, maxBlockSize, static_cast<int> (powerOfTwo), layout });
}

void Module::prepareWithSpec (const ProcessSpec& spec)
{
    const ModuleLock lock (moduleLock);

    // Kept as it was asked for, because reprepare() passes it in again; the spec that oversampling
    // returns would go through oversampling twice.
    requestedSpec = spec;
    preparedSpec = oversampling.prepare (spec);

    try
    {
        allocateScratch();
        onPrepare (preparedSpec);

        // The stages come last: a dry path has to know the latency that the module has at this rate.
        sendLatencyChanged();
        // The effects run on the context's buffers, outside process(), and get the requested spec
        // instead of the one that oversampling returned.
        const auto prepareEffect = [&] (Effect& effect)
        { effect.prepare (*this, requestedSpec, requestedSpec.getNumChannels()); };
        forEachEffect (inputs, prepareEffect);
        forEachEffect (outputs, prepareEffect);
    }
    catch (...)
    {
        // Half of the buffers may be too small, so the module stays silent until a prepare succeeds.
        preparedSpec.blockSize = -1;
        // The size of -1 makes processBlock() and processBuffers() clear their outputs, even for a
        // single sample. The caller still gets the error, and the reset below is skipped.
        throw;
    }

    reset();
}

void Module::allocateScratch()
{
    const int channels = preparedSpec.getNumChannels();
    const bool hasInputEffects = std::ranges::any_of (inputs, [] (const Port& port) { return !port.effects.empty(); });

    stagedInputStorage.allocate (hasInputEffects ? getNumInputs() : 0, channels, preparedSpec.blockSize);
    portStorage.allocate (getNumInputs() + getNumOutputs(), channels, preparedSpec.blockSize);

    if (moduleBypass != nullptr)
        moduleBypass->prepare (preparedSpec, getNumInputs());
}

// Repeats the last prepare after a change to the bypass or the effects. It does nothing until a
// valid spec has been requested, so a module can be put together first and prepared later.
void Module::reprepare()
{
    const ModuleLock lock (moduleLock);

    if (requestedSpec.isValid())
        prepareWithSpec (requestedSpec);
}

void Module::reset (bool soft)
{
    const ModuleLock lock (moduleLock);
    resetHeld (soft);
}

// Expects the lock to be held. A soft reset goes through the same steps as a full one, but does
// not tell the next block to jump to its targets.
void Module::resetHeld (bool soft)
{
    forEachEffect (inputs, [] (Effect& effect) { effect.restart(); });
    paramMap.clearEntries();
    onReset (soft);
    forEachEffect (outputs, [] (Effect& effect) { effect.restart(); });

    // Or-ed in, so that a soft reset after a full one does not cancel it before a block has seen
    // it.
    pendingReset |= !soft;
}

void Module::snapSmoothingLocked()
{
    const ModuleLock lock (moduleLock);
    snapSmoothingHeld();
}

void Module::snapSmoothingHeld()
{
    if (moduleBypass != nullptr)
        moduleBypass->snap();

    snapSmoothing();
}

//==============================================================================
void Module::processBlock (const SignalChainContext& block)
{
    // An empty block leaves a pending reset for the next one that has samples.
    if (block.getNumSamples() == 0)
        return;

    // The audio thread must not wait, so a block that finds the lock taken is silent. So is one
    // longer than the prepared size, which the scratch buffers could not hold. Both return before
    // the pending reset is used up.
    const juce::ScopedTryLock lock (moduleLock.get());

    if (!lock.isLocked() || block.getNumSamples() > preparedSpec.blockSize)
    {
        block.clearOutputs();
        return;
    }

    // The flag is the module's own pending reset; the one in the incoming block is not used. It
    // has to be read here, before the exchange below clears it.
    const SignalChainContext context (block.getNumSamples(), block.getInputs(), block.getOutputs(), pendingReset,
                                      block.getLayout());

    if (std::exchange (pendingReset, false))
        snapSmoothingHeld();

    if (moduleBypass == nullptr)
    {
        runWithEffects (context);
        return;
    }

    // The reset is soft, because a full one would set the pending flag again and make the next
    // block jump as well.
    if (moduleBypass->update (context.isReset()))
        resetHeld (true);

    moduleBypass->process (context, [this] (const SignalChainContext& awake) { runWithEffects (awake); });
}

void Module::refreshParams() noexcept
{
    const auto refresh = [] (Effect& effect) { effect.getParamMap().refresh(); };

    forEachEffect (inputs, refresh);
    paramMap.refresh();
    forEachEffect (outputs, refresh);
}

// process() gets its inputs from wherever the input effects left them and the outputs of the
// context, on which the output effects then work in place.
void Module::runWithEffects (const SignalChainContext& context)
{
    // Only now, because the reset on leaving bypass forgets the cached values.
    refreshParams();
    process (runInputEffects (context));

    for (int port = 0; port < getNumOutputs(); ++port)
        for (const auto& effect : elementAt (outputs, port).effects)
            effect->run (context.getOutputBuffer (port), context.isReset());
}

SignalChainContext Module::runInputEffects (const SignalChainContext& context)
{
    bool allNeutral = true, noneWrites = true;
    forEachEffect (inputs,
                   [&] (const Effect& effect)
                   {
                       allNeutral = allNeutral && effect.isNeutral();
                       noneWrites = noneWrites && (effect.isNeutral() || effect.isReadOnly());
                   });

    if (allNeutral)
        return context;

    // Stages that only read can run on the original buffers, which saves the copies. A single
    // active stage that writes sends all ports down the copying path, neutral stages included.
    if (noneWrites)
    {
        for (int port = 0; port < getNumInputs(); ++port)
            for (const auto& effect : elementAt (inputs, port).effects)
                effect->run (context.getInputBuffer (port), context.isReset());

        return context;
    }

    // Other modules may read the same input buffers after this one, so stages that change them get copies.
    for (int port = 0; port < getNumInputs(); ++port)
    {
        auto& copy = elementAt (stagedInputs, port);
        copy = stagedInputStorage.take (port, preparedSpec.getNumChannels(), context.getNumSamples(),
                                        getPreferredLayout());
        copy.copyFrom (context.getInputBuffer (port));

        for (const auto& effect : elementAt (inputs, port).effects)
            effect->run (copy, context.isReset());
    }

    // The context only refers to the headers, so they live in a member that outlasts this call,
    // not in a local vector.
    return { context.getNumSamples(), stagedInputs, context.getOutputs(), context.isReset(), context.getLayout() };
}

void Module::processBuffers (AudioBufferView<double> output, AudioBufferView<const double> input)
{
    const juce::ScopedTryLock lock (moduleLock.get());

    if (!lock.isLocked() || preparedSpec.blockSize <= 0)
    {
        output.clear();
        return;
    }

    // With a prepared size of 512, 1000 samples run as 512 and 488. The lock is held throughout,
    // so no prepare from another thread can change the size between two stretches.
    for (int start = 0; start < output.length; start += preparedSpec.blockSize)
    {
        const int frames = std::min (preparedSpec.blockSize, output.length - start);
        processRows (output.slice (start, frames), input.slice (start, frames));
    }
}

void Module::processRows (AudioBufferView<double> output, AudioBufferView<const double> input)
{
    const int channels = preparedSpec.getNumChannels();

    // Taken anew for each stretch, because the last one may be shorter. Inputs come first and
    // outputs after them, which first() and last() below rely on.
    for (int i = 0; i < portStorage.size(); ++i)
        elementAt (ports, i) = portStorage.take (i, channels, output.length, getPreferredLayout());

    const SignalChainContext context (output.length, std::span (ports).first (inputs.size()),
                                      std::span (ports).last (outputs.size()), false, getLayout());

    for (int port = 0; port < getNumInputs(); ++port)
    {
        // Port p starts at row p * channels. Stereo port 1 needs rows 2 and 3; if the input has
        // only 3 rows, 2 * 2 <= 3 fails and the whole port is silent, not half filled.
        if ((port + 1) * channels <= input.rows)
            loadRows (context.getInputBuffer (port), input, port * channels);
        else
            context.getInputBuffer (port).clear();
    }

    processBlock (context);

    for (int port = 0; port < getNumOutputs(); ++port)
        storeRows (output, port * channels, context.getOutputBuffer (port));
}

//==============================================================================
ParamList Module::getStateParams() const
{
    // Saving, loading, repairing and resetting all work from this list, so a parameter that does
    // not get into it is neither stored nor restored.
    auto params = paramMap.getParams();
    const auto append = [&] (const ParamList& more) { params.insert (params.end(), more.begin(), more.end()); };
    const auto appendOfEffect = [&] (const Effect& effect) { append (effect.getParamMap().getParams()); };

    if (moduleBypass != nullptr)
        append (moduleBypass->getParams());

    forEachEffect (inputs, appendOfEffect);
    forEachEffect (outputs, appendOfEffect);
    getExtraStateParams (params);
    return params;
}

DumpObj Module::saveState (std::span<const AParam::Ptr> excluded)
{
    DumpObj state;

    if (saveParams)
    {
        DumpObj values;

        for (const auto& param : getStateParams())
            if (!param->isStateExcluded() && std::ranges::count (excluded, param) == 0)
                values.setDouble (param->getName(), param->getNormalised());

        state.setDumpObj (paramsKey, values);
    }

    if (saveAdditionalInfo)
        state.setDumpObj (additionalInfoKey, getAdditionalState());

    return state;
}

void Module::loadState (const DumpObj& state)
{
    // Parameters that were set before a later entry failed would leave the module neither here nor there.
    checkState (state);
    StateLoad load;
    loadState (state, load);
}

void Module::checkState (const DumpObj& state) const
{
    // Parameters that are stored as anything but numbers keep their values, so only the group itself can fail.
    if (saveParams && state.containsKey (paramsKey))
        state.getObject (paramsKey);

    if (saveAdditionalInfo)
        checkAdditionalState (state.getObject (additionalInfoKey));
}

namespace
{
std::optional<DumpObj> readObject (const DumpObj& state, const juce::String& key)
{
    std::optional<DumpObj> object;
    miniwl::succeeds ([&] { object = state.getObject (key); });
    return object;
}

} // namespace

void Module::loadState (const DumpObj& state, StateLoad& load)
{
    if (saveParams && !state.containsKey (paramsKey))
    {
        for (const auto& param : getStateParams())
            if (!param->isStateExcluded())
                load.miss (*param);
    }
    else if (saveParams)
    {
        const auto values = readObject (state, paramsKey);

        for (const auto& param : getStateParams())
        {
            if (param->isStateExcluded())
                continue;

            // A readable group without this name is a miss. Otherwise a readable number is
            // restored, and an unreadable number, or a whole group that cannot be read, makes the
            // parameter count as lost.
            if (values.has_value() && !values->containsKey (param->getName()))
            {
                load.miss (*param);
                continue;
            }

            if (const auto number = values.has_value() ? AParam::readStored (*values, param->getName()) : std::nullopt)
                load.restore (*param, *number);
            else
                load.loseParam (*param, this);
        }
    }

    if (!saveAdditionalInfo)
        return;

    if (const auto info = readObject (state, additionalInfoKey))
        return loadAdditionalState (*info, load);

    // With no readable object there is nothing to set, so the additional state is reset rather
    // than left as it was before the load.
    load.lose (StateLoad::Part::moduleData, {}, this);
    resetAdditionalState();
}

void Module::loadAdditionalState (const DumpObj& info, StateLoad& load)
{
    if (miniwl::succeeds ([&] { checkAdditionalState (info); }))
        return setAdditionalState (info);

    load.lose (StateLoad::Part::moduleData, {}, this);
    resetAdditionalState();
}

// Absent parameters are fine, because loading counts them as missed and not as lost. A group or
// value that is present must be readable, and so must the additional object if the module saves
// one.
bool Module::readsWhole (const DumpObj& state) const
{
    if (saveParams && state.containsKey (paramsKey))
    {
        const auto values = readObject (state, paramsKey);

        if (!values.has_value())
            return false;

        for (const auto& param : getStateParams())
            if (values->containsKey (param->getName()) && !AParam::readStored (*values, param->getName()).has_value())
                return false;
    }

    if (!saveAdditionalInfo)
        return true;

    const auto info = readObject (state, additionalInfoKey);
    return info.has_value() && additionalStateReadsWhole (*info);
}

bool Module::additionalStateReadsWhole (const DumpObj& info) const
{
    return miniwl::succeeds ([&] { checkAdditionalState (info); });
}

// Edits a copy and returns it only if something had to change; an empty result means that the
// given state can be used as it is. Values are only noted as read or unread here, not restored.
std::optional<DumpObj> Module::repairState (const DumpObj& state, StateLoad& load) const
{
    auto repaired = state;
    bool changed = false;

    if (saveParams && state.containsKey (paramsKey))
    {
        auto values = readObject (state, paramsKey);
        bool valuesChanged = false;

        for (const auto& param : getStateParams())
        {
            if (param->isStateExcluded() || (values.has_value() && !values->containsKey (param->getName())))
                continue;

            if (values.has_value() && AParam::readStored (*values, param->getName()).has_value())
            {
                load.noteRead (*param);
                continue;
            }

            load.noteUnread (*param, this);

            // Removing the entry turns damage into absence, which a later load counts as a miss.
            // If a holds 0.5 and b holds text, only b goes. remove() stands left of the || so that
            // it still runs once an earlier entry has been removed.
            if (values.has_value())
                valuesChanged = values->remove (param->getName()) || valuesChanged;
        }

        // Without the group, each parameter takes what another level gives it, as when it is damaged.
        if (!values.has_value())
        {
            changed = repaired.remove (paramsKey);
        }
        else if (valuesChanged)
        {
            repaired.setDumpObj (paramsKey, *values);
            changed = true;
        }
    }

    if (saveAdditionalInfo)
    {
        if (const auto info = readObject (state, additionalInfoKey); !info.has_value())
        {
            load.lose (StateLoad::Part::moduleData, {}, this);
            repaired.setDumpObj (additionalInfoKey, defaultAdditionalState());
            changed = true;
        }
        else if (const auto repairedInfo = repairAdditionalState (*info, load))
        {
            repaired.setDumpObj (additionalInfoKey, *repairedInfo);
            changed = true;
        }
    }

    return changed ? std::optional (std::move (repaired)) : std::nullopt;
}

std::optional<DumpObj> Module::repairAdditionalState (const DumpObj& info, StateLoad& load) const
{
    // All or nothing: info that reads whole needs no repair, and anything else is replaced by the
    // default in full.
    if (additionalStateReadsWhole (info))
        return std::nullopt;

    load.lose (StateLoad::Part::moduleData, {}, this);
    return defaultAdditionalState();
}

DumpObj Module::defaultState (bool withParams) const
{
    DumpObj state;

    if (saveParams && withParams)
    {
        DumpObj values;

        for (const auto& param : getStateParams())
            if (!param->isStateExcluded())
                values.setDouble (param->getName(), param->getDefaultNormalised());

        state.setDumpObj (paramsKey, values);
    }

    if (saveAdditionalInfo)
        state.setDumpObj (additionalInfoKey, defaultAdditionalState());

    return state;
}

void Module::resetState()
{
    for (const auto& param : getStateParams())
        if (!param->isStateExcluded())
            param->revertToDefault();

    resetAdditionalState();
}

//==============================================================================
void Module::useSharedLock (const SharedCriticalSection* lock)
{
    // This replaces the lock instead of taking it, so no other thread may be using the module. The
    // children come second, when the new section is in place.
    moduleLock.shareFrom (lock);
    shareLockWithChildren();
}

int Module::computeLatency()
{
    return getLatencySamples() + oversampling.getLatency();
}

// The slowest input counts: sources with 64 and 100 samples and 10 of the module's own give 110.
// The walk calls itself on each source, so connections must not form a loop.
int Module::getTotalLatency() const
{
    int slowestInput = 0;

    for (const auto& port : inputs)
        for (const auto& connection : port.connections)
            slowestInput = std::max (slowestInput, connection->source->getTotalLatency());

    return slowestInput + getBroadcastLatency();
}

std::vector<std::vector<ConnectionInfo>> Module::getInputEndpoints() const
{
    return tablesOf (inputs);
}

std::vector<std::vector<ConnectionInfo>> Module::getOutputEndpoints() const
{
    return tablesOf (outputs);
}

std::vector<ConnectionInfo> Module::getInputConnections() const
{
    return allConnectionsOf (inputs);
}

std::vector<ConnectionInfo> Module::getOutputConnections() const
{
    return allConnectionsOf (outputs);
}

bool Module::isConnected (int outputPort, const SignalChainModule& destination, int inputPort) const
{
    return std::ranges::any_of (elementAt (outputs, outputPort).connections, [&] (const auto& c)
                                { return c->destination == &destination && c->destinationPort == inputPort; });
}

// Both ports share one connection object, so the returned pointer stays valid until the connection
// has left both lists.
const Module::Connection* Module::link (const Connection& ends)
{
    const auto connection = std::make_shared<const Connection> (ends);
    elementAt (ends.source->outputs, ends.sourcePort).connections.push_back (connection);
    elementAt (ends.destination->inputs, ends.destinationPort).connections.push_back (connection);
    return connection.get();
}

// Taken by value, because disconnectAll() passes the very connection stored in the list. Erasing
// it through a reference could destroy the object while the search still compares with it.
void Module::unlink (Connection ends)
{
    const auto matches = [&] (const auto& connection) { return *connection == ends; };
    std::erase_if (elementAt (ends.source->outputs, ends.sourcePort).connections, matches);
    std::erase_if (elementAt (ends.destination->inputs, ends.destinationPort).connections, matches);
}

// Post-order puts a module after its sources: for A feeding B the graph gets A, then B. Pre-order
// gives B, then A. A source that feeds two modules is entered once.
void Module::appendToSchedule (ChainGraph& graph, bool preOrder)
{
    if (graph.contains (*this))
        return;

    auto entry = std::make_unique<ChainGraphEntry> (*this, preOrder);

    if (preOrder)
        graph.appendUnplanned (std::move (entry));

    for (const auto& connection : getInputConnections())
        connection.source->appendToSchedule (graph, preOrder);

    if (!preOrder)
        graph.appendPlanned (std::move (entry));
}

void Module::disconnectAll()
{
    // unlink() shrinks the list that is being read and can remove several equal entries at once,
    // so the loop looks at the last entry afresh instead of iterating.
    for (auto* side : { &inputs, &outputs })
        for (auto& port : *side)
            while (!port.connections.empty())
                unlink (*port.connections.back());
}
} // namespace dsp1d
