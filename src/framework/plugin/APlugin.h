#pragma once

#include "dsp/buffers/ABuffer.h"
#include "framework/params/AParam.h"
#include "framework/params/EditLock.h"
#include "framework/plugin/MidiParamMap.h"
#include "framework/plugin/UndoHistory.h"
#include "framework/state/DumpObj.h"
#include "framework/state/StateLoad.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace dsp1d
{
/** Lets the editor find out that the host has stopped processing. */
struct ProcessedFlag
{
    /** Zeroed by every block and every prepare; the editor counts it up on a timer. */
    std::atomic<int> idleTicks { 0 };

    /** The editor's verdict. */
    std::atomic<bool> audioIdle { false };
};

/** The base of a plug-in's processor. It turns the host's calls into a few hooks, and gives the parameters saved state,
    presets, A/B comparison and undo.

    The audio thread only tries the processing lock: a block that meets a prepare is silent, as is one before the first.
    Everything about state may be called on any other thread, and runs, hooks included, under the edit lock.

    `Sample` is what the hooks process, whichever precision the host uses. Only `APlugin<double, 1>` is built.
*/
template <typename Sample, int numMainBuses>
class APlugin : public juce::AudioProcessor
{
public:
    class APluginChangeListener;
    class UI;

    using Output = AudioBufferView<Sample>;
    using Input = AudioBufferView<const Sample>;

    /** `process` never gets more samples than this, nor more than the host announced. */
    static constexpr int maxSubBlockSize = 1024;

    /** A count of 1 makes a bus mono and any other stereo, except that 0 side-chain channels make no bus. No MIDI. */
    APlugin (int numInputs, int numOutputs, int numSideChainInputs);
    APlugin (bool takesMidi, bool givesMidi, const BusesProperties& buses);

    // Parameters.

    /** Parameters hidden from the host are saved and restored all the same. Only during construction. */
    void addParam (const AParam::Ptr& param, bool exposeToHost = true);
    const ParamList& getParams() const noexcept { return params; }
    void resetAllParams();

    /** See `MidiParamMap::setLearnTarget`. */
    void setMidiLearnTarget (int paramIndex) noexcept { midiMap.setLearnTarget (paramIndex); }

    /** Hold this around any edit that is more than setting a parameter. */
    const EditLock& getEditLock() const noexcept { return editLock; }

    // Processing.

    /** Whether the present block came through `processBlockBypassed`. What that means is up to `process`. */
    bool isHostBypassed() const noexcept { return hostBypassed; }

    /** -1 while unprepared. */
    float getPreparedSampleRate() const noexcept { return static_cast<float> (preparedSampleRate); }

    ProcessedFlag& getProcessedFlag() noexcept { return processedFlag; }

    // State and presets.

    virtual void getState (DumpObj& state, bool withBackState);

    /** Adds an undo step, or starts the history anew. Without `withAB` the active slot stays the active one. A part
        of the state that does not read takes its default, and stateLoaded() hears of it. */
    virtual void setState (const DumpObj& state, bool addUndoStep, bool withAB);

    /** A preset holds the active slot only. Creates the folder. After a failure the old file is still there. */
    virtual bool savePresetFile (const juce::File& file);

    /** Without an undo step, both slots take the preset. A file that can't be read, or is no state (one without the
        A/B letter), changes nothing; a damaged part of one takes its default, as in setState(). */
    virtual bool loadPresetFile (const juce::File& file, bool addUndoStep);

    // A/B comparison. The active slot is the live settings; the other one is parked as the "back state".

    bool isStateA() const noexcept { return stateIsA; }

    /** An undo step. */
    void swapAB();

    /** No undo step, and nobody is told. */
    void copyToOtherSlot();

    // Undo. Every step holds both slots.

    /** Makes the live settings an undo step. */
    void pushHistory();

    /** Makes the live settings the only snapshot, and if asked the other slot's settings too. */
    void resetHistory (bool reseedBackState);

    /** False at the end of the history. */
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    /** Takes back the changes made since the current snapshot. */
    void restoreCurrentSnapshot();

    // juce::AudioProcessor.

    /** A rate that isSupportedSessionRate() refuses changes nothing, and the last good rate stays. A block size
        below 1 counts as 1, and one above maxPreparedBlockSize as that. */
    void prepareToPlay (double sampleRate, int newMaxBlockSize) override;
    void releaseResources() override {}
    void memoryWarningReceived() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;

    /** Only the channel counts are compared. */
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void processorLayoutsChanged() override;

    /** Errors never reach the host. An image that cannot be parsed changes nothing, not even the history; a damaged
        part of one that can takes its default, as in setState(). */
    void getStateInformation (juce::MemoryBlock& image) override;
    void setStateInformation (const void* image, int numBytes) override;

    const juce::String getName() const override { return getPluginName(); }
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return acceptsMidiFlag; }
    bool producesMidi() const override { return producesMidiFlag; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return createUI(); }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "---"; }
    void changeProgramName (int, const juce::String&) override {}

protected:
    static BusesProperties makeBusesProperties (int numInputs, int numOutputs, int numSideChainInputs);

    /** Accepts the layout in which all of these buses are enabled. */
    void addSupportedLayout (const BusesProperties& buses);
    void addSupportedChannelLayout (int numInputs, int numOutputs, int numSideChainInputs);

    /** `external` says that the state leaves the plug-in, which snapshots and the back state do not. */
    void buildState (DumpObj& state, bool external, bool withBackState);

    /** `withAB` takes the active slot's letter and the other slot from the state; `compareAB` takes only the letter.
        The whole state is read and checked before anything changes. Then every part that reads is applied, and every
        part that does not takes its default and is named in `load`, so that nothing of the settings before remains:
        a parameter's entry that is not a number, a letter that is missing (slot A), an other slot that does not read
        whole (a copy of the settings loaded, as when the state has none), and what the extras lose. A parameter that
        the state lacks takes its default as well, unnamed, since a state of another build may lack it.
    */
    void applyState (const DumpObj& state, bool compareAB, bool withAB, StateLoad& load);
    void applyState (const DumpObj& state, bool compareAB, bool withAB);

    // Hooks. Positions count samples since the last prepare.

    /** Called only when something changed. If it throws, the plug-in stays silent until the next prepare. */
    virtual void prepareDSP (double sampleRate, int blockSize, int numInputs, int numOutputs) = 0;

    /** Called at the end of every prepare. */
    virtual void resetDSP() = 0;

    /** Called between the `process` calls that the message splits, in plug-ins that use MIDI. */
    virtual void handleMidiMessage (const juce::MidiMessage&, std::uint64_t /*position*/) {}
    virtual void handleMidiParam (int /*paramIndex*/, float /*value*/, std::uint64_t /*position*/) {}

    /** A look at the input before it is split. */
    virtual void processWholeBlock (Input, juce::MidiBuffer&) {}

    /** Must write all of `output`, which does not overlap `input`. The side chain's rows follow the main input's. */
    virtual void process (Output output, Input input, std::uint64_t position) = 0;

    /** The caller owns the editor. */
    virtual juce::AudioProcessorEditor* createUI() = 0;
    virtual juce::String getPluginName() const = 0;

    virtual void addStateExtras (DumpObj&, bool /*external*/, bool /*withBackState*/) {}

    /** Applies what reads, and puts each part that does not to its default, naming it in `load`. */
    virtual void applyStateExtras (const DumpObj&, bool /*withAB*/, StateLoad&) {}

    /** Whether applyStateExtras() would find nothing damaged. Changes nothing. */
    virtual bool stateExtrasReadWhole (const DumpObj&) const { return true; }

    /** For the other A/B slot, which is kept as a state until it is swapped in: puts each part of the extras that
        applyStateExtras() would put to its default to that default in the state itself, and names it in `load` as
        applyStateExtras() does. Changes nothing else. */
    virtual void repairStateExtras (DumpObj&, StateLoad&) const {}

    /** After a state or a preset has been applied, with what it lost. */
    virtual void stateLoaded (const StateLoad&) {}
    virtual bool acceptParamFromState (AParam*, bool /*withAB*/) { return true; }
    virtual void historyPushed() {}
    virtual void historyChanged() {}
    virtual void abStateChanged() {}

private:
    static_assert (numMainBuses == 1);

    static constexpr double unprepared = -1.0;

    bool reconfigure (double sampleRate);

    template <typename HostSample>
    void processHostBlock (juce::AudioBuffer<HostSample>& buffer, juce::MidiBuffer& midi, bool bypassed);

    template <typename HostSample>
    void processPiece (juce::AudioBuffer<HostSample>& buffer, juce::MidiBuffer& midi, int start, int length);

    int processUpToLastEvent (const juce::MidiBuffer& midi, int start, int length, int blockLength);
    void processSubBlocks (int start, int end);

    /** What the base takes from a state, read and checked, so that applying it cannot fail halfway. */
    struct CheckedState
    {
        std::vector<std::pair<AParam*, double>> values;
        std::vector<AParam*> damaged, missing;
        std::optional<bool> isStateA;
        std::optional<DumpObj> backState;
        StateLoad backStateLost;       ///< The parts of it that are at their defaults in `backState`.
        bool backStateDamaged = false; ///< Nothing of it could be used.
    };

    CheckedState checkState (const DumpObj& state, bool compareAB, bool withAB);
    void repairBackState (DumpObj& back, StateLoad& lost);
    void readParamValues (const DumpObj& state, bool withAB, CheckedState& checked);
    bool readsWhole (const DumpObj& state);
    void commitState (const DumpObj& state, CheckedState checked, bool compareAB, bool withAB, StateLoad& load);

    DumpObj captureLiveSlot();
    DumpObj captureAsOtherSlot();
    void announceABChange();
    void announceHistoryChange();
    void ensureHistory();
    bool moveInHistory (int steps, juce::ChangeBroadcaster& broadcaster);

    const EditLock editLock = EditLock::create();

    /** The processing lock. */
    juce::CriticalSection stateLock;
    std::atomic<double> preparedSampleRate { unprepared };
    int maxBlockSize = 512;
    std::uint64_t samplePosition = 0;
    ABuffer<Sample> inputWork, outputWork;
    bool hostBypassed = false;
    ProcessedFlag processedFlag;

    ParamList params;
    MidiParamMap midiMap;
    const bool acceptsMidiFlag, producesMidiFlag;
    std::vector<BusesLayout> supportedLayouts;

    UndoHistory history;
    DumpObj backState;
    std::atomic<bool> stateIsA { true };
    juce::ChangeBroadcaster historyBroadcaster, abBroadcaster, undoBroadcaster, redoBroadcaster;
};

/** Follows a plug-in's history and A/B comparison. The hooks run later on the message thread, under the edit lock, once
    for any number of events of their kind. It must not outlive the plug-in. */
template <typename Sample, int numMainBuses>
class APlugin<Sample, numMainBuses>::APluginChangeListener : public juce::ChangeListener
{
public:
    explicit APluginChangeListener (APlugin& pluginToFollow);
    ~APluginChangeListener() override;

    virtual void historyChanged() {}
    virtual void abChanged() {}
    virtual void undone() {}
    virtual void redone() {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    std::array<juce::ChangeBroadcaster*, 4> getBroadcasters() const noexcept;

    APlugin& followed;
};

/** The base of a plug-in's editor. */
template <typename Sample, int numMainBuses>
class APlugin<Sample, numMainBuses>::UI : public juce::AudioProcessorEditor, public APluginChangeListener
{
public:
    /** The int property by which a component tells the host which parameter it controls. */
    static constexpr const char* paramIndexProperty = "param_index";

    explicit UI (APlugin& pluginToEdit);

    /** Calls the listeners that have `AParam::Listener::editorControlKey`, so that new controls show their values. */
    void childrenChanged() override;
    void paint (juce::Graphics&) override;
    int getControlParameterIndex (juce::Component&) override;

private:
    APlugin& edited;
};

extern template class APlugin<double, 1>;
} // namespace dsp1d
