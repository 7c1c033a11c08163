#pragma once

#include "browser/settings/widgets/KeyFollower.h"
#include "gui/buttons/ITagButton.h"
#include "gui/labels/FreeTypeLabel.h"

namespace unst
{
/** Sets some keys back to their defaults, with one save. It shows only while there is something to reset. */
class ResetButton : public agui::ITagButton
{
public:
    static constexpr int side = 15;

    ResetButton (SettingsBase& sectionToReset, std::vector<int> keysToReset);

private:
    void clicked() override;

    SettingsBase& section;
    const std::vector<int> keys;
    KeyFollower follower;
};

enum class ResetMode
{
    button = 0,
    emptyColumn = 1,
    noColumn = 2
};

/** A row of the settings dialog: a caption, the subclass's editor, and a reset button for the row's keys.

    A row shows what its section holds, whoever changed it, and showing never stores anything. The user's edits are
    stored at once, with notification. Message thread only.
*/
class WidgetBase : public juce::Component
{
public:
    /** A caption width of 0 lets the editor start at the left edge. */
    WidgetBase (const juce::String& caption, int captionWidth, SettingsBase& section, std::vector<int> keys,
                ResetMode resetMode);

    SettingsBase& getSettings() const noexcept { return settings; }
    const std::vector<int>& getKeys() const noexcept { return editedKeys; }

    void resized() override;

protected:
    /** The subclass owns the editor. */
    void setEditor (juce::Component& newEditor);

    /** Calls the function now, and at each change of the row's keys. */
    void showValueWith (std::function<void()> show) { follower.follow (settings, editedKeys, std::move (show)); }

private:
    SettingsBase& settings;
    const std::vector<int> editedKeys;
    const int captionColumnWidth;
    const bool reservesResetColumn;
    agui::FreeTypeLabel captionLabel;
    std::unique_ptr<ResetButton> resetButton;
    SafePointer<juce::Component> editor;
    KeyFollower follower;
};
} // namespace unst
