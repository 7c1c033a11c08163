#pragma once

#include "core/memory/RefObj.h"
#include "framework/chain/LatencyBroadcaster.h"
#include "framework/chain/ModuleBypass.h"
#include "framework/chain/Oversampling2.h"
#include "framework/chain/SharedCriticalSection.h"
#include "framework/chain/SignalChainModuleEffect.h"
#include "framework/state/DumpObj.h"
#include "framework/state/StateLoad.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace dsp1d
{
/** A link from an output port of one module to an input port of another. It ends when either module disconnects. */
template <typename Sample>
struct SignalChainConnection
{
    SignalChainModule<Sample>* source;
    SignalChainModule<Sample>* destination;
    int sourcePort;
    int destinationPort;

    bool operator== (const SignalChainConnection&) const = default;
};

/** The plain description of a link that a graph copies from its modules. */
using ConnectionInfo = SignalChainConnection<double>;

class ChainGraph;

/** A node of the processing graph, and the base of every effect.

    A subclass implements onPrepare(), onReset(), snapSmoothing() and process(). The base calls them under the module's
    lock, and wraps process() in the stages on its ports and in the optional bypass crossfade.

    The audio thread only tries the lock: a module that is busy, or was never prepared, outputs silence. Everything
    that is not marked for the audio thread may wait for the lock and allocate.
*/
template <>
class SignalChainModule<double> : public miniwl::RefObj, public LatencyBroadcaster
{
public:
    using Ptr = miniwl::RefPtr<SignalChainModule>;
    using Connection = SignalChainConnection<double>;
    using Effect = SignalChainModuleEffect<double>;

    SignalChainModule (juce::String name, int numInputs, int numOutputs, bool hasBypass = false,
                       bool bypassDefault = false);
    ~SignalChainModule() override;

    const juce::String& getName() const noexcept { return name; }
    int getNumInputs() const noexcept { return static_cast<int> (inputs.size()); }
    int getNumOutputs() const noexcept { return static_cast<int> (outputs.size()); }
    int getNumInputChannels() const noexcept { return getNumInputs() * preparedSpec.getNumChannels(); }
    int getNumOutputChannels() const noexcept { return getNumOutputs() * preparedSpec.getNumChannels(); }

    /** 44100 Hz, stereo and no block size until the module is prepared. */
    const ProcessSpec& getProcessSpec() const noexcept { return preparedSpec; }
    ChannelLayout getLayout() const noexcept { return preparedSpec.layout; }

    /** The layout in which process() asks for its buffers, so that they can be handed over without a conversion.
        A graph asks once, when it is planned.
    */
    virtual BufferLayout getPreferredLayout() const { return BufferLayout::planar; }

    /** True for a module whose process() reads its inputs in whichever layout they come, so that a graph converts
        none of them for it. An output that is the memory of an input then comes in the input's layout, and one that
        is not in the preferred layout.
    */
    virtual bool readsEitherLayout() const { return false; }

    //==============================================================================
    /** Replaces the module's bypass by a new one, or removes it if `create` is false. */
    void setBypassable (bool create, BypassMode = BypassMode::passInput, bool bypassDefault = false,
                        bool enabledDefault = true);

    /** Null for a module that cannot be bypassed. */
    ModuleBypass* getModuleBypass() const noexcept { return moduleBypass.get(); }

    /** Puts the pair's stages after those already on input `port` and output `port`. */
    void addEffectPair (int port, const SignalChainModuleEffectPair<double>::Ptr&);

    /** With `prefixNames`, the stage's parameters get "Output " in front of their names. */
    void addOutputEffect (int port, const Effect::Ptr&, bool prefixNames = false);

    //==============================================================================
    /** The module must be prepared before it makes any sound. Ends with a full reset. */
    void prepare (double sampleRate, int maxBlockSize, ChannelLayout = {});
    void prepareWithSpec (const ProcessSpec&);

    /** Prepares again as last time; does nothing if there was no last time. */
    void reprepare();

    /** Clears the audio state, and makes every parameter read as changed in the next block. A full reset also marks
        that block as the first, which ends the bypass fade; a soft one is what a module gets on leaving bypass.
    */
    void reset (bool soft = false);

    void snapSmoothingLocked();

    /** Audio thread. The block must not be longer than prepared. Its reset flag is replaced by the module's own. */
    void processBlock (const SignalChainContext&);

    /** Audio thread. Runs the module on plain rows of any length, which are dealt out to its ports in order.
        Ports that the input has too few rows for get silence. `output` may be `input`.
    */
    void processBuffers (AudioBufferView<double> output, AudioBufferView<const double> input);

    //==============================================================================
    /** Every parameter that is saved with the module: its own, the bypass switches, its stages', then the extra ones.
     */
    ParamList getStateParams() const;

    /** The normalised values by name under "Params", and the subclass's own data under "additional_info". */
    DumpObj saveState (std::span<const AParam::Ptr> excluded = {});

    /** Parameters that the state lacks keep their values. Throws the integer 3 for a damaged entry, and
        miniwl::MErrorCode 2 if "additional_info" is missing; a state that throws changes nothing.
    */
    void loadState (const DumpObj&);

    /** Throws what loadState() would throw for this state, and changes nothing. */
    void checkState (const DumpObj&) const;

    /** Loads what reads, and puts each part that does not to its default, naming it in `load`: the "Params" that are
        not a container, an entry of them that is not a number, the data under "additional_info". A parameter that
        another level of the state has set keeps that value. Parameters that the state lacks are left to `load`.
    */
    virtual void loadState (const DumpObj&, StateLoad& load);

    /** Whether loadState() would find nothing damaged. Changes nothing. */
    bool readsWhole (const DumpObj&) const;

    /** What a new module holds: every saved parameter at its default, and the data of resetAdditionalState(). */
    void resetState();

    /** The data that a new module has under "additional_info". */
    virtual void resetAdditionalState() {}

    /** For a state that is kept to be loaded later, as the other A/B slot is: the state with each part that
        loadState() would put to its default put there, and named in `load` as loadState() names it; nothing when
        every part reads. A parameter's entry that does not read is dropped, so that the load gives the parameter the
        value of another level of the state, or its default. Changes nothing of the module.
    */
    std::optional<DumpObj> repairState (const DumpObj&, StateLoad& load) const;

    /** What saveState() writes after resetState(), without "Params" if `withParams` is false. */
    DumpObj defaultState (bool withParams = true) const;

    //==============================================================================
    const SharedCriticalSection& getLock() const noexcept { return moduleLock; }

    /** Adopts another module's lock, or a fresh one for null. No other thread may be using this module. */
    void useSharedLock (const SharedCriticalSection*);

    /** The module's own delay in frames. Call sendLatencyChanged(), under the lock, when it changes. */
    virtual int getLatencySamples() { return 0; }

    /** The delay of the slowest path from the graph's input to this module's output, as last broadcast. */
    int getTotalLatency() const;

    /** One table per port of the links it has, in the order they were made. */
    std::vector<std::vector<ConnectionInfo>> getInputEndpoints() const;
    std::vector<std::vector<ConnectionInfo>> getOutputEndpoints() const;

    /** The links of every port, port by port. */
    std::vector<ConnectionInfo> getInputConnections() const;
    std::vector<ConnectionInfo> getOutputConnections() const;

    /** The layout of each port: every port carries the module's one layout. */
    std::vector<ChannelLayout> getInputLayouts() const { return std::vector (inputs.size(), getLayout()); }
    std::vector<ChannelLayout> getOutputLayouts() const { return std::vector (outputs.size(), getLayout()); }

    bool isConnected (int outputPort, const SignalChainModule& destination, int inputPort) const;
    void disconnectAll();

    /** Adds this module to `graph` after every module that feeds it, unless it is there already. In `preOrder` the
        module comes before its sources and nothing is planned but the links, which is enough to look for a cycle.
    */
    void appendToSchedule (ChainGraph& graph, bool preOrder);

protected:
    virtual void onPrepare (const ProcessSpec&) = 0;

    /** A soft reset runs on the audio thread. */
    virtual void onReset (bool soft) = 0;

    /** Jump to every target. Runs on the audio thread before the first block after a full reset. */
    virtual void snapSmoothing() = 0;

    /** Audio thread. Must fill every output, which may be the same memory as its input. */
    virtual void process (const SignalChainContext&) = 0;

    virtual void getExtraStateParams (ParamList&) const {}
    virtual DumpObj getAdditionalState() { return {}; }
    virtual void setAdditionalState (const DumpObj&) {}

    /** Must throw whatever setAdditionalState() would throw for this state, and change nothing. */
    virtual void checkAdditionalState (const DumpObj&) const {}

    /** Sets the data if it reads, or resets it. A module made of modules lets each of them lose its own parts. */
    virtual void loadAdditionalState (const DumpObj&, StateLoad&);
    virtual bool additionalStateReadsWhole (const DumpObj&) const;

    /** What getAdditionalState() writes after resetAdditionalState(). */
    virtual DumpObj defaultAdditionalState() const { return {}; }

    /** The data with what loadAdditionalState() would reset put to that, as repairState() does; nothing when it all
        reads. */
    virtual std::optional<DumpObj> repairAdditionalState (const DumpObj&, StateLoad&) const;
    virtual void shareLockWithChildren() {}

    /** Saves the parameter with the module, under its name, and caches its value per block. */
    void addParam (const AParam::Ptr& param) { paramMap.addParam (param); }
    void addParams (std::span<const AParam::Ptr> params) { paramMap.insertAll (params); }

    /** This block's values and marks; for use in process(). They throw miniwl::MErrorCode 2 for a parameter not added.
     */
    double getParamNormalised (const AParam& param) const { return paramMap.getNormalised (param); }
    double getParamValue (const AParam& param) const { return paramMap.getValue (param); }
    bool paramChanged (const AParam& param) const { return paramMap.paramChanged (param); }
    bool anyParamChanged (std::span<const AParam::Ptr> params) const { return paramMap.anyChanged (params); }

    ModuleParamMap paramMap;

    /** Which of its two entries the module's state has. */
    bool saveParams = true;
    bool saveAdditionalInfo = true;

private:
    template <typename>
    friend class SignalChainSurface;

    // What reset() and snapSmoothingLocked() do once they hold the lock. The audio thread holds it by trying.
    void resetHeld (bool soft);
    void snapSmoothingHeld();

    struct Port
    {
        std::vector<Effect::Ptr> effects;
        std::vector<std::shared_ptr<const Connection>> connections;
    };

    static const Connection* link (const Connection&);
    static void unlink (Connection);

    int computeLatency() override;
    void allocateScratch();
    void refreshParams() noexcept;
    void runWithEffects (const SignalChainContext&);
    SignalChainContext runInputEffects (const SignalChainContext&);
    void processRows (AudioBufferView<double> output, AudioBufferView<const double> input);

    template <typename Visit>
    static void forEachEffect (const std::vector<Port>&, Visit);

    const juce::String name;
    SharedCriticalSection moduleLock;
    ProcessSpec preparedSpec, requestedSpec;
    bool pendingReset = true;
    Oversampling2<double> oversampling;
    std::unique_ptr<ModuleBypass> moduleBypass;
    std::vector<Port> inputs, outputs;

    // Private copies of the inputs for the input stages to work on, and the ports of processBuffers().
    ChainBufferPool stagedInputStorage, portStorage;
    std::vector<ChainBuffer> stagedInputs, ports;
};
} // namespace dsp1d
