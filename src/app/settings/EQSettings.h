#pragma once

#include "app/settings/TableSettings.h"

namespace equi
{
/** The settings of the EQ editor. A "default filter" is the type, in the band menu's numbering, of a band that is made
    in that frequency range. */
class Settings : public unst::TableSettings
{
public:
    enum Key : int
    {
        spectrumResolution = 0,
        spectrumSpeed = 1,
        spectrumRange = 2, ///< In dB.
        spectrumTilt = 3,
        showInputSpectrum = 4,
        showOutputSpectrum = 5,
        uiCentreFreqHz = 6,
        axisLineType = 7, ///< 0 grid, 1 cross.
        showMouseAxis = 8,
        showMouseAdjustLine = 9,
        showSelectedBandAdjustLine = 10,
        showSelectedBandParam = 11,
        selectedBandParamFontColour = 12,
        fineTuningControlType = 13,    ///< A `unst::ModifierKeyCode`.
        handleDragLockXModkey = 14,    ///< Holds the frequency during a drag.
        handleDragYNotGainModkey = 15, ///< Makes a vertical drag adjust Q.
        handleWheelUpQIncrWhenGainPositive = 16,
        handleWheelUpQIncrWhenGainNegative = 17,
        handleWheelBellAdjustParam = 18,
        handleWheelShelfAdjustParam = 19,
        handleWheelInvertActionModkey = 20, ///< Makes the wheel adjust the slope.
        lowFreqHz = 21,                     ///< The low range reaches up to here.
        lowFreqDefaultFilter = 22,
        lowFreqDefaultFilterByDragging = 23,
        lowerFreqHz = 24, ///< The lower range reaches up to here.
        lowerFreqDefaultFilter = 25,
        lowerFreqDefaultFilterByDragging = 26,
        highFreqHz = 27, ///< The high range starts here.
        highFreqDefaultFilter = 28,
        highFreqDefaultFilterByDragging = 29,
        higherFreqHz = 30, ///< The higher range starts here.
        higherFreqDefaultFilter = 31,
        higherFreqDefaultFilterByDragging = 32,
        eqRange = 33, ///< The view's gain range, in dB.
        lmfFreqDefaultFilter = 34,
        hmfFreqDefaultFilter = 35,
        inputSpectrumFillColour = 36,
        inputSpectrumBottomFillColour = 37,
        inputSpectrumLineColour = 38,
        inputSpectrumLineThickness = 39,
        inputSpectrumTopColourPercentage = 40,
        outputSpectrumFillColour = 41,
        outputSpectrumBottomFillColour = 42,
        outputSpectrumLineColour = 43,
        outputSpectrumLineThickness = 44,
        outputSpectrumTopColourPercentage = 45,
        backgroundTopColour = 46,
        backgroundCentreColour = 47,
        backgroundBottomColour = 48,
        backgroundCentrePercentage = 49,
        wholeEqLineColour = 50,
        leftLineColour = 51,
        rightLineColour = 52,
        midLineColour = 53,
        sideLineColour = 54,
        wholeEqLineThickness = 55,
        axisLineCentreColour = 56,
        axisLineBoundsColour = 57,
        axisLineVerticalCentrePercentage = 58,
        axisLineHorizontalCentrePercentage = 59,
        band0Colour = 60, ///< Band n has this key plus n.
        band1Colour = 61,
        band2Colour = 62,
        band3Colour = 63,
        band4Colour = 64,
        band5Colour = 65,
        band6Colour = 66,
        band7Colour = 67,
        band8Colour = 68,
        band9Colour = 69,
        band10Colour = 70,
        band11Colour = 71,
        band12Colour = 72,
        band13Colour = 73,
        band14Colour = 74,
        band15Colour = 75,
        band16Colour = 76,
        band17Colour = 77,
        band18Colour = 78,
        band19Colour = 79,
        band20Colour = 80,
        band21Colour = 81,
        band22Colour = 82,
        band23Colour = 83,
        band24Colour = 84,
        band25Colour = 85,
        band26Colour = 86,
        band27Colour = 87,
        band28Colour = 88,
        band29Colour = 89,
        band30Colour = 90,
        band31Colour = 91,
        bandSelectedFillOpacity = 92,
        bandSelectedLineOpacity = 93,
        bandNormalFillOpacity = 94,
        bandNormalLineOpacity = 95,
        mouseDragRectangleFillColour = 96,
        mouseDragRectangleBoundsColour = 97,
        mouseInfoFontColour = 98,
        linesUnderMouseColour = 99,
        freqAxisFontColour = 100,
        showBandsIndex = 101,
        defaultStereoMode = 102,
        newBandStereoMode = 103,
        enableCtrlRightClickDeleteBandShortcut = 104,
        numKeys
    };

    Settings();

    static bool isThemeKey (int key) noexcept;

    void setEqRange (float decibels, bool notify) { changeFloat (eqRange, decibels, notify); }
};
} // namespace equi
