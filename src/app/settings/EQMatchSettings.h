#pragma once

#include "app/settings/TableSettings.h"

namespace eqmatchui
{
/** The settings of the EQ-match editor. Its knob keys follow those of the common settings. */
class Settings : public unst::TableSettings
{
public:
    enum Key : int
    {
        fineTuningControlType = 0,    ///< A `unst::ModifierKeyCode`.
        knobDoubleClickAction = 1,    ///< A `unst::KnobDoubleClickAction`.
        knobClickToDefaultModkey = 2, ///< A `unst::ModifierKeyCode`.
        backgroundTopColour = 3,
        backgroundCentreColour = 4,
        backgroundBottomColour = 5,
        backgroundCentrePercentage = 6,
        matchedResultLineColour = 7,
        matchedResultLineThickness = 8,
        targetColour = 9,
        sourceColour = 10,
        outputSpectrumFillColour = 11,
        outputSpectrumBottomFillColour = 12,
        outputSpectrumLineColour = 13,
        outputSpectrumLineThickness = 14,
        outputSpectrumTopColourPercentage = 15,
        axisLineCentreColour = 16,
        axisLineBoundsColour = 17,
        axisLineVerticalCentrePercentage = 18,
        axisLineHorizontalCentrePercentage = 19,
        sourceTargetSpectrumLineThickness = 20,
        freqCutColour = 21,
        maskColourOne = 22,
        maskColourTwo = 23,
        numKeys
    };

    Settings();

    static bool isThemeKey (int key) noexcept;

    void setFineTuningControlType (int value, bool notify) { changeInt (fineTuningControlType, value, notify); }
    void setKnobDoubleClickAction (int value, bool notify) { changeInt (knobDoubleClickAction, value, notify); }
    void setKnobClickToDefaultModkey (int value, bool notify) { changeInt (knobClickToDefaultModkey, value, notify); }
};
} // namespace eqmatchui
