/*
 * Turns the host's prepare, layout and block calls into the hooks that a plug-in implements. A
 * prepare or a layout change sizes the two work buffers and calls prepareDSP(). Each host block is
 * then cut into pieces no longer than the prepared size, copied into the input buffer, run through
 * process() and copied back, with MIDI events splitting a piece where they fall. The processing
 * lock guards the buffers, the rate and the sample count, and a block that can't take it at once
 * is silent. The edit lock guards the parameters and is taken first where both are needed.
 */
#include "framework/plugin/APlugin.h"

#include "core/Succeeds.h"
#include "dsp/math/VectorKernels.h"
#include "framework/params/AParamHelper.h"
#include "framework/plugin/SessionLimits.h"

#include <algorithm>

namespace dsp1d
{
namespace
{
using miniwl::succeeds;
using ChannelSets = juce::Array<juce::AudioChannelSet>;

juce::AudioChannelSet monoOrStereo (int numChannels)
{
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

/** A bus that one side lacks counts as having no channels. */
bool haveSameChannelCounts (const ChannelSets& a, const ChannelSets& b)
{
    // The loop can run past the end of the shorter array because juce::Array returns a default
    // object there, a channel set of size 0. So {2} matches {2, disabled}, but {2, 1} does not
    // match {2}.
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
    // `From` is deduced without its const. With double hooks, a float host takes the first branch
    // on the way in and the second on the way out, and a double host the third both ways.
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
    // The last argument leaves the side chain disabled until the host turns it on.
    return numSideChainInputs == 0 ? buses : buses.withInput ("Sidechain", monoOrStereo (numSideChainInputs), false);
}

template <typename Sample, int n>
void APlugin<Sample, n>::addSupportedLayout (const BusesProperties& buses)
{
    // Takes each bus at its default layout even if it starts disabled. A plug-in built with (2, 2,
    // 1) therefore accepts a proposal without the side chain only after addSupportedChannelLayout
    // (2, 2, 0).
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
    // The index is the place in `params`, so hidden parameters use one up too: if the second of
    // three is hidden, the host's parameters carry 0 and 2. It has to be read before the push.
    const auto index = static_cast<int> (params.size());
    params.push_back (param);
    param->setEditLock (editLock);

    // The processor owns the host parameter from here on, hence the release().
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
    if (!isSupportedSessionRate (sampleRate))
        return;

    // Keep this order, the same as in processorLayoutsChanged(): two threads that took the locks
    // in opposite orders could wait for each other forever.
    const std::scoped_lock edit (editLock);
    const juce::ScopedLock processing (stateLock);
    newMaxBlockSize = std::clamp (newMaxBlockSize, 1, maxPreparedBlockSize);

    // A failed attempt leaves the rate at -1, so calling again with the same arguments does not
    // match and tries once more.
    if (newMaxBlockSize != maxBlockSize || sampleRate != preparedSampleRate)
    {
        // Has to be set before reconfigure(), which sizes the buffers by it.
        maxBlockSize = newMaxBlockSize;

        if (!reconfigure (sampleRate))
            return;

        for (const auto& param : params)
            param->markChanged();
    }

    // Also reached when rate and block size are unchanged: such a prepare skips the allocation but
    // still restarts the count and resets the DSP.
    samplePosition = 0;
    processedFlag.idleTicks = 0;
    resetDSP();
}

template <typename Sample, int n>
void APlugin<Sample, n>::processorLayoutsChanged()
{
    const std::scoped_lock edit (editLock);
    const juce::ScopedLock processing (stateLock);

    // The layout may change before the first prepare, when there is no rate yet; the prepare then
    // picks up the new channel counts itself.
    if (preparedSampleRate > 0.0 && reconfigure (preparedSampleRate))
        resetDSP();

    samplePosition = 0;
}

// Needs both locks held. The rate is stored first, so prepareDSP() can already ask for it, and is
// withdrawn if a resize or the hook throws. That makes processHostBlock() output silence instead
// of using half-prepared buffers.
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
    // The audio thread must not wait for a prepare, which may allocate for a long time.
    const juce::ScopedTryLock processing (stateLock);

    if (!processing.isLocked() || preparedSampleRate <= 0.0)
        return clearPresentChannels (buffer);

    const juce::ScopedNoDenormals noDenormals;
    hostBypassed = bypassed;
    processedFlag.idleTicks = 0;

    // Some hosts send more samples than they announced, and some send MIDI in a block without any.
    int start = 0;

    // With 512 samples prepared, a block of 1200 runs as 512, 512 and 176. An empty block still
    // makes one pass of length 0, which delivers its MIDI. The loop ends because the prepared size
    // is at least 1.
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
        // Adding `start` to a null pointer would make a missing channel look present from the
        // second piece on.
        return samples == nullptr ? nullptr : samples + start;
    };

    // The host's buffer holds input and output in the same channels, so all input is copied out
    // before any output is written.
    for (int row = 0; row < inputWork.rows(); ++row)
        if (const auto* samples = channelAt (row))
            copyFinite (inputWork[row], samples, length);
        else
            std::fill_n (inputWork[row], length, Sample {});

    // Runs once for each piece, each time with the host's whole MIDI buffer, whose positions count
    // from the start of the host's block. It comes before the events are read, so changes it makes
    // to the buffer count.
    processWholeBlock (inputWork.slice (0, length), midi);

    const bool usesMidi = acceptsMidiFlag || producesMidiFlag;
    processSubBlocks (usesMidi ? processUpToLastEvent (midi, start, length, buffer.getNumSamples()) : 0, length);

    // Channels beyond the outputs, such as those of a side chain, still hold input and are
    // cleared.
    for (int channel = 0; channel < numHostChannels; ++channel)
        if (auto* samples = channelAt (channel); samples != nullptr && channel < outputWork.rows())
            copyFinite (samples, outputWork[channel], length);
        else if (samples != nullptr)
            std::fill_n (samples, length, HostSample {});

    // Advanced only now, since the event and sub-block positions above are offsets from the start
    // of this piece.
    samplePosition += static_cast<std::uint64_t> (length);
}

/** Handles the events of one piece of the host's block, and returns how far into the piece that got. */
template <typename Sample, int n>
int APlugin<Sample, n>::processUpToLastEvent (const juce::MidiBuffer& midi, int start, int length, int blockLength)
{
    int done = 0;

    for (const auto event : midi)
    {
        // An event past the end moves to the last sample, so that it falls into exactly one piece.
        // In a block of 1000 cut at 512, an event at 1003 becomes 999, which is offset 487 of the
        // second piece's 488 samples. In an empty block everything lands on offset 0, which the
        // minimum length of 1 below lets through.
        const int offset = std::clamp (event.samplePosition, 0, std::max (blockLength - 1, 0)) - start;

        if (!juce::isPositiveAndBelow (offset, std::max (length, 1)))
            continue;

        const auto message = event.getMessage();

        // A message used up by learning neither splits the block nor reaches a handler.
        if (midiMap.learn (message))
            continue;

        // Renders up to the event first, so that its effect starts on its own sample. Events at
        // 100, 100 and 300 give 0 to 100, both events, 100 to 300, then the third; the caller
        // renders the rest from 300.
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
    // An empty range calls nothing, and 2500 samples go out as 1024, 1024 and 452.
    while (start < end)
    {
        const int length = std::min (maxSubBlockSize, end - start);
        process (outputWork.slice (start, length), inputWork.slice (start, length),
                 samplePosition + static_cast<std::uint64_t> (start));
        start += length;
    }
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
    // The broadcasters keep plain pointers to their listeners, so this one has to leave while the
    // plug-in still exists.
    for (auto* broadcaster : getBroadcasters())
        broadcaster->removeChangeListener (this);
}

// Shared by the constructor and the destructor, so that what is joined is also left. A further
// broadcaster also needs a branch in changeListenerCallback().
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
    // JUCE calls this whenever a direct child is added or removed, so an editor that adds ten
    // controls one by one goes through all the parameters ten times.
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
    // A missing property reads as a void var, which is not an int, and gives -1 for "no
    // parameter". So does an index stored as a double or a string.
    const auto& index = control.getProperties()[paramIndexProperty];
    return index.isInt() ? static_cast<int> (index) : -1;
}

} // namespace dsp1d

#include "framework/plugin/APluginState.inl"

// Has to follow the include above, so that the members defined there are instantiated too. Another
// sample type needs its own line here and a matching `extern template` in the header.
template class dsp1d::APlugin<double, 1>;
