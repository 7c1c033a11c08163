#pragma once

#include "eqmodel/eq/ViewModel.h"

namespace equi
{
/** What the curve panel knows of a press, until the release. Points are pixels from the plot's top left corner. */
struct MouseDragState
{
    enum class Mode
    {
        pending = 0,
        handles = 1,
        rectangle = 2
    };

    /** Anchors the drag. If it has a band, the selected band that is farthest from 0 dB on the point's side of that
        line leads it, so that no other overtakes the mouse. */
    void start (const EqViewModel&, juce::Point<float> point, int plotHeight);

    /** Takes the raw flags of a `juce::ModifierKeys`. True if `ctrl` changed. */
    bool updateCtrl (int modifierFlags) noexcept
    {
        const bool isHeld = (modifierFlags & juce::ModifierKeys::ctrlModifier) != 0;
        return std::exchange (ctrl, isHeld) != isHeld;
    }

    void updateRectangle (juce::Point<float> point) noexcept { rectangle = { startPoint, point }; }

    int band = noBand; ///< The one that was pressed, or made by the press.
    bool ctrl = false, wasSelected = false;
    Mode mode = Mode::pending;
    juce::Point<float> startPoint;
    BandParamKey reference;
    juce::Rectangle<float> rectangle;
};
} // namespace equi
