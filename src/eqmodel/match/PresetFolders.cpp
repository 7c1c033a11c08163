/*
 * Edits from the tone-matching panels follow one pattern: change the matcher or a parameter, name
 * the origin in a preset list, then push a history step last, so that the step holds the finished
 * change. Parameter edits by the user run through a single optional ParamGesture, which decides on
 * finishing whether to push, restore or do nothing. Spectrum edits hold the plugin's edit lock,
 * and file work that may throw runs inside miniwl::succeeds, which turns a failure into a false
 * result or a warning box.
 */
#include "eqmodel/match/PresetFolders.h"

#include "app/WarningBox.h"
#include "core/Succeeds.h"
#include "eqmodel/match/MatchFiles.h"
#include "framework/wav/WavFile.h"
#include "framework/wav/WavHeader.h"

#include <algorithm>
#include <array>

namespace eqmatchui
{
using namespace dsp1d;

namespace
{
// A list shows the name of its current file, so these stand in for presets that have none.
constexpr auto emptyName = "(empty)", capturedName = "(Captured)", unsavedName = "--";

constexpr auto targetListKey = "target_preset", sourceListKey = "source_preset", matchedStateListKey = "delta_preset";

constexpr double minThresholdRatio = 2.0;

void makeCurrent (agui::PresetController& list, const juce::File& file)
{
    list.setCurrentPreset (file, true);
    list.rescan();
}

template <typename Change>
void changeInHostGesture (AParam& param, Change change)
{
    param.beginGesture();
    change (param);
    param.endGesture();
}

bool holdsAudio (const juce::File& file)
{
    WavHeaderInfo header;
    // The order matters: the header is asked about audio only after it has been read without an
    // error.
    return miniwl::succeeds ([&] { header = readWavHeader (file); }) && header.hasAudio();
}
} // namespace

// The initialisers depend on the order of the members: `type` selects `param`, which supplies
// `startValue`. The start value is taken before any edit, so hasChangedValue() compares with what
// the user began from.
PresetFolders::ParamGesture::ParamGesture (PresetFolders& folders, MatcherParam editedType)
    : type (editedType), owner (folders), param (folders.viewModel.param (type)), startValue (param.getNormalised())
{
    param.beginGesture();
}

PresetFolders::ParamGesture::~ParamGesture()
{
    param.endGesture();
}

PresetFolders::PresetFolders (Plugin& owner, VMGuts& model, const juce::File& referenceFolder,
                              const juce::File& matchedStateFolder)
    : plugin (owner),
      viewModel (model),
      matcher (model.matcher()),
      targetList (referenceFolder, referenceExtension, emptyName),
      sourceList (referenceFolder, referenceExtension, emptyName),
      matchedStateList (matchedStateFolder, matchedStateExtension, emptyName)
{}

//==============================================================================
PresetFolders::ParamGesture& PresetFolders::beginParamGesture (MatcherParam type)
{
    finishParamGesture();
    // Built in place because a gesture cannot be copied. The reference is valid only until the
    // gesture is finished or another begins, so a control that holds on for longer has to ask
    // currentParamGesture() again.
    return gesture.emplace (*this, type);
}

PresetFolders::ParamGesture* PresetFolders::currentParamGesture (MatcherParam type) noexcept
{
    return gesture && gesture->type == type ? &*gesture : nullptr;
}

void PresetFolders::finishParamGesture (MatcherParam type)
{
    // A control may finish late, when another has already taken over, and must not close that
    // one's gesture.
    if (currentParamGesture (type) != nullptr)
        finishParamGesture();
}

void PresetFolders::finishParamGesture()
{
    if (!gesture)
        return;

    // Cancelling wins over a changed value. Otherwise only the start and the end count: a drag
    // from 0.5 to 0.8 and back to exactly 0.5 pushes nothing.
    if (gesture->cancelled)
        plugin.restoreCurrentSnapshot();
    else if (gesture->hasChangedValue())
        plugin.pushHistory();

    // Destroying the gesture tells the host that it has ended, so this comes last, and a cancelled
    // edit is taken back while the host's gesture is still open.
    gesture.reset();
}

void PresetFolders::setParamValue (MatcherParam type, double value)
{
    // `value` is in the parameter's real units, whereas the gesture takes normalised ones.
    beginParamGesture (type).setNormalised (viewModel.param (type).getInfo()->realToNormalised (value));
    finishParamGesture();
}

void PresetFolders::setParamBool (MatcherParam type, bool on)
{
    beginParamGesture (type).setNormalised (ParamInfo::boolToNormalised (on));
    finishParamGesture();
}

void PresetFolders::setThresholdInGesture (MatcherParam type, double hz)
{
    beginParamGesture (type).setThreshold (hz);
    finishParamGesture();
}

// Opens no gesture, so it relies on the caller's. The limit follows the other threshold's current
// value: with the high one at 1000 Hz, a request for 800 on the low one gives 500, and with the
// low one at 300 Hz, a request for 400 on the high one gives 600. The clamp comes last, so the
// fixed range wins over the ratio. Any other parameter is left alone.
void PresetFolders::setThreshold (MatcherParam type, double hz)
{
    if (type == MatcherParam::lowThreshold)
        hz = std::min (hz, viewModel.param (MatcherParam::highThreshold).getValue() / minThresholdRatio);
    else if (type == MatcherParam::highThreshold)
        hz = std::max (hz, viewModel.param (MatcherParam::lowThreshold).getValue() * minThresholdRatio);
    else
        return;

    viewModel.param (type).setValue (std::clamp (hz, lowestThresholdHz, highestThresholdHz));
}

//==============================================================================
void PresetFolders::setCaptureState (CaptureState state, Side side)
{
    const std::scoped_lock edit (plugin.getEditLock());
    matcher.setCaptureState (state);

    // `side` matters only when a capture ends. The matcher is told first, because markCaptured()
    // picks the list's name by whether the side has data by then.
    if (state == CaptureState::idle)
        markCaptured (side);
}

void PresetFolders::clearSide (Side side)
{
    const std::scoped_lock edit (plugin.getEditLock());
    forgetSpectrum (side);
    markCaptured (side);
}

void PresetFolders::markCaptured (Side side)
{
    commitSideChange (side,
                      referenceController (side).getPresetPath (viewModel.hasData (side) ? capturedName : emptyName));
}

// The common end of captures, clears and dropped files. The caller holds the edit lock and has
// already changed the spectrum, since the history step is pushed here.
void PresetFolders::commitSideChange (Side side, const juce::File& origin)
{
    makeCurrent (referenceController (side), origin);
    setDataFlag();
    plugin.pushHistory();
}

void PresetFolders::setDataFlag()
{
    changeInHostGesture (viewModel.param (MatcherParam::dataFlag), [] (AParam& flag) { flag.setBool (true); });
}

void PresetFolders::forgetSpectrum (Side side)
{
    if (side == Side::target)
        matcher.clearTarget();
    else
        matcher.clearSource();
}

// May throw, so callers wrap it in miniwl::succeeds. Narrowing the rate to float relies on the
// range that checkedSpectrum() has enforced.
void PresetFolders::install (Side side, const StoredSpectrum& spectrum)
{
    if (side == Side::target)
        matcher.setTargetSpectrum (spectrum.db, float (spectrum.sampleRate));
    else
        matcher.setSourceSpectrum (spectrum.db, float (spectrum.sampleRate));

    // Taken for a real spectrum, silence would give the strongest filter there is.
    if (spectrum.isEmpty())
        forgetSpectrum (side);
}

//==============================================================================
bool PresetFolders::saveReferenceSpectrum (const juce::File& file, Side side)
{
    const std::scoped_lock edit (plugin.getEditLock());

    if (!miniwl::succeeds ([&] { viewModel.saveSideSpectrum (file, side); }))
        return false;

    referenceController (side).setCurrentPreset (file, true);
    // No spectrum has changed, but the list's current file has, and that belongs to the undo state
    // as well.
    plugin.pushHistory();
    return true;
}

bool PresetFolders::loadReferenceSpectrumFile (const juce::File& file, Side side)
{
    const std::scoped_lock edit (plugin.getEditLock());

    // The file is read and checked before install() is entered, so one that is malformed never
    // reaches the matcher.
    if (!miniwl::succeeds ([&] { install (side, readReferenceFile (file)); }))
        return false;

    referenceController (side).setCurrentPreset (file, true);
    // One side no longer comes from the matched state that this list named, so the list falls back
    // to the placeholder.
    makeCurrent (matchedStateList, matchedStateList.getPresetPath (unsavedName));
    plugin.pushHistory();
    return true;
}

bool PresetFolders::saveMatchedState (const juce::File& file)
{
    const std::scoped_lock edit (plugin.getEditLock());

    // Both spectra are labelled with the view model's rate, which meets the file's condition of a
    // single rate for the two.
    MatchedState state { .target = { viewModel.sideSpectrum (Side::target), viewModel.sampleRate() },
                         .source = { viewModel.sideSpectrum (Side::source), viewModel.sampleRate() },
                         .targetPreset = targetList.getState() };
    std::ranges::transform (MatchedState::params, state.values.begin(),
                            [this] (MatcherParam type) { return viewModel.param (type).getValue(); });

    if (!miniwl::succeeds ([&] { state.writeTo (file); }))
        return false;

    matchedStateList.setCurrentPreset (file, true);
    plugin.pushHistory();
    return true;
}

bool PresetFolders::loadMatchedState (const juce::File& file)
{
    const std::scoped_lock edit (plugin.getEditLock());
    const auto spectraBefore = matcher.getAdditionalState();
    MatchedState state;

    // The whole file is read into a local state first, so a failure here has nothing to roll back.
    if (!miniwl::succeeds ([&] { state = MatchedState::readFrom (file); }))
        return false;

    // Only the matcher knows whether it can move a spectrum from the file's sample rate to its own.
    if (!miniwl::succeeds (
            [&]
            {
                for (const auto side : bothSides)
                    install (side, state.spectrumOf (side));
            }))
    {
        // One side may already have been replaced when the other throws, so the matcher gets back
        // the state from before both.
        matcher.setAdditionalState (spectraBefore);
        return false;
    }

    // The parameters wait until both spectra are in, which is why the rollback above need not
    // cover them. Value i belongs to params[i], the pairing that saveMatchedState() wrote.
    for (std::size_t i = 0; i < state.values.size(); ++i)
        changeInHostGesture (viewModel.param (MatchedState::params[i]),
                             [&] (AParam& param) { param.setValue (state.values[i]); });

    targetList.setState (state.targetPreset);
    matchedStateList.setCurrentPreset (file, true);
    plugin.pushHistory();
    return true;
}

void PresetFolders::loadDroppedFile (Side side, const juce::File& file)
{
    const auto quotedPath = "\"" + file.getFullPathName() + "\"";

    if (!holdsAudio (file))
        return unst::showWarningBox ("Invalid Cabinet IR File",
                                     "Failed to identify valid audio content from file" + quotedPath
                                         + ". EQ Matcher will not attempt to extract its spectrum.");

    const auto load = [&]
    {
        // The lock lives inside the lambda, so it has been released by the time a warning box
        // opens.
        const std::scoped_lock edit (plugin.getEditLock());

        // JUCE ignores case here, so "TAKE.WAV" is analysed as well.
        if (file.hasFileExtension (".wav"))
            analyseAudioFile (side, file);
        else
            install (side, readReferenceFile (file));

        // Reached only if nothing above has thrown, so a failed drop neither renames the list nor
        // pushes a step.
        commitSideChange (side, file);
    };

    if (!miniwl::succeeds (load))
        unst::showWarningBox ("Audio File Loading Failure",
                              "Failed to load audio file " + quotedPath
                                  + ". Please ensure it contains valid WAV audio content.");
}

// Whether a recording is usable shows only once the matcher has analysed it, so the old spectra
// are kept and put back if the result is empty. The file is read before that, and one that cannot
// be read throws while the matcher is still untouched.
void PresetFolders::analyseAudioFile (Side side, const juce::File& file)
{
    float sampleRate = 0.0f;
    const auto audio = readWavFile (file, &sampleRate, { .maxChannels = 2 });
    const auto spectraBefore = matcher.getAdditionalState();

    if (side == Side::target)
        matcher.setTargetFromAudio (audio, sampleRate);
    else
        matcher.setSourceFromAudio (audio, sampleRate);

    // The recording was silent, or shorter than one step of the analysis.
    if (StoredSpectrum { viewModel.sideSpectrum (side) }.isEmpty())
    {
        matcher.setAdditionalState (spectraBefore);
        // Ends up in loadDroppedFile(), which shows the warning.
        throw miniwl::malformedData;
    }
}

//==============================================================================
APropertySet PresetFolders::getState() const
{
    APropertySet state;
    state.setPropertySet (targetListKey, targetList.getState());
    state.setPropertySet (sourceListKey, sourceList.getState());
    state.setPropertySet (matchedStateListKey, matchedStateList.getState());
    return state;
}

// Stricter than setState(): a single missing or incomplete list makes this false, while setState()
// would skip a missing one and restore the others.
bool PresetFolders::isWholeState (const APropertySet& state)
{
    return std::ranges::all_of (std::array { targetListKey, sourceListKey, matchedStateListKey },
                                [&] (const char* key)
                                {
                                    const auto list = state.getPropertySet (key);
                                    return list.has_value() && agui::PresetController::isWholeState (*list);
                                });
}

void PresetFolders::setState (const APropertySet& state)
{
    // Every undo comes through here, and a list that is given a state reads its folder again.
    const auto restore = [&state] (agui::PresetController& list, const char* key)
    {
        if (const auto stored = state.getPropertySet (key); stored && *stored != list.getState())
            list.setState (*stored);
    };

    restore (targetList, targetListKey);
    restore (sourceList, sourceListKey);
    restore (matchedStateList, matchedStateListKey);
}
} // namespace eqmatchui
