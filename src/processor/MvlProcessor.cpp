#include "processor/MvlProcessor.h"

#include "app/DataFile.h"
#include "app/service/UserInfoSender.h"
#include "app/stores/MvlResTreeCache.h"
#include "cabinet/slots/GuitarIRLoaderSurface.h"
#include "core/Succeeds.h"
#include "core/files/SafeReplace.h"
#include "processor/FactoryImport.h"
#include "processor/HostParamList.h"
#include "processor/MvlAudioRoad.h"

#include <algorithm>
#include <optional>
#include <ranges>
#include <unordered_map>
#include <utility>

using namespace dsp1d;

namespace
{
constexpr int stereo = 2;
constexpr auto cabinetsKey = "cabinets", matcherKey = "eq-match", matcherPresetsKey = "eq-match-ctrl";

constexpr int renderBlockSize = 128;

static_assert (MvlViewModel::numHostParams == numHostParams);

/** Plays a second of silence, in which every ramp settles, and then the impulse. */
ABuffer<double> playImpulse (juce::AudioProcessor& processor, int samplesPerSecond, int length)
{
    ABuffer<double> audio (stereo, samplesPerSecond + length);
    audio.slice (samplesPerSecond, std::min (length, 1)).fill (1.0);
    double* const channels[] = { audio[0], audio[1] };
    juce::MidiBuffer noMidi;

    for (int start = 0; start < audio.length(); start += renderBlockSize)
    {
        juce::AudioBuffer<double> block (channels, stereo, start, std::min (renderBlockSize, audio.length() - start));
        processor.processBlock (block, noMidi);
    }

    return ABuffer<double> (audio.slice (samplesPerSecond, length));
}
} // namespace

/** Tells the format entries, on the message thread, when the road rings for longer than it did: a slot, the room, a
    response.

    A host may read the tail at any time, and reads it again when told; a host that plays on for longer than the road
    rings loses nothing, but one that stops too early cuts the sound off. Being told makes some hosts stop and start
    the plug-in, a gap in the sound, so only a tail that has grown since the shortest one that the host may have read
    is told of. JUCE's wrappers have no word for a new tail, so the entries tell their hosts themselves. */
class TailWatch final : private juce::Timer
{
public:
    /** The road must outlive the watch. */
    explicit TailWatch (const MvlAudioRoad& watched) : road (watched), shortestSinceTold (road.ringingLength())
    {
        startTimer (lookMs);
    }

    ~TailWatch() override { stopTimer(); }

    juce::ChangeBroadcaster changes;

private:
    // Often enough that a host that is told reads the new tail before the user has moved on.
    static constexpr int lookMs = 100;

    void timerCallback() override
    {
        const int now = road.ringingLength();
        if (now <= shortestSinceTold)
        {
            shortestSinceTold = now;
            return;
        }

        shortestSinceTold = now;
        changes.sendChangeMessage();
    }

    const MvlAudioRoad& road;
    // What a host reads before it is first told.
    int shortestSinceTold;
};

struct MvlProcessor::Guts
{
    explicit Guts (MvlProcessor& owner)
        : processor (owner),
          road (owner.getEditLock()),
          controller (owner),
          viewModel (owner),
          eqViewModel (owner, road.eq, viewModel.getEqSettings(), viewModel.getLock()),
          eqMatchViewModel (road.matcher, viewModel.getEqMatchSettings(), viewModel.getLock()),
          eqMatchPresets (owner, eqMatchViewModel, unst::dataFile ("ref_presets"),
                          unst::dataFile ("tone_matching_presets"))
    {
        road.eqInputDisplay = &eqViewModel.inputSpectrum();
        road.eqOutputDisplay = &eqViewModel.outputSpectrum();
        road.matcherDisplay = &eqMatchViewModel.spectrumKernel();
    }

    /** The matcher's timer runs from the start, and must not notify a view model that is half built. */
    static std::unique_ptr<Guts> create (MvlProcessor& owner)
    {
        const std::scoped_lock edit (owner.getEditLock());
        return std::make_unique<Guts> (owner);
    }

    void addParam (const HostParam& entry, bool exposeToHost = true)
    {
        restoreMap[entry.param.get()] = entry.restoredBy;
        processor.addParam (entry.param, exposeToHost);
    }

    /** A prepare alone leaves these two ringing if nothing has changed. */
    void prepareAndSilence (double sampleRate, int blockSize)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        road.cabinets.reset();
        road.matcher.reset();
    }

    MvlProcessor& processor;

    struct Preparation
    {
        double sampleRate;
        int blockSize;
    };

    std::optional<Preparation> preparation;

    ProductUtils::UserInfoCollector usageReports;
    MvlAudioRoad road;
    MvlController controller;
    MvlViewModel viewModel;
    equi::EqViewModel eqViewModel;
    equi::EditController eqEditController { eqViewModel };
    eqmatchui::VMGuts eqMatchViewModel;
    eqmatchui::PresetFolders eqMatchPresets;

    // The shared stores stay loaded while the editor is closed.
    MvlResTreeManager::User irFolders;
    MvlResTreeCache::User fileTreeCache;

    juce::String describeModule (const SignalChainModule<double>*) const;
    juce::StringArray describe (const StateLoad&) const;
    juce::StringArray describe (const std::vector<StateLoad::Loss>&, bool inOtherSlot) const;

    std::unordered_map<const AParam*, HostParam::RestoredBy> restoreMap;
    DumpObj factoryState;
    const APropertySet defaultMatcherPresets = eqMatchPresets.getState();
    juce::StringArray lostParts;
    juce::StringArray slotsKeptAsTheyWere;
    juce::ChangeBroadcaster lostPartsBroadcaster;

    // Last, so that it stops looking before anything that it looks at goes.
    TailWatch tailWatch { road };

    /** Under the edit lock, on the thread whose edit or prepare failed. */
    void keptAsItWas (int slot)
    {
        slotsKeptAsTheyWere.addIfNotAlreadyThere ("Slot " + juce::String (slot + 1)
                                                  + ": the response could not be shaped again and plays as it was");
        lostPartsBroadcaster.sendChangeMessage();
    }
};

MvlProcessor::MvlProcessor (EditorFactory factory)
    : APlugin (stereo, stereo, stereo), editorFactory (std::move (factory)), guts (Guts::create (*this))
{
    // The host may be constructing us on another thread than the one that runs the matcher's timer.
    const std::scoped_lock edit (getEditLock());
    addSupportedChannelLayout (stereo, stereo, 0);

    for (const auto& entry : publishHostParams (guts->road))
        guts->addParam (entry);

    // Otherwise a band that the editor made dynamic, or put on one channel, would come back plain from a saved song.
    for (const auto& param : savedOnlyParams (guts->road))
        guts->addParam ({ param, HostParam::RestoredBy::flatEntry }, false);

    for (int slot = 0; slot < guts->road.cabinets.numLoaders(); ++slot)
        guts->road.cabinets.getLoader (slot)->whenShapingFails ([this, slot] { guts->keptAsItWas (slot); });

    loadOrCreateDefaultPreset();
    guts->road.eq.schedule();
    guts->eqViewModel.listenToBandUsedParams();
    importFactoryIRsOnce();
}

MvlProcessor::~MvlProcessor()
{
    // Closing an edit takes a snapshot, which needs all of the processor.
    guts->eqEditController.finishEdit();
    guts->eqMatchPresets.finishParamGesture();
}

juce::AudioProcessorEditor* MvlProcessor::createUI()
{
    return hasEditor() ? editorFactory (*this).release() : nullptr;
}

//==============================================================================
// Accessors

MvlController& MvlProcessor::getController() noexcept
{
    return guts->controller;
}
MvlViewModel& MvlProcessor::getViewModel() noexcept
{
    return guts->viewModel;
}
MvlSettings& MvlProcessor::getSettings() noexcept
{
    return guts->viewModel.getSettings();
}
er3::GuitarIRLoaderGroup& MvlProcessor::getIrGroup() noexcept
{
    return guts->road.cabinets;
}
er3::EQMatcher& MvlProcessor::getEqMatcher() noexcept
{
    return guts->road.matcher;
}
equi::EqViewModel& MvlProcessor::getEqViewModel() noexcept
{
    return guts->eqViewModel;
}
equi::EditController& MvlProcessor::getEqEditController() noexcept
{
    return guts->eqEditController;
}
eqmatchui::VMGuts& MvlProcessor::getEqMatchViewModel() noexcept
{
    return guts->eqMatchViewModel;
}
eqmatchui::PresetFolders& MvlProcessor::getEqMatchPresets() noexcept
{
    return guts->eqMatchPresets;
}
LevelMeter& MvlProcessor::getOutputMeter() noexcept
{
    return guts->road.outputMeter;
}

AParam::Ptr MvlProcessor::getParam (int hostIndex) const
{
    const auto& all = getParams();
    return juce::isPositiveAndBelow (hostIndex, numHostParams) ? all[static_cast<std::size_t> (hostIndex)] : nullptr;
}

AParam::Ptr MvlProcessor::getIrSlotParam (int slot, er3::SlotParam type) const
{
    return guts->road.cabinets.getSlotParam (slot, type);
}

AParam::Ptr MvlProcessor::getIrGroupParam (er3::GroupParam type) const
{
    return guts->road.cabinets.getGroupParam (type);
}

AParam::Ptr MvlProcessor::getEqMatchParam (er3::EQMatcher::Param type) const
{
    const bool exists = juce::isPositiveAndBelow (static_cast<int> (type), er3::EQMatcher::numParams);
    return exists ? guts->road.matcher.getParam (type) : nullptr;
}

AParam::Ptr MvlProcessor::getEqParam (int id) const
{
    return guts->road.eq.getParam (id);
}

//==============================================================================
// Audio

void MvlProcessor::prepareDSP (double sampleRate, int blockSize, int numInputs, int numOutputs)
{
    guts->preparation = { sampleRate, blockSize };
    guts->road.prepare (sampleRate, blockSize, numInputs, numOutputs);
    guts->eqViewModel.prepareSpectra (sampleRate, numOutputs);
    guts->eqMatchViewModel.setSampleRate (sampleRate, numOutputs);

    ProductUtils::UserInfoSender::schedule (guts->usageReports, basekit::marnivaultProductNumber,
                                            ProductUtils::serviceLocale, ProductUtils::productVersion, false,
                                            ProductUtils::hasOptedInToReports);
}

void MvlProcessor::resetDSP()
{
    guts->road.reset();
    guts->eqViewModel.resetSpectra();
    guts->eqMatchViewModel.resetSpectrum();
}

void MvlProcessor::process (Output output, Input input, std::uint64_t)
{
    guts->road.process (output, input, isHostBypassed());
}

int MvlProcessor::ringingLength() const noexcept
{
    return guts->road.ringingLength();
}

double MvlProcessor::getTailLengthSeconds() const
{
    // A quarter of a sample more, so that a wrapper that rounds the samples down gets them all, and one that rounds
    // them to the nearest none more.
    const int tail = std::max (ringingLength() - 1, 0);
    return tail == 0 ? 0.0 : (tail + 0.25) / guts->road.preparedRate();
}

// The buses stay as they are: the main ones are always stereo, and a side chain that a block lacks is silent.
ABuffer<double> MvlProcessor::renderImpulseResponse (float sampleRate, int length, int numChannels)
{
    const std::scoped_lock edit (getEditLock());
    auto& road = guts->road;

    // Holding the callback lock instead would stall the host's audio thread, and with it every other track.
    const juce::ScopeGuard resume { [this, wasSuspended = isSuspended()] { suspendProcessing (wasSuspended); } };
    suspendProcessing (true);

    // Another rate moves the captured spectra to other bins, and moving them back would not restore their detail.
    road.matcher.setCaptureState (er3::EQMatcher::CaptureState::idle);
    const auto spectra = road.matcher.getAdditionalState();
    const auto hostPreparation = guts->preparation;

    const auto putBack = [&]
    {
        road.skipNonlinear = false;
        const auto closing = hostPreparation.value_or (Guts::Preparation { sampleRate, renderBlockSize });
        guts->prepareAndSilence (closing.sampleRate, closing.blockSize);
        road.matcher.setAdditionalState (spectra);
    };

    ABuffer<double> response (numChannels, length);

    try
    {
        road.skipNonlinear = true;
        guts->prepareAndSilence (sampleRate, renderBlockSize);
        response.copyFrom (playImpulse (*this, static_cast<int> (sampleRate), length));
    }
    catch (...)
    {
        putBack();
        throw;
    }

    putBack();
    return response;
}

//==============================================================================
// State

juce::File MvlProcessor::getPresetFolder()
{
    return unst::dataFile ("presets");
}

juce::File MvlProcessor::getDefaultPresetFile()
{
    return getPresetFolder().getChildFile ("default.mvl");
}

bool MvlProcessor::saveFactoryDefaultPreset() const
{
    return miniwl::createFolder (getPresetFolder())
           && miniwl::succeeds ([this] { guts->factoryState.saveToFile (getDefaultPresetFile()); });
}

void MvlProcessor::loadOrCreateDefaultPreset()
{
    buildState (guts->factoryState, true, false);
    const auto file = getDefaultPresetFile();

    if (!file.exists())
        saveFactoryDefaultPreset();
    else if (loadPresetFile (file, false))
        return;

    resetHistory (true);
}

void MvlProcessor::addStateExtras (DumpObj& state, bool, bool)
{
    state.setDumpObj (cabinetsKey, guts->road.cabinets.saveState());
    state.setDumpObj (matcherKey, guts->road.matcher.saveState());
    state.set (matcherPresetsKey, guts->eqMatchPresets.getState());
}

namespace
{
using Part = StateLoad::Part;
using Module = SignalChainModule<double>;

/** Applies a module's record if it is a container, or else puts the module to its default: also when the record is
    missing, unless the load keeps what a state lacks. */
void loadModule (Module& module, const DumpObj& state, const juce::String& key, StateLoad& load)
{
    if (!state.containsKey (key) && !load.missingTakesDefault())
        return;

    if (std::optional<DumpObj> record; miniwl::succeeds ([&] { record = state.getObject (key); }))
        return module.loadState (*record, load);

    load.lose (Part::extra, key);
    module.resetState();
}

/** What loadModule() would make of the record, put in its place, as a load that puts what a state lacks to its
    default would: every state holds the record, so one without it has lost it. */
void repairModule (const Module& module, DumpObj& state, const juce::String& key, StateLoad& load)
{
    std::optional<DumpObj> record;

    if (!miniwl::succeeds ([&] { record = state.getObject (key); }))
    {
        load.lose (Part::extra, key);
        state.setDumpObj (key, module.defaultState());
    }
    else if (const auto repaired = module.repairState (*record, load))
    {
        state.setDumpObj (key, *repaired);
    }
}

bool moduleReadsWhole (const Module& module, const DumpObj& state, const juce::String& key)
{
    std::optional<DumpObj> record;
    return !state.containsKey (key)
           || (miniwl::succeeds ([&] { record = state.getObject (key); }) && module.readsWhole (*record));
}

/** The record of the tone matcher's preset lists, if it is one that a save gives. */
std::optional<APropertySet> readMatcherPresets (const DumpObj& state)
{
    std::optional<APropertySet> set;
    miniwl::succeeds ([&] { set = state.get<APropertySet> (matcherPresetsKey); });

    if (set.has_value() && !eqmatchui::PresetFolders::isWholeState (*set))
        set.reset();

    return set;
}

constexpr int maxSettingsNamed = 6;
} // namespace

void MvlProcessor::applyStateExtras (const DumpObj& state, bool, StateLoad& load)
{
    auto& cabinets = guts->road.cabinets;
    cabinets.editTogether ([&] { loadModule (cabinets, state, cabinetsKey, load); });
    loadModule (guts->road.matcher, state, matcherKey, load);

    if (!state.containsKey (matcherPresetsKey) && !load.missingTakesDefault())
        return;

    if (const auto presets = readMatcherPresets (state))
        return guts->eqMatchPresets.setState (*presets);

    load.lose (Part::extra, matcherPresetsKey);
    guts->eqMatchPresets.setState (guts->defaultMatcherPresets);
}

bool MvlProcessor::stateExtrasReadWhole (const DumpObj& state) const
{
    return moduleReadsWhole (guts->road.cabinets, state, cabinetsKey)
           && moduleReadsWhole (guts->road.matcher, state, matcherKey)
           && (!state.containsKey (matcherPresetsKey) || readMatcherPresets (state).has_value());
}

void MvlProcessor::repairStateExtras (DumpObj& state, StateLoad& load) const
{
    repairModule (guts->road.cabinets, state, cabinetsKey, load);
    repairModule (guts->road.matcher, state, matcherKey, load);

    if (!readMatcherPresets (state).has_value())
    {
        load.lose (Part::extra, matcherPresetsKey);
        state.set (matcherPresetsKey, guts->defaultMatcherPresets);
    }
}

bool MvlProcessor::acceptParamFromState (AParam* param, bool)
{
    return guts->restoreMap.at (param) == HostParam::RestoredBy::flatEntry;
}

//==============================================================================
// What a load lost, in the user's words

namespace
{
/** The slot whose row is the module or holds it, or -1. */
int slotHolding (const er3::GuitarIRLoaderGroup& cabinets, const Module* module)
{
    for (int i = 0; i < cabinets.getNumModules(); ++i)
    {
        const auto* row = dynamic_cast<const er3::GuitarIRLoaderSurface*> (&cabinets.getModule (i));
        // A loop, not a view of the indices: clang 14 takes no iota view of this standard library.
        const auto holds = [&]
        {
            for (int j = 0; j < row->getNumModules(); ++j)
                if (&row->getModule (j) == module)
                    return true;

            return false;
        };

        if (row == nullptr || (module != row && !holds()))
            continue;

        for (int slot = 0; slot < cabinets.numLoaders(); ++slot)
            if (cabinets.getLoader (slot) == &row->getLoader())
                return slot;
    }

    return -1;
}
} // namespace

juce::String MvlProcessor::Guts::describeModule (const Module* module) const
{
    if (module == nullptr)
        return "Settings";

    if (module == &road.cabinets)
        return "Cabinets";

    if (module == &road.matcher)
        return "EQ Match";

    if (const int slot = slotHolding (road.cabinets, module); slot >= 0)
        return "Slot " + juce::String (slot + 1);

    return module->getName();
}

juce::StringArray MvlProcessor::Guts::describe (const StateLoad& load) const
{
    const auto losses = load.getLosses();
    auto lines = describe (losses, false);
    lines.addArray (describe (losses, true));
    return lines;
}

juce::StringArray MvlProcessor::Guts::describe (const std::vector<StateLoad::Loss>& losses, bool inOtherSlot) const
{
    juce::StringArray lines;
    std::vector<std::pair<juce::String, juce::StringArray>> settingsByPart;

    // Each line begins with the part it is about, and the other slot's with the part there.
    const auto at = [inOtherSlot] (const juce::String& where)
    { return where + (inOtherSlot ? " in the other A/B slot: " : ": "); };

    for (const auto& loss : losses)
    {
        if (loss.inOtherSlot != inOtherSlot)
            continue;

        const auto& [part, name, module, _] = loss;

        switch (part)
        {
            case Part::otherSlot:
                lines.add ("A/B: the other slot could not be read, and is now a copy of this one");
                break;
            case Part::activeSlot: lines.add ("A/B: which slot was active could not be read, and A is active"); break;
            case Part::extra:
                if (name == matcherPresetsKey)
                    lines.add (at ("EQ Match") + "the reference and preset choices could not be read");
                else if (name == cabinetsKey)
                    lines.add (at ("Cabinets") + "nothing of them could be read");
                else
                    lines.add (at ("EQ Match") + "nothing of it could be read");
                break;
            case Part::moduleData:
                if (module == &road.cabinets)
                    lines.add (at ("Cabinets") + "the IRs could not be read");
                else if (module == &road.matcher)
                    lines.add (at ("EQ Match") + "the captured spectra could not be read");
                else if (dynamic_cast<const er3::GuitarIRLoader*> (module) != nullptr)
                    lines.add (at (describeModule (module)) + "the IR could not be read");
                else
                    lines.add (at (describeModule (module)) + "the IR and the stages could not be read");
                break;
            case Part::parameter:
            {
                const auto where = describeModule (module);
                auto found =
                    std::ranges::find (settingsByPart, where, &std::pair<juce::String, juce::StringArray>::first);

                if (found == settingsByPart.end())
                    found = settingsByPart.insert (settingsByPart.end(), { where, {} });

                found->second.add (name);
                break;
            }
        }
    }

    for (auto [where, names] : settingsByPart)
    {
        const int numNamed = std::min (names.size(), maxSettingsNamed);
        auto named = juce::StringArray (names.begin(), numNamed).joinIntoString (", ");

        if (names.size() > numNamed)
            named << " and " << (names.size() - numNamed) << " more";

        lines.add (at (where) + (names.size() == 1 ? "the setting " : "the settings ") + named + " could not be read");
    }

    return lines;
}

void MvlProcessor::stateLoaded (const StateLoad& load)
{
    const std::scoped_lock edit (getEditLock());
    guts->lostParts = guts->describe (load);

    if (!guts->lostParts.isEmpty())
        guts->lostPartsBroadcaster.sendChangeMessage();
}

juce::StringArray MvlProcessor::takeLostParts()
{
    const std::scoped_lock edit (getEditLock());
    return std::exchange (guts->lostParts, {});
}

juce::StringArray MvlProcessor::takeSlotsKeptAsTheyWere()
{
    const std::scoped_lock edit (getEditLock());
    return std::exchange (guts->slotsKeptAsTheyWere, {});
}

juce::ChangeBroadcaster& MvlProcessor::getLostPartsBroadcaster() noexcept
{
    return guts->lostPartsBroadcaster;
}

juce::ChangeBroadcaster& MvlProcessor::getTailBroadcaster() noexcept
{
    return guts->tailWatch.changes;
}
