#pragma once

#include "eqeditor/eq/PanelOptions.h"
#include "eqmodel/eq/EditController.h"

namespace equi
{
/** Whether the system clipboard holds copied bands. */
bool clipboardHoldsBands();

/** The curve panel's two context menus, and what their items do. Message thread. */
class PanelMenus
{
public:
    /** The items that are not band types. A type's id is its own plus one, and plus `flatBandBase` for 0 dB. */
    enum ItemId : int
    {
        addFlatBandHeader = -4,
        addBandHeader = -3,
        flatBandBase = 1000,
        cut = 1076,
        copy = 1077,
        paste = 1079,
        remove = 1082,
        pasteInverted = 1084,
        pasteInPlace = 1085,
        pasteInPlaceInverted = 1086
    };

    /** The menus take their scale from the panel. */
    PanelMenus (juce::Component& panel, EqViewModel&, EditController&, const PanelOptions&);

    /** Offers to add a band with these values. */
    void showBackgroundMenu (juce::Point<int> screenPosition, float hz, float gainDb);

    /** Offers to change the selection, of which `band` is the one under the mouse. */
    void showBandMenu (juce::Point<int> screenPosition, int band);

private:
    void buildMenus (const PanelOptions&);
    void buildBackgroundMenu (const PanelOptions&);
    void buildBandMenu (const PanelOptions&);

    void onBackgroundMenuResult (int id);
    void onBandMenuResult (int id);

    void addBand (EQFilterType, float gainDb);
    void copySelectedBands() const;
    void pasteFromClipboard (bool inverted, std::optional<float> position);

    /** Pastes the bands of a copy, once its prefix is gone; nothing for text that does not parse. */
    void pasteJson (const juce::String& json, bool inverted, std::optional<float> position);

    juce::Component& owner;
    EqViewModel& viewModel;
    EditController& editController;
    const bool pasteEnabled;

    agui::PopUpMenu backgroundMenu, bandMenu;
    int bandMenuBand = noBand;
    float clickFrequency = 0.0f, clickGain = 0.0f;
};
} // namespace equi
