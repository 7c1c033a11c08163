// The state road of APlugin: state and presets, A/B comparison and undo. Compiled as part of APlugin.cpp, which
// instantiates the one plug-in base that is built.

#include "core/Exception.h"
#include "core/Succeeds.h"
#include "core/files/SafeReplace.h"
#include "framework/plugin/APlugin.h"

#include <unordered_map>

namespace dsp1d
{
namespace
{
using miniwl::succeeds;

constexpr const char* isStateAKey = "ABIsA";
constexpr const char* backStateKey = "BackState";
} // namespace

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
    StateLoad load (StateLoad::Missing::takeDefault);
    applyState (state, compareAB, withAB, load);
}

template <typename Sample, int n>
void APlugin<Sample, n>::applyState (const DumpObj& state, bool compareAB, bool withAB, StateLoad& load)
{
    const std::scoped_lock edit (editLock);
    auto checked = checkState (state, compareAB, withAB);
    commitState (state, std::move (checked), compareAB, withAB, load);
}

template <typename Sample, int n>
auto APlugin<Sample, n>::checkState (const DumpObj& state, bool compareAB, bool withAB) -> CheckedState
{
    CheckedState checked;
    readParamValues (state, withAB, checked);

    if (withAB || compareAB)
        succeeds ([&] { checked.isStateA = state.get<bool> (isStateAKey); });

    // The other slot is checked as swapAB() will apply it, so that a session never loads with half of it unusable.
    if (withAB && state.containsKey (backStateKey))
    {
        succeeds ([&] { checked.backState = state.getObject (backStateKey); });

        if (checked.backState.has_value())
            repairBackState (*checked.backState, checked.backStateLost);

        checked.backStateDamaged = !checked.backState.has_value() || !readsWhole (*checked.backState);

        if (checked.backStateDamaged)
            checked.backState.reset();
    }

    return checked;
}

// A part of the other slot that cannot be read is at its default there, and the rest of it comes through.
template <typename Sample, int n>
void APlugin<Sample, n>::repairBackState (DumpObj& back, StateLoad& lost)
{
    CheckedState read;
    readParamValues (back, false, read);

    // Dropped rather than set: a default may follow another setting, which is the slot's own only once it is swapped
    // in, where a setting that is missing takes its default after every other one has been set.
    for (auto* param : read.damaged)
    {
        back.remove (param->getName());
        lost.noteUnread (*param);
    }

    // Entries that the slot takes from elsewhere are never read, but would be saved on as they are.
    for (const auto& param : params)
        if (back.containsKey (param->getName()) && !acceptParamFromState (param.get(), false)
            && !AParam::readStored (back, param->getName()).has_value())
            back.setDouble (param->getName(), param->getDefaultNormalised());

    repairStateExtras (back, lost);
}

template <typename Sample, int n>
void APlugin<Sample, n>::readParamValues (const DumpObj& state, bool withAB, CheckedState& checked)
{
    std::unordered_map<juce::String, AParam*> byName;

    for (const auto& param : params)
        byName[param->getName()] = param.get();

    for (const auto& key : state.getKeys())
    {
        if (const auto found = byName.find (key); found != byName.end() && acceptParamFromState (found->second, withAB))
        {
            if (const auto value = AParam::readStored (state, key))
                checked.values.emplace_back (found->second, *value);
            else
                checked.damaged.push_back (found->second);
        }
    }

    for (const auto& [name, param] : byName)
        if (!state.containsKey (name) && acceptParamFromState (param, withAB))
            checked.missing.push_back (param);
}

template <typename Sample, int n>
bool APlugin<Sample, n>::readsWhole (const DumpObj& state)
{
    CheckedState checked;
    readParamValues (state, false, checked);
    return checked.damaged.empty() && succeeds ([&] { state.get<bool> (isStateAKey); }) && stateExtrasReadWhole (state);
}

template <typename Sample, int n>
void APlugin<Sample, n>::commitState (const DumpObj& state, CheckedState checked, bool compareAB, bool withAB,
                                      StateLoad& load)
{
    // The listeners that set up the sound from a parameter hear of the host's changes later, on the message thread. A
    // value that the state leaves as it is tells them nothing, so they would play what they heard last until then.
    for (const auto& param : params)
        param->deliverPendingChange();

    for (const auto& [param, value] : checked.values)
        load.restore (*param, value);

    for (auto* param : checked.damaged)
        load.loseParam (*param);

    for (auto* param : checked.missing)
        load.miss (*param);

    applyStateExtras (state, withAB, load);

    if (withAB)
    {
        if (!checked.isStateA.has_value())
            load.lose (StateLoad::Part::activeSlot);

        if (checked.backStateDamaged)
            load.lose (StateLoad::Part::otherSlot);
        else
            load.loseInOtherSlot (checked.backStateLost);

        stateIsA = checked.isStateA.value_or (true);
        backState = checked.backState.has_value() ? std::move (*checked.backState) : captureAsOtherSlot();

        // With the letter lost, the other slot still has to be the other one.
        if (backState.get<bool> (isStateAKey) == isStateA())
            backState.setBool (isStateAKey, !isStateA());

        announceABChange();
    }
    else if (compareAB && checked.isStateA.has_value() && stateIsA.exchange (*checked.isStateA) != *checked.isStateA)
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

    StateLoad load (StateLoad::Missing::takeDefault);
    applyState (state, false, withAB, load);

    if (addUndoStep)
        pushHistory();
    else
        resetHistory (!withAB);

    stateLoaded (load);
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
            miniwl::requireWellFormed (miniwl::createFolder (file.getParentDirectory()));
            state.saveToFile (file);
        });
}

template <typename Sample, int n>
bool APlugin<Sample, n>::loadPresetFile (const juce::File& file, bool addUndoStep)
{
    return succeeds (
        [&]
        {
            // Every state holds the letter. An image without it is another file of the same format, such as a ".cwav".
            const DumpObj preset (file);
            miniwl::requireWellFormed (preset.containsKey (isStateAKey));
            setState (preset, addUndoStep, false);
        });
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

    // A host's other slot that does not read whole is replaced when it loads, so this is the last line of defence: a
    // back state without its letter, or one that fails to apply all the same, gives way to the live settings.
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
    StateLoad load (StateLoad::Missing::takeDefault);
    commitState (snapshot.state, std::move (checked), true, false, load);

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
} // namespace dsp1d
