/*
 * Runs a set of linked modules as if they were one module. Two internal modules stand for the
 * surface's own ports: for each block process() hands them the caller's buffers, and the planned
 * graph then runs them together with the members. Links live in the modules, and rebuildGraph()
 * turns them into a plan, so a change of links or of a member's delay takes effect in the run only
 * through a rebuild. The state functions go through the members by index, which ties each saved
 * record to a place in the list.
 */
#include "framework/chain/SignalChainSurface.h"

#include "core/Exception.h"
#include "core/Succeeds.h"
#include "core/memory/MArray.h"
#include "framework/chain/ChainGraph.h"

namespace dsp1d
{
namespace
{
using Surface = SignalChainSurface<double>;

// Holds one record per member without saying whose it is, so adding the modules in another order
// would give saved records to the wrong ones.
constexpr auto membersKey = "all_modules";

/** Stands, inside a surface's graph, for the surface's own ports on one side. */
class SurfacePorts : public SignalChainModule<double>
{
public:
    using SignalChainModule::SignalChainModule;

    /** The surface's buffers for the block that is running. */
    SignalChainContext::Buffers outerBuffers;

private:
    void onPrepare (const ProcessSpec&) override {}
    void onReset (bool) override {}
    void snapSmoothing() override {}
};
} // namespace

template <>
class InternalInputModule<double> final : public SurfacePorts
{
public:
    // The surface's inputs are this module's outputs, so that members can link from it as a
    // source.
    explicit InternalInputModule (int numPorts) : SurfacePorts ("InternalInput", 0, numPorts) {}

private:
    void process (const SignalChainContext& context) override
    {
        // The module has no inputs of its own, so a context is made that takes the surface's
        // buffers in their place.
        SignalChainContext (context.getNumSamples(), outerBuffers, context.getOutputs()).passThrough();
    }
};

template <>
class InternalOutputModule<double> final : public SurfacePorts
{
public:
    explicit InternalOutputModule (int numPorts) : SurfacePorts ("InternalOutput", numPorts, 0) {}

    // Its copy into the surface's outputs rearranges the samples on the way.
    bool readsEitherLayout() const override { return true; }

private:
    void process (const SignalChainContext& context) override
    {
        SignalChainContext (context.getNumSamples(), context.getInputs(), outerBuffers).passThrough();
    }
};

// The port modules are children but not members: locks, preparation and resets go through here,
// while the state functions loop over the members alone.
template <typename Visit>
void Surface::forEachChild (Visit visit)
{
    visit (getInputModule());
    visit (getOutputModule());

    for (const auto& member : members)
        visit (*member);
}

Surface::SignalChainSurface (juce::String surfaceName, int numInputs, int numOutputs)
    : Module (std::move (surfaceName), numInputs, numOutputs),
      inputModule (miniwl::makeRef<InternalInputModule<double>> (numInputs)),
      outputModule (miniwl::makeRef<InternalOutputModule<double>> (numOutputs))
{
    // There are no members yet, so this gives the lock to the two port modules; a member gets it
    // in prepareModule().
    Surface::shareLockWithChildren();
}

Surface::~SignalChainSurface()
{
    // Members are reference-counted and may outlive the surface, while links hold plain pointers
    // to the port modules, so the links must be cut here.
    removeAllModules();
}

Surface::Module& Surface::getInputModule() const noexcept
{
    return *inputModule;
}

Surface::Module& Surface::getOutputModule() const noexcept
{
    return *outputModule;
}

void Surface::prepareModule (const Module::Ptr& module)
{
    const ModuleLock lock (getLock());

    if (getProcessSpec().isValid())
        module->prepareWithSpec (getProcessSpec());
    else
        module->sendLatencyChanged();

    members.push_back (module);
    module->useSharedLock (&getLock());
    // The surface starts to listen last, so that what the module broadcasts while it is prepared
    // above does not set off a rebuild.
    addBroadcaster (*module);
}

const Surface::Connection* Surface::connect (Module& source, int outputPort, Module& destination, int inputPort)
{
    const ModuleLock lock (getLock());

    // With 2 ports, 0 and 1 pass while -1 and 2 fail. The test comes first, so isConnected() is
    // asked only about ports that exist.
    const bool portsExist = juce::isPositiveAndBelow (outputPort, source.getNumOutputs())
                            && juce::isPositiveAndBelow (inputPort, destination.getNumInputs());

    if (!portsExist || source.isConnected (outputPort, destination, inputPort))
        return nullptr;

    // The link has to be made before the test for a cycle, because the trial schedule is gathered
    // from the modules' own links.
    const auto* connection = link ({ &source, &destination, outputPort, inputPort });

    if (!rebuildGraph (true))
    {
        // The current graph was not touched, so taking the link back restores everything. unlink()
        // takes its argument by value and does not depend on the record it removes.
        unlink (*connection);
        return nullptr;
    }

    return connection;
}

bool Surface::rebuildGraph (bool validate)
{
    // connect() and prepareModule() hold this lock already when they cause a rebuild, so it must
    // be one that the same thread can take again.
    const ModuleLock lock (getLock());

    if (validate)
    {
        ChainGraph trial;
        appendAllToSchedule (trial, true);

        if (trial.hasCycle())
            return false;
    }

    // The new plan is finished before it replaces the old one, so an exception on the way leaves
    // the old graph in place.
    auto next = std::make_unique<ChainGraph>();
    appendAllToSchedule (*next, false);
    next->allocateBuffers (getProcessSpec().blockSize);
    next->lendSurfaceInputs (*inputModule, *outputModule);
    graph = std::move (next);
    sendLatencyChanged();
    return true;
}

void Surface::appendAllToSchedule (ChainGraph& schedule, bool preOrder)
{
    // From the output backwards, which runs each branch to its end before the next and so needs the fewest buffers.
    outputModule->appendToSchedule (schedule, preOrder);
    // These calls add what the output does not depend on. With input to A to output and an
    // unlinked B, the first call schedules input, A and output, and the loop adds only B. A cycle
    // that never reaches the output is found this way too.
    inputModule->appendToSchedule (schedule, preOrder);

    for (const auto& member : members)
        member->appendToSchedule (schedule, preOrder);
}

void Surface::removeAllModules()
{
    const ModuleLock lock (getLock());

    // The plan goes before the modules it was made from; until the next rebuild process() gives
    // silence.
    graph.reset();
    forEachChild ([] (Module& child) { child.disconnectAll(); });

    // The list is emptied at once, but the exchanged copy keeps each member alive until the loop
    // ends.
    for (const auto& member : std::exchange (members, {}))
    {
        removeBroadcaster (*member);
        member->useSharedLock (nullptr);
    }

    sendLatencyChanged();
}

int Surface::getLatencySamples()
{
    const ModuleLock lock (getLock());
    // The output module adds no delay itself, so this is that of its slowest source: branches of
    // 64 and 100 frames give 100.
    return outputModule->getTotalLatency();
}

void Surface::latencyChanged (LatencyBroadcaster&, int)
{
    // A changed delay alters no link, so no cycle can have appeared and the test is left out.
    rebuildGraph();
}

void Surface::onPrepare (const ProcessSpec& spec)
{
    forEachChild ([&] (Module& child) { child.prepareWithSpec (spec); });
    // Plans once more after the last child is prepared, so that the graph is built from the delays
    // they all have now.
    rebuildGraph();
}

void Surface::onReset (bool soft)
{
    // The children share this module's lock, which the caller holds.
    forEachChild ([&] (Module& child) { child.resetHeld (soft); });

    // The graph's delays belong to no child, so the loop above does not clear them. There is no
    // graph before the first rebuild or after removeAllModules().
    if (graph != nullptr)
        graph->clearDelays();
}

void Surface::snapSmoothing()
{
    forEachChild ([] (Module& child) { child.snapSmoothingHeld(); });
}

void Surface::process (const SignalChainContext& context)
{
    if (graph == nullptr)
    {
        context.clearOutputs();
        return;
    }

    // Must be set before the run, in which the port modules read them, and again for each block,
    // as the caller's buffers may differ.
    inputModule->outerBuffers = context.getInputs();
    outputModule->outerBuffers = context.getOutputs();
    graph->run (context.getNumSamples(), context.isReset(), context.getLayout(), context.getInputs());
}

void Surface::shareLockWithChildren()
{
    forEachChild ([this] (Module& child) { child.useSharedLock (&getLock()); });
}

void Surface::getExtraStateParams (ParamList& params) const
{
    // A member that is itself a surface brings its own members' parameters along, so the list
    // reaches every depth.
    for (const auto& member : members)
        for (const auto& param : member->getStateParams())
            params.push_back (param);
}

DumpObj Surface::getAdditionalState()
{
    miniwl::MArray<DumpObj> memberStates;

    for (const auto& member : members)
        memberStates.add (member->saveState());

    DumpObj state;
    state.set (membersKey, memberStates);
    return state;
}

miniwl::MArray<DumpObj> Surface::readMemberStates (const DumpObj& state) const
{
    miniwl::MArray<DumpObj> memberStates;
    state.get (membersKey, memberStates);

    // With 3 members, a list of 2 or 4 throws. Callers rely on this when they index the records
    // without a check.
    if (memberStates.size() != getNumModules())
        throw miniwl::malformedData;

    return memberStates;
}

void Surface::checkAdditionalState (const DumpObj& state) const
{
    const auto memberStates = readMemberStates (state);

    for (int i = 0; i < getNumModules(); ++i)
        getModule (i).checkState (memberStates[i]);
}

void Surface::loadAdditionalState (const DumpObj& state, StateLoad& load)
{
    miniwl::MArray<DumpObj> memberStates;

    if (!miniwl::succeeds ([&] { memberStates = readMemberStates (state); }))
    {
        // Members are known only by their places, so a list of another length says nothing of any of them.
        load.lose (StateLoad::Part::moduleData, {}, this);
        resetAdditionalState();
        return;
    }

    // A damaged record does not stop the loop; the members after it still load theirs.
    for (int i = 0; i < getNumModules(); ++i)
        getModule (i).loadState (memberStates[i], load);
}

bool Surface::additionalStateReadsWhole (const DumpObj& state) const
{
    miniwl::MArray<DumpObj> memberStates;

    if (!miniwl::succeeds ([&] { memberStates = readMemberStates (state); }))
        return false;

    for (int i = 0; i < getNumModules(); ++i)
        if (!getModule (i).readsWhole (memberStates[i]))
            return false;

    return true;
}

DumpObj Surface::defaultAdditionalState() const
{
    miniwl::MArray<DumpObj> memberStates;

    // One record per member, as in getAdditionalState(), so the result passes the count in
    // readMemberStates().
    for (const auto& member : members)
        memberStates.add (member->defaultState (false));

    DumpObj state;
    state.set (membersKey, memberStates);
    return state;
}

std::optional<DumpObj> Surface::repairAdditionalState (const DumpObj& state, StateLoad& load) const
{
    miniwl::MArray<DumpObj> memberStates;

    if (!miniwl::succeeds ([&] { memberStates = readMemberStates (state); }))
    {
        load.lose (StateLoad::Part::moduleData, {}, this);
        return defaultAdditionalState();
    }

    bool changed = false;

    for (int i = 0; i < getNumModules(); ++i)
    {
        if (auto repaired = getModule (i).repairState (memberStates[i], load))
        {
            memberStates[i] = std::move (*repaired);
            changed = true;
        }
    }

    if (!changed)
        return std::nullopt;

    // Starts from a copy, so other entries of the state survive. If only the second of 3 records
    // was repaired, the first and third are written back as they were read.
    auto repaired = state;
    repaired.set (membersKey, memberStates);
    return repaired;
}

void Surface::resetAdditionalState()
{
    for (const auto& member : members)
        member->resetAdditionalState();
}

void Surface::setAdditionalState (const DumpObj& state)
{
    // loadState() has checked every member before this, so that none fails after the ones before it loaded.
    const auto memberStates = readMemberStates (state);

    for (int i = 0; i < getNumModules(); ++i)
        getModule (i).loadState (memberStates[i]);
}
} // namespace dsp1d
