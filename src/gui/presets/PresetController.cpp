/*
 * Keeps the preset list, the current preset and the changed flag behind one mutex, and posts a
 * notification when they change. The mutex is not recursive, so a method that holds it must not
 * call another that locks; setState and setCurrentIndex therefore take no lock and leave that to
 * the methods they call. Notifications carry no data: listeners read the state through the
 * getters, and may find it newer than the change they are told of.
 */
#include "gui/presets/PresetController.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <utility>

namespace agui
{
namespace
{
constexpr auto fileKey = "preset_file", changedKey = "preset_change_status";

// Looks at direct children only. Natural order puts "Preset 2" before "Preset 10".
juce::Array<juce::File> sortedChildren (const juce::File& folder, int types, const juce::String& wildcard)
{
    auto children = folder.findChildFiles (types, false, wildcard);
    std::sort (children.begin(), children.end(),
               [] (const auto& a, const auto& b) { return a.getFileName().compareNatural (b.getFileName()) < 0; });
    return children;
}

// Any non-empty string counts as true, even "false" or "0"; null, arrays and objects count as
// false.
bool isTruthy (const dsp1d::APropertySet::Value& value)
{
    return value.IsTrue() || (value.IsNumber() && value.GetDouble() != 0.0)
           || (value.IsString() && value.GetStringLength() > 0);
}
} // namespace

// currentPreset is computed from the other three members, so they must stay declared before it.
PresetController::PresetController (juce::File presetFolder, juce::String presetExtension,
                                    juce::String defaultPresetName)
    : folder (std::move (presetFolder)),
      extension (std::move (presetExtension)),
      defaultName (std::move (defaultPresetName)),
      currentPreset (getDefaultPresetPath())
{}

void PresetController::rescan()
{
    juce::Array<juce::File> found;

    // In a subfolder, as with a wildcard on other systems, the extension's case does not matter.
    for (const auto& subfolder : sortedChildren (folder, juce::File::findDirectories, "*"))
        for (const auto& file : sortedChildren (subfolder, juce::File::findFiles, "*"))
            if (file.getFileName().endsWithIgnoreCase (extension))
                found.add (file);

    // Here the case must match: with the extension ".abc", "One.ABC" is listed from a subfolder
    // but not from the folder itself.
    for (const auto& file : sortedChildren (folder, juce::File::findFiles, "*"))
        if (file.getFileExtension() == extension)
            found.add (file);

    // The disk is read before locking, so that a slow scan does not hold up the getters.
    const std::scoped_lock guard (lock);
    presets.swapWith (found);
    postToListeners (&Listener::presetListChanged);
}

juce::Array<juce::File> PresetController::getPresetList() const
{
    const std::scoped_lock guard (lock);
    return presets;
}

juce::File PresetController::getCurrentPreset() const
{
    const std::scoped_lock guard (lock);
    return currentPreset;
}

void PresetController::setCurrentPreset (const juce::File& file, bool notify)
{
    const std::scoped_lock guard (lock);

    // Setting the same preset again returns early and leaves the changed flag as it was.
    if (std::exchange (currentPreset, file) == file)
        return;

    changed = false;

    if (notify)
        postToListeners (&Listener::currentPresetChanged);
}

void PresetController::setCurrentIndex (int index, bool notify)
{
    if (const auto file = getPresetFile (index); file != juce::File())
        setCurrentPreset (file, notify);
}

bool PresetController::isChanged() const
{
    const std::scoped_lock guard (lock);
    return changed;
}

void PresetController::setChanged (bool isNowChanged, bool notify)
{
    const std::scoped_lock guard (lock);

    if (std::exchange (changed, isNowChanged) != isNowChanged && notify)
        postToListeners (&Listener::changedFlagChanged);
}

dsp1d::APropertySet PresetController::getState() const
{
    const std::scoped_lock guard (lock);

    dsp1d::APropertySet state;
    const auto path = currentPreset.getRelativePathFrom (folder);

    // A leading tilde would be read back as somebody's home folder.
    state.setString (fileKey, path.startsWithChar ('~') ? "./" + path : path);
    state.setBool (changedKey, changed);
    return state;
}

void PresetController::setState (const dsp1d::APropertySet& state)
{
    // getChildFile takes an absolute path as it is.
    if (const auto path = state.getString (fileKey))
        setCurrentPreset (folder.getChildFile (*path), true);

    if (state.hasKey (fileKey))
        rescan();

    // This must follow setCurrentPreset, which clears the flag when the preset differs; the other
    // way round, a restored true would be lost.
    if (const auto* flag = state.get (changedKey))
        setChanged (isTruthy (*flag), true);
}

bool PresetController::isWholeState (const dsp1d::APropertySet& state)
{
    // Stricter than setState, which also accepts a number or a string as the flag.
    return state.getString (fileKey).has_value() && state.getBool (changedKey).has_value();
}

void PresetController::postToListeners (void (Listener::*notification)())
{
    // Callers may hold the lock, since the listeners run later, without it, and can use the
    // getters without a deadlock.
    post ([this, notification] { callListeners<Listener> (notification); });
}
} // namespace agui
