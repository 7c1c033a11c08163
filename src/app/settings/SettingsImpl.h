#pragma once

#include "app/settings/TableSettings.h"

namespace mvl
{
/** The plug-in's own settings: scale, knobs, the meter, the IR display, the mixer and the last export. */
class SettingsImpl : public unst::TableSettings
{
public:
    enum Key : int
    {
        globalScaleLevel = 0,         ///< 0 to 4 for 100 % to 200 %, in steps of 25 %.
        fineTuningControlType = 1,    ///< A `unst::ModifierKeyCode`.
        knobDoubleClickAction = 2,    ///< A `unst::KnobDoubleClickAction`.
        knobClickToDefaultModkey = 3, ///< A `unst::ModifierKeyCode`.
        currentThemeData = 4,         ///< The theme chooser's state, as JSON text.
        levelmeter5Colour = 5,
        levelmeter4Colour = 6,
        levelmeter3Colour = 7,
        levelmeter2Colour = 8,
        levelmeter1Colour = 9,
        levelmeter0Colour = 10,
        levelmeterMinDb = 11,
        irDisplayMinDb = 12,
        irDisplayMaxDb = 13,
        irStrokeWidth = 14,
        irFillAlpha = 15,
        cab0IrStrokeColour = 16, ///< The curve of slot n has this key plus n.
        cab1IrStrokeColour = 17,
        cab2IrStrokeColour = 18,
        cab3IrStrokeColour = 19,
        cab4IrStrokeColour = 20,
        cab5IrStrokeColour = 21,
        cab6IrStrokeColour = 22,
        cab7IrStrokeColour = 23,
        mixerPanelFontColour = 24,
        mixerPanelShapeStrokeColour = 25,
        mixerPanelDashedlineStrokeColour = 26,
        exportFs = 27,        ///< 0 for the project's rate, then 44.1, 48, 88.2, 96 and 192 kHz.
        exportIrSize = 28,    ///< 1024 samples times 2 to this power.
        exportChannel = 29,   ///< 0 mono, 1 stereo.
        exportBitDepth = 30,  ///< 0 to 2 for 16, 24 and 32 bits.
        exportSaveState = 31, ///< The export also saves a preset.
        numKeys
    };

    SettingsImpl();

    static bool isThemeKey (int key) noexcept;

    juce::String getCurrentThemeData() const { return getString (currentThemeData); }

    /** Each setter that changes its key notifies when asked to, and tells the owner. */
    void setCurrentThemeData (const juce::String& json, bool notify)
    {
        commit (store (currentThemeData, json), currentThemeData, notify);
    }

    void setFineTuningControlType (int value, bool notify) { changeInt (fineTuningControlType, value, notify); }
    void setKnobClickToDefaultModkey (int value, bool notify) { changeInt (knobClickToDefaultModkey, value, notify); }

    void setLevelmeter5Colour (std::uint32_t argb, bool notify) { changeColour (levelmeter5Colour, argb, notify); }
    void setLevelmeter4Colour (std::uint32_t argb, bool notify) { changeColour (levelmeter4Colour, argb, notify); }
    void setLevelmeter3Colour (std::uint32_t argb, bool notify) { changeColour (levelmeter3Colour, argb, notify); }
    void setLevelmeter2Colour (std::uint32_t argb, bool notify) { changeColour (levelmeter2Colour, argb, notify); }
    void setLevelmeter1Colour (std::uint32_t argb, bool notify) { changeColour (levelmeter1Colour, argb, notify); }
    void setLevelmeter0Colour (std::uint32_t argb, bool notify) { changeColour (levelmeter0Colour, argb, notify); }

    void setExportFs (int value, bool notify) { changeInt (exportFs, value, notify); }
    void setExportIrSize (int value, bool notify) { changeInt (exportIrSize, value, notify); }
    void setExportChannel (int value, bool notify) { changeInt (exportChannel, value, notify); }
    void setExportBitDepth (int value, bool notify) { changeInt (exportBitDepth, value, notify); }
    void setExportSaveState (bool value, bool notify) { changeBool (exportSaveState, value, notify); }
};
} // namespace mvl
