#pragma once

#include "app/WarningBox.h"
#include "app/settings/EQMatchSettings.h"
#include "app/settings/EQSettings.h"
#include "app/settings/SettingsImpl.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** All the settings of one plug-in instance. Message thread.

    They are read from "CommonSettings.json" once, and every committed change in any section rewrites that file. Other
    instances keep their own values, and the last save wins. A file that holds anything that can't be read, from
    damaged text to a member of another version, is moved aside by the first save rather than replaced.

    A notified change of a knob key is copied to the EQ-match section. If it gives fine-tuning and click-to-default the
    same modifier key, the other of the two loses its key.
*/
class MvlSettings : public mvl::SettingsImpl
{
public:
    MvlSettings();
    ~MvlSettings() override;

    equi::Settings& eqSettings() noexcept { return eq; }
    const equi::Settings& eqSettings() const noexcept { return eq; }
    eqmatchui::Settings& eqMatchSettings() noexcept { return eqMatch; }
    const eqmatchui::Settings& eqMatchSettings() const noexcept { return eqMatch; }

    /** Reads a settings or theme file. Keys that it lacks keep their values. One that can't be read changes nothing,
        and gives false. */
    bool loadFromFile (const juce::File& file, bool notify);

    /** Creates the folder. On failure the old file stays whole, the user is warned, and the result is false. */
    bool saveToFile (const juce::File& file, bool themeOnly) const;
    void saveCommonSettings() const;

    /** Resets all three sections. */
    void resetAll (bool notify) override;

    /** How the user learns of a failed save. */
    std::function<void (const juce::String& title, const juce::String& message)> warn = unst::showWarningBox;

private:
    class Guts;

    void read (const rapidjson::Value& root, bool notify);
    bool readsWhole (const rapidjson::Value& root) const;
    void warnOfFailedSave (const juce::File& file) const;

    equi::Settings eq;
    eqmatchui::Settings eqMatch;
    std::unique_ptr<Guts> guts;
    mutable bool fileMayNeedMovingAside = false;
};
