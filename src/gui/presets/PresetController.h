#pragma once

#include "core/messaging/MListener.h"
#include "core/messaging/MessageAsync.h"
#include "framework/state/APropertySet.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace agui
{
/** The model behind a preset picker: the preset files of one folder, the current one, and whether it was changed.

    It reads and writes no presets itself. Hosts reach it through the plug-in's state, so it may be used on any thread
    but the audio thread. Listeners belong to the message thread, and are always told later, in order.
*/
class PresetController : public miniwl::MListenerManger, private miniwl::MessageAsync
{
public:
    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void presetListChanged() {}
        virtual void currentPresetChanged() {}
        virtual void changedFlagChanged() {}
    };

    /** The extension includes its dot. The list starts empty, and the default preset is current. */
    PresetController (juce::File presetFolder, juce::String presetExtension, juce::String defaultPresetName);

    const juce::File& getFolder() const noexcept { return folder; }
    const juce::String& getExtension() const noexcept { return extension; }
    juce::File getPresetPath (const juce::String& name) const { return folder.getChildFile (name + extension); }
    juce::File getDefaultPresetPath() const { return getPresetPath (defaultName); }

    /** Lists the presets of each direct subfolder, and then the folder's own, all in natural order. */
    void rescan();
    juce::Array<juce::File> getPresetList() const;
    int getNumPresets() const { return getPresetList().size(); }

    /** Empty for an index outside the list. */
    juce::File getPresetFile (int index) const { return getPresetList()[index]; }

    /** It need not be listed, nor exist. */
    juce::File getCurrentPreset() const;

    /** -1 if it is not listed. */
    int getCurrentIndex() const { return getPresetList().indexOf (getCurrentPreset()); }

    /** Changing the preset also clears the changed flag, without a notification for that. */
    void setCurrentPreset (const juce::File& file, bool notify);
    void setCurrentIndex (int index, bool notify);

    bool isChanged() const;
    void setChanged (bool isNowChanged, bool notify);

    /** The current preset, relative to the folder, and the changed flag. A missing key leaves its part alone. */
    dsp1d::APropertySet getState() const;
    void setState (const dsp1d::APropertySet& state);

    /** True for a state of the shape that getState() gives: the preset's path as a string and the flag as a boolean. */
    static bool isWholeState (const dsp1d::APropertySet& state);

private:
    void postToListeners (void (Listener::*notification)());

    const juce::File folder;
    const juce::String extension, defaultName;

    mutable std::mutex lock;
    juce::Array<juce::File> presets;
    juce::File currentPreset;
    bool changed = false;
};
} // namespace agui
