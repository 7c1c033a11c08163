#pragma once

#include "gui/layers/ImageITag.h"
#include "gui/layers/SwitchStateITag.h"
#include "gui/style/Color.h"

#include <memory>

/** The editor's look: its images and small texts, decoded once and shared by every editor of the process.

    The public layers are shared as they are, so leave them unchanged. Each factory builds a new layer around shared
    parts, which its caller may round, border and switch. The texts take the font that is the default at first use:
    see `useEditorFont`. Message thread.
*/
class SkinResources
{
public:
    using ImageLayer = miniwl::RefPtr<agui::ImageITag>;
    using MouseLayer = miniwl::RefPtr<agui::MouseStateITag>;
    using SwitchLayer = miniwl::RefPtr<agui::SwitchStateITag>;

    static const SkinResources& instance();
    ~SkinResources();

    /** Makes the editor's font the default of the toolkit and of JUCE's own widgets, for the whole process, and
        JUCE's default look the one that draws its alert boxes whole (see AlertLook.h). */
    static void useEditorFont();

    /** The double-density image "/NAME@2x.png" with its alpha multiplied by `opacity`. */
    static ImageLayer loadScaledIcon (const juce::String& name, float opacity);

    // Colours
    static constexpr juce::uint32 windowColour = 0xff101010, panelColour = 0xff181c1f;
    static constexpr juce::uint32 roomColour = 0xff26c37c, nonLinColour = 0xff62b9ff;
    static juce::Colour lightTextColour() { return juce::Colour (0xffe1e1e2); }
    static juce::Colour greyTextColour() { return juce::Colour (0xff737373); }

    /** Black or white, whichever reads on the colour. */
    static juce::Colour contrastTextColour (juce::Colour background);

    /** A slot's colour while the slot is switched off. */
    static juce::Colour fadedColour (juce::Colour colour) { return colour.withAlpha (0.4f); }

    // Anywhere
    agui::ITagPtr makePanelBackground() const; ///< the panel colour with `panelShadow`
    MouseLayer makeButtonBackground (agui::CornerRadii radii = {}) const;
    MouseLayer makeKnobBackground() const;

    // The top bar
    MouseLayer makeFileMenuIcon() const;
    MouseLayer makeExportIcon() const;
    MouseLayer makeExportTextStyle() const;
    MouseLayer makeUndoIcon() const;
    MouseLayer makeRedoIcon() const;
    SwitchLayer makeAbSwitchStyle() const; ///< on is A
    MouseLayer makeCopyTextStyle() const;
    MouseLayer makeMakerLogoStyle() const;
    SwitchLayer makeBypassIcon() const;
    SwitchLayer makeBypassBackground() const;
    SwitchLayer makeDoublerText() const;
    SwitchLayer makeDoublerBackground() const;
    SwitchLayer makeStereoInText() const;
    SwitchLayer makeStereoInBackground() const;
    SwitchLayer makeRoomText() const;
    SwitchLayer makeRoomBackground() const;
    SwitchLayer makeNonLinText() const;
    SwitchLayer makeNonLinBackground() const;

    // Slots, in the list and on the mixer
    SwitchLayer makeSlotColourTag (juce::Colour slotColour) const;
    SwitchLayer makePowerIcon (juce::Colour slotColour) const;
    SwitchLayer makeEnableBackground() const;
    SwitchLayer makeMuteText() const;
    SwitchLayer makeMuteBackground() const;
    SwitchLayer makeSoloText() const;
    SwitchLayer makeSoloBackground() const;
    SwitchLayer makePhaseInvertIcon() const;
    MouseLayer makeMissingIrIcon() const;

    // The browser
    MouseLayer makeSettingsButtonStyle() const;
    MouseLayer makeWarningButtonStyle() const;
    MouseLayer makeClearButtonStyle() const;

    // The tabs of the EQ view
    SwitchLayer makeEqPanelBackground() const;
    SwitchLayer makeEqPowerIcon() const;
    miniwl::RefPtr<agui::SwitchStateColor> makeEqPanelColours() const;

    const agui::Shadow panelShadow;
    const ImageLayer productLogo, aboutForeground, closeWindowIcon, mixerBackground;
    const ImageLayer searchIcon, dirFold, dirExpand, plusIcon;
    const MouseLayer plainButtonBackground;

private:
    struct Parts;

    SkinResources();

    const std::unique_ptr<const Parts> parts;
};
