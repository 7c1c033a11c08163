#pragma once

#include "app/settings/EQSettings.h"

namespace equi
{
/** Which of the modifier keys that the user chose for the EQ editor are held, and what the wheel is set to change. */
struct ModifierState
{
    /** Takes the raw flags of a `juce::ModifierKeys`. True if any field changed. */
    bool update (const Settings& settings, int modifierFlags)
    {
        const auto isHeld = [&] (Settings::Key key) { return (settings.getInt (key) & modifierFlags) != 0; };
        const auto before = *this;

        fine = isHeld (Settings::fineTuningControlType);
        lockX = isHeld (Settings::handleDragLockXModkey);
        yNotGain = isHeld (Settings::handleDragYNotGainModkey);
        invertWheel = isHeld (Settings::handleWheelInvertActionModkey);
        wheelBellParam = settings.getInt (Settings::handleWheelBellAdjustParam);
        wheelShelfParam = settings.getInt (Settings::handleWheelShelfAdjustParam);
        return *this != before;
    }

    bool operator== (const ModifierState&) const = default;

    bool fine = false;        ///< A drag moves a tenth as far.
    bool lockX = false;       ///< A drag leaves the frequency alone.
    bool yNotGain = false;    ///< A vertical drag changes Q.
    bool invertWheel = false; ///< The wheel changes the slope in place of Q, and the other way round.
    int wheelBellParam = 0, wheelShelfParam = 0; ///< 0 is Q, anything else the slope.
};
} // namespace equi
