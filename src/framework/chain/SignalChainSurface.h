#pragma once

#include "framework/chain/SignalChainModule.h"

#include <memory>
#include <vector>

namespace dsp1d
{
class ChainGraph;

template <typename Sample>
class InternalInputModule;
template <typename Sample>
class InternalOutputModule;
template <typename Sample>
class SignalChainSurface;

/** A module whose processing is a graph of other modules.

    Add the members with prepareModule(), and connect() them to each other and to the internal input and output
    modules, which stand for the surface's own ports. All of them share the surface's lock. The members' states are
    saved with the surface's, and matched to them by position.

    A subclass that overrides one of the protected functions calls the surface's too.
*/
template <>
class SignalChainSurface<double> : public SignalChainModule<double>, private LatencyBroadcaster::Listener
{
public:
    using Module = SignalChainModule<double>;

    SignalChainSurface (juce::String name, int numInputs, int numOutputs);
    ~SignalChainSurface() override;

    /** Makes a module a member, and prepares it if the surface is prepared. */
    void prepareModule (const Module::Ptr&);

    /** Returns null, and changes nothing, if the link exists, would close a cycle or names a port that is not there.
        Several links into one port are summed.
    */
    const Connection* connect (Module& source, int outputPort, Module& destination, int inputPort);

    /** Plans the run again, which silences the latency alignment. With `validate`, returns false on a cycle instead. */
    bool rebuildGraph (bool validate = false);

    void removeAllModules();

    Module& getInputModule() const noexcept;
    Module& getOutputModule() const noexcept;

    /** In the order they were added. */
    int getNumModules() const noexcept { return static_cast<int> (members.size()); }
    Module& getModule (int index) const noexcept { return *members[static_cast<std::size_t> (index)]; }

    /** The delay of the slowest path through the graph. */
    int getLatencySamples() override;

    /** Resets every member's. */
    void resetAdditionalState() override;

protected:
    void onPrepare (const ProcessSpec&) override;
    void onReset (bool soft) override;
    void snapSmoothing() override;
    void process (const SignalChainContext&) override;
    void getExtraStateParams (ParamList&) const override;
    DumpObj getAdditionalState() override;

    /** Loads every member. loadState() checks them all before it calls this, so that a member that fails to read
        leaves every member as it was; the integer 3 is thrown for a state of another number of members. */
    void setAdditionalState (const DumpObj&) override;
    void checkAdditionalState (const DumpObj&) const override;

    /** A list of members that does not read resets the data of every member; a member's record that reads loses only
        its own damaged parts. */
    void loadAdditionalState (const DumpObj&, StateLoad&) override;
    bool additionalStateReadsWhole (const DumpObj&) const override;

    /** Each member's record holds only its data, so that its parameters take what the surface's record gives them. */
    DumpObj defaultAdditionalState() const override;
    std::optional<DumpObj> repairAdditionalState (const DumpObj&, StateLoad&) const override;
    void shareLockWithChildren() override;

private:
    miniwl::MArray<DumpObj> readMemberStates (const DumpObj&) const;
    void latencyChanged (LatencyBroadcaster&, int latency) override;

    template <typename Visit>
    void forEachChild (Visit);

    void appendAllToSchedule (ChainGraph&, bool preOrder);

    const miniwl::RefPtr<InternalInputModule<double>> inputModule;
    const miniwl::RefPtr<InternalOutputModule<double>> outputModule;
    std::vector<Module::Ptr> members;
    std::unique_ptr<ChainGraph> graph;
};
} // namespace dsp1d
