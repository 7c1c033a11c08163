#include "framework/plugin/APlugin.h"

#include "core/Succeeds.h"
#include "dsp/math/VectorKernels.h"
#include "framework/params/AParamHelper.h"

#include <algorithm>
#include <unordered_map>

namespace dsp1d
{
namespace
{
constexpr const char* isStateAKey = "ABIsA";
constexpr const char* backStateKey = "BackState";

using miniwl::succeeds;
using ChannelSets = juce::Array<juce::AudioChannelSet>;

juce::AudioChannelSet monoOrStereo (int numChannels)
{
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

/** A bus that one side lacks counts as having no channels. */
bool haveSameChannelCounts (const ChannelSets& a, const ChannelSets& b)
{
    for (int bus = 0; bus < std::max (a.size(), b.size()); ++bus)
        if (a[bus].size() != b[bus].size())
            return false;

    return true;
}

/** Clears every channel that the host gave a buffer for. */
template <typename Sample>
void clearPresentChannels (juce::AudioBuffer<Sample>& buffer) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        if (auto* samples = buffer.getArrayOfWritePointers()[channel])
            std::fill_n (samples, buffer.getNumSamples(), Sample {});
}

/** One NaN or infinity would poison every filter it passes, so neither gets in or out. */
template <typename To, typename From>
void copyFinite (To* destination, const From* source, int length) noexcept
{
    if constexpr (std::is_same_v<From, float>)
        convertFloatToDoubleFinite (destination, source, length);
    else if constexpr (std::is_same_v<To, float>)
        convertDoubleToFloatFinite (destination, source, length);
    else
        copyDoubleFinite (destination, source, length);
}
} // namespace

//==============================================================================
// Buses and parameters

template <typename Sample, int n>
APlugin<Sample, n>::APlugin (int numInputs, int numOutputs, int numSideChainInputs)
    : APlugin (false, false, makeBusesProperties (numInputs, numOutputs, numSideChainInputs))
{}

template <typename Sample, int n>
APlugin<Sample, n>::APlugin (bool takesMidi, bool givesMidi, const BusesProperties& buses)
    : AudioProcessor (buses), acceptsMidiFlag (takesMidi), producesMidiFlag (givesMidi)
{
    addSupportedLayout (buses);
}

template <typename Sample, int n>
auto APlugin<Sample, n>::makeBusesProperties (int numInputs, int numOutputs, int numSideChainInputs) -> BusesProperties
{
    const auto buses = BusesProperties()
                           .withInput ("Input", monoOrStereo (numInputs))
                           .withOutput ("Output", monoOrStereo (numOutputs));
    return numSideChainInputs == 0 ? buses : buses.withInput ("Sidechain", monoOrStereo (numSideChainInputs), false);
}

template <typename Sample, int n>
void APlugin<Sample, n>::addSupportedLayout (const BusesProperties& buses)
{
    auto& layout = supportedLayouts.emplace_back();

    for (const auto& bus : buses.inputLayouts)
        layout.inputBuses.add (bus.defaultLayout);

    for (const auto& bus : buses.outputLayouts)
        layout.outputBuses.add (bus.defaultLayout);
}

template <typename Sample, int n>
void APlugin<Sample, n>::addSupportedChannelLayout (int numInputs, int numOutputs, int numSideChainInputs)
{
    addSupportedLayout (makeBusesProperties (numInputs, numOutputs, numSideChainInputs));
}

template <typename Sample, int n>
bool APlugin<Sample, n>::isBusesLayoutSupported (const BusesLayout& proposed) const
{
    return std::any_of (supportedLayouts.begin(), supportedLayouts.end(),
                        [&] (const BusesLayout& supported)
                        {
                            return haveSameChannelCounts (supported.inputBuses, proposed.inputBuses)
                                   && haveSameChannelCounts (supported.outputBuses, proposed.outputBuses);
                        });
}

template <typename Sample, int n>
void APlugin<Sample, n>::addParam (const AParam::Ptr& param, bool exposeToHost)
{
    const auto index = static_cast<int> (params.size());
    params.push_back (param);
    param->setEditLock (editLock);

    if (exposeToHost)
        addParameter (param->createHostParameter (index).release());
}

template <typename Sample, int n>
void APlugin<Sample, n>::resetAllParams()
{
    const std::scoped_lock edit (editLock);

    for (const auto& param : params)
        param->resetToDefault();
}

//==============================================================================
// Preparing

template <typename Sample, int n>
void APlugin<Sample, n>::prepareToPlay (double sampleRate, int newMaxBlockSize)
{
    if (!(sampleRate > 0.0))
        return;

    const std::scoped_lock edit (editLock);
    const juce::ScopedLock processing (stateLock);
    newMaxBlockSize = std::max (newMaxBlockSize, 1);

    if (newMaxBlockSize != maxBlockSize || sampleRate != preparedSampleRate)
    {
        maxBlockSize = newMaxBlockSize;

        if (!reconfigure (sampleRate))
            return;

        for (const auto& param : params)
            param->markChanged();
    }

    samplePosition = 0;
    processedFlag.idleTicks = 0;
    resetDSP();
}

template <typename Sample, int n>
void APlugin<Sample, n>::processorLayoutsChanged()
{
    const std::scoped_lock edit (editLock);
    const juce::ScopedLock processing (stateLock);

    if (preparedSampleRate > 0.0 && reconfigure (preparedSampleRate))
        resetDSP();

    samplePosition = 0;
}

template <typename Sample, int n>
bool APlugin<Sample, n>::reconfigure (double sampleRate)
{
    preparedSampleRate = sampleRate;

    const bool ready = succeeds (
        [&]
        {
            inputWork.resize (getTotalNumInputChannels(), maxBlockSize);
            outputWork.resize (getTotalNumOutputChannels(), maxBlockSize);
            prepareDSP (sampleRate, maxBlockSize, inputWork.rows(), outputWork.rows());
        });

    if (!ready)
        preparedSampleRate = unprepared;

    return ready;
}

//==============================================================================
// Processing

template <typename Sample, int n>
void APlugin<Sample, n>::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processHostBlock (buffer, midi, false);
}

template <typename Sample, int n>
void APlugin<Sample, n>::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processHostBlock (buffer, midi, false);
}

template <typename Sample, int n>
void APlugin<Sample, n>::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processHostBlock (buffer, midi, true);
}

template <typename Sample, int n>
void APlugin<Sample, n>::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processHostBlock (buffer, midi, true);
}

template <typename Sample, int n>
template <typename HostSample>
void APlugin<Sample, n>::processHostBlock (juce::AudioBuffer<HostSample>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const juce::ScopedTryLock processing (stateLock);

    if (!processing.isLocked() || preparedSampleRate <= 0.0)
        return clearPresentChannels (buffer);

    const juce::ScopedNoDenormals noDenormals;
    hostBypassed = bypassed;
    processedFlag.idleTicks = 0;

    // Some hosts send more samples than they announced, and some send MIDI in a block without any.
    int start = 0;

    do
    {
        const int length = std::min (maxBlockSize, buffer.getNumSamples() - start);
        processPiece (buffer, midi, start, length);
        start += length;
    } while (start < buffer.getNumSamples());
}

template <typename Sample, int n>
template <typename HostSample>
void APlugin<Sample, n>::processPiece (juce::AudioBuffer<HostSample>& buffer, juce::MidiBuffer& midi, int start,
                                       int length)
{
    // A host may give no buffer for a channel: it reads as silence and is not written.
    const int numHostChannels = length > 0 ? buffer.getNumChannels() : 0;
    const auto channelAt = [&] (int channel)
    {
        auto* samples = channel < numHostChannels ? buffer.getArrayOfWritePointers()[channel] : nullptr;
        return samples == nullptr ? nullptr : samples + start;
    };

    for (int row = 0; row < inputWork.rows(); ++row)
        if (const auto* samples = channelAt (row))
            copyFinite (inputWork[row], samples, length);
        else
            std::fill_n (inputWork[row], length, Sample {});

    processWholeBlock (inputWork.slice (0, length), midi);

    const bool usesMidi = acceptsMidiFlag || producesMidiFlag;
    processSubBlocks (usesMidi ? processUpToLastEvent (midi, start, length, buffer.getNumSamples()) : 0, length);

    for (int channel = 0; channel < numHostChannels; ++channel)
        if (auto* samples = channelAt (channel); samples != nullptr && channel < outputWork.rows())
            copyFinite (samples, outputWork[channel], length);
        else if (samples != nullptr)
            std::fill_n (samples, length, HostSample {});

    samplePosition += static_cast<std::uint64_t> (length);
}

/** Handles the events of one piece of the host's block, and returns how far into the piece that got. */
template <typename Sample, int n>
int APlugin<Sample, n>::processUpToLastEvent (const juce::MidiBuffer& midi, int start, int length, int blockLength)
{
    int done = 0;

    for (const auto event : midi)
    {
        const int offset = std::clamp (event.samplePosition, 0, std::max (blockLength - 1, 0)) - start;

        if (!juce::isPositiveAndBelow (offset, std::max (length, 1)))
            continue;

        const auto message = event.getMessage();

        if (midiMap.learn (message))
            continue;

        processSubBlocks (done, offset);
        done = offset;
        const auto position = samplePosition + static_cast<std::uint64_t> (offset);

        if (const auto change = midiMap.map (message))
            handleMidiParam (change->paramIndex, change->value, position);
        else
            handleMidiMessage (message, position);
    }

    return done;
}

template <typename Sample, int n>
void APlugin<Sample, n>::processSubBlocks (int start, int end)
{
    while (start < end)
    {
        const int length = std::min (maxSubBlockSize, end - start);
        process (outputWork.slice (start, length), inputWork.slice (start, length),
                 samplePosition + static_cast<std::uint64_t> (start));
        start += length;
    }
}

//==============================================================================
// State and presets

template <typename Sample, int n>
void APlugin<Sample, n>::buildState (DumpObj& state, bool external, bool withBackState)
{
    const std::scoped_lock edit (editLock);
    state = DumpObj();

    for (const auto& param : params)
        state.setDouble (param->getName(), param->getNormalised());

    state.setBool (isStateAKey, isStateA());

    if (withBackState)
        state.setDumpObj (backStateKey, backState);

    addStateExtras (state, external, withBackState);
}

template <typename Sample, int n>
void APlugin<Sample, n>::applyState (const DumpObj& state, bool compareAB, bool withAB)
{
    const std::scoped_lock edit (editLock);
    auto checked = checkState (state, compareAB, withAB);
    commitState (state, std::move (checked), compareAB, withAB);
}

template <typename Sample, int n>
auto APlugin<Sample, n>::checkState (const DumpObj& state, bool compareAB, bool withAB) -> CheckedState
{
    CheckedState checked;
    checked.values = readParamValues (state, withAB);
    checkStateExtras (state, withAB);

    if (withAB || compareAB)
        checked.isStateA = state.get<bool> (isStateAKey);

    // The other slot is checked as swapAB() will apply it, so that a session never loads with half of it unusable.
    if (withAB && state.hasDumpObj (backStateKey))
    {
        checked.backState = state.getObject (backStateKey);
        checkState (*checked.backState, true, false);
    }

    return checked;
}

template <typename Sample, int n>
auto APlugin<Sample, n>::readParamValues (const DumpObj& state, bool withAB) -> std::vector<std::pair<AParam*, double>>
{
    std::unordered_map<juce::String, AParam*> byName;

    for (const auto& param : params)
        byName[param->getName()] = param.get();

    std::vector<std::pair<AParam*, double>> values;

    for (const auto& key : state.getKeys())
        if (const auto found = byName.find (key); found != byName.end() && acceptParamFromState (found->second, withAB))
            values.emplace_back (found->second, state.get<double> (key));

    return values;
}

template <typename Sample, int n>
void APlugin<Sample, n>::commitState (const DumpObj& state, CheckedState checked, bool compareAB, bool withAB)
{
    for (const auto& [param, value] : checked.values)
        param->setNormalised (value);

    applyStateExtras (state, withAB);

    if (withAB)
    {
        stateIsA = checked.isStateA;
        backState = checked.backState.has_value() ? std::move (*checked.backState) : captureAsOtherSlot();
        announceABChange();
    }
    else if (compareAB && stateIsA.exchange (checked.isStateA) != checked.isStateA)
    {
        announceABChange();
    }
}

template <typename Sample, int n>
void APlugin<Sample, n>::getState (DumpObj& state, bool withBackState)
{
    buildState (state, true, withBackState);
}

template <typename Sample, int n>
void APlugin<Sample, n>::setState (const DumpObj& state, bool addUndoStep, bool withAB)
{
    const std::scoped_lock edit (editLock);

    if (addUndoStep)
        ensureHistory();

    applyState (state, false, withAB);

    if (addUndoStep)
        pushHistory();
    else
        resetHistory (!withAB);
}

template <typename Sample, int n>
void APlugin<Sample, n>::getStateInformation (juce::MemoryBlock& image)
{
    succeeds (
        [&]
        {
            DumpObj state;
            buildState (state, true, true);
            image = state.toMemoryBlock();
        });
}

template <typename Sample, int n>
void APlugin<Sample, n>::setStateInformation (const void* image, int numBytes)
{
    succeeds ([&] { APlugin::setState (DumpObj (image, numBytes), false, true); });
}

template <typename Sample, int n>
bool APlugin<Sample, n>::savePresetFile (const juce::File& file)
{
    return succeeds (
        [&]
        {
            DumpObj state;
            buildState (state, true, false);
            file.getParentDirectory().createDirectory();
            state.saveToFile (file);
        });
}

template <typename Sample, int n>
bool APlugin<Sample, n>::loadPresetFile (const juce::File& file, bool addUndoStep)
{
    return succeeds ([&] { setState (DumpObj (file), addUndoStep, false); });
}

//==============================================================================
// A/B comparison

template <typename Sample, int n>
DumpObj APlugin<Sample, n>::captureLiveSlot()
{
    DumpObj state;
    buildState (state, false, false);
    return state;
}

template <typename Sample, int n>
DumpObj APlugin<Sample, n>::captureAsOtherSlot()
{
    auto state = captureLiveSlot();
    state.setBool (isStateAKey, !isStateA());
    return state;
}

template <typename Sample, int n>
void APlugin<Sample, n>::copyToOtherSlot()
{
    const std::scoped_lock edit (editLock);
    ensureHistory();
    backState = captureAsOtherSlot();
}

template <typename Sample, int n>
void APlugin<Sample, n>::swapAB()
{
    const std::scoped_lock edit (editLock);
    ensureHistory();

    // The live settings, not the last snapshot: the host may have automated something since.
    auto parked = captureLiveSlot();

    // A back state out of a host's chunk has never been looked into. If it proves damaged, the live settings take its
    // place.
    if (!backState.has<bool> (isStateAKey) || !succeeds ([&] { applyState (backState, true, false); }))
    {
        auto replacement = parked;
        replacement.setBool (isStateAKey, !isStateA());
        applyState (replacement, true, false);
    }

    backState = std::move (parked);
    pushHistory();
}

template <typename Sample, int n>
void APlugin<Sample, n>::announceABChange()
{
    abStateChanged();
    abBroadcaster.sendChangeMessage();
}

//==============================================================================
// Undo

template <typename Sample, int n>
void APlugin<Sample, n>::ensureHistory()
{
    if (history.isEmpty())
        resetHistory (true);
}

template <typename Sample, int n>
void APlugin<Sample, n>::resetHistory (bool reseedBackState)
{
    const std::scoped_lock edit (editLock);

    if (reseedBackState)
        backState = captureAsOtherSlot();

    history.clear();
    history.push ({ captureLiveSlot(), backState });
    announceHistoryChange();
}

template <typename Sample, int n>
void APlugin<Sample, n>::pushHistory()
{
    const std::scoped_lock edit (editLock);
    ensureHistory();
    history.push ({ captureLiveSlot(), backState });
    historyPushed();
    announceHistoryChange();
}

template <typename Sample, int n>
bool APlugin<Sample, n>::undo()
{
    return moveInHistory (-1, undoBroadcaster);
}

template <typename Sample, int n>
bool APlugin<Sample, n>::redo()
{
    return moveInHistory (1, redoBroadcaster);
}

template <typename Sample, int n>
bool APlugin<Sample, n>::canUndo() const
{
    const std::scoped_lock edit (editLock);
    return history.canMove (-1);
}

template <typename Sample, int n>
bool APlugin<Sample, n>::canRedo() const
{
    const std::scoped_lock edit (editLock);
    return history.canMove (1);
}

template <typename Sample, int n>
bool APlugin<Sample, n>::moveInHistory (int steps, juce::ChangeBroadcaster& broadcaster)
{
    const std::scoped_lock edit (editLock);
    ensureHistory();

    if (!history.canMove (steps))
        return false;

    // Checked before the move, so that a step that cannot be applied leaves the history where it was. The move then
    // comes before the changes, because a listener may push a step of its own.
    auto snapshot = history.peek (steps);
    auto checked = checkState (snapshot.state, true, false);
    history.move (steps);
    backState = std::move (snapshot.backState);
    commitState (snapshot.state, std::move (checked), true, false);

    announceHistoryChange();
    broadcaster.sendChangeMessage();
    return true;
}

template <typename Sample, int n>
void APlugin<Sample, n>::restoreCurrentSnapshot()
{
    const std::scoped_lock edit (editLock);
    ensureHistory();
    applyState (history.peek (0).state, true, false);
}

template <typename Sample, int n>
void APlugin<Sample, n>::announceHistoryChange()
{
    historyChanged();
    historyBroadcaster.sendChangeMessage();
}

//==============================================================================
// Listeners and the editor

template <typename Sample, int n>
APlugin<Sample, n>::APluginChangeListener::APluginChangeListener (APlugin& pluginToFollow) : followed (pluginToFollow)
{
    for (auto* broadcaster : getBroadcasters())
        broadcaster->addChangeListener (this);
}

template <typename Sample, int n>
APlugin<Sample, n>::APluginChangeListener::~APluginChangeListener()
{
    for (auto* broadcaster : getBroadcasters())
        broadcaster->removeChangeListener (this);
}

template <typename Sample, int n>
std::array<juce::ChangeBroadcaster*, 4> APlugin<Sample, n>::APluginChangeListener::getBroadcasters() const noexcept
{
    return { &followed.historyBroadcaster, &followed.abBroadcaster, &followed.undoBroadcaster,
             &followed.redoBroadcaster };
}

template <typename Sample, int n>
void APlugin<Sample, n>::APluginChangeListener::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const std::scoped_lock edit (followed.editLock);

    if (source == &followed.historyBroadcaster)
        historyChanged();
    else if (source == &followed.abBroadcaster)
        abChanged();
    else if (source == &followed.undoBroadcaster)
        undone();
    else if (source == &followed.redoBroadcaster)
        redone();
}

template <typename Sample, int n>
APlugin<Sample, n>::UI::UI (APlugin& pluginToEdit)
    : AudioProcessorEditor (pluginToEdit), APluginChangeListener (pluginToEdit), edited (pluginToEdit)
{}

template <typename Sample, int n>
void APlugin<Sample, n>::UI::childrenChanged()
{
    for (const auto& param : edited.getParams())
        param->sendChange (true, false, AParam::Listener::editorControlKey);
}

template <typename Sample, int n>
void APlugin<Sample, n>::UI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

template <typename Sample, int n>
int APlugin<Sample, n>::UI::getControlParameterIndex (juce::Component& control)
{
    const auto& index = control.getProperties()[paramIndexProperty];
    return index.isInt() ? static_cast<int> (index) : -1;
}

template class APlugin<double, 1>;
} // namespace dsp1d
