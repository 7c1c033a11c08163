#pragma once

#include "gui/layers/ColorITag.h"
#include "gui/presets/PresetWidget.h"

// What the tone-matching panels have in common.
namespace eqmatchui
{
inline constexpr juce::uint32 panelArgb = 0xff0c1013;

miniwl::RefPtr<agui::ColorITag> makeRoundedFill (juce::Colour, float cornerRadius);

/** Tells the host which parameter the component controls. */
void markAsControlOf (juce::Component&, int hostIndex);

/** A preset widget reduced to a menu for loading and saving, and the list. */
class CompactPresetWidget : public agui::PresetWidget
{
public:
    static constexpr int standardWidth = 288, rowHeight = 18;

    /** `subject` follows "Load" and "Save" in the menu. */
    CompactPresetWidget (agui::PresetController&, const juce::String& subject, int menuWidth, FileHook load,
                         FileHook save);

    void setSavingEnabled (bool enabled) { fileMenu->setItemEnabled (saveItem, enabled, false); }

private:
    /** The layout hook, on every resize: the menu and the list only, in one row. */
    void setupPresetWidget (agui::PopUpMenu&, agui::ComboBox& list, agui::ITagButton& opener,
                            agui::ITagButton& previous, agui::ITagButton& next, const juce::String& subject,
                            int menuWidth);

    agui::PopUpMenu* fileMenu = nullptr;
};
} // namespace eqmatchui
