/*
 * Copies the frequency limits and filter types from the settings for one kind of gesture, then
 * picks a type by comparing a frequency with the limits in ascending order. The lookup never goes
 * back to the settings, so later changes there need a new object.
 */
#include "eqmodel/eq/DefaultTypes.h"

namespace equi
{
using dsp1d::EQFilterType;

DefaultTypes::DefaultTypes (const Settings& settings, Gesture gesture)
    : lowerHz (settings.getFloat (Settings::lowerFreqHz)),
      lowHz (settings.getFloat (Settings::lowFreqHz)),
      highHz (settings.getFloat (Settings::highFreqHz)),
      higherHz (settings.getFloat (Settings::higherFreqHz))
{
    const auto typeOf = [&] (Settings::Key key)
    {
        constexpr int noType = -1;
        const int id = settings.getInt (key);
        return id == noType ? bell : EQFilterType (id);
    };

    const bool drags = gesture == Gesture::curveDrag;
    lower = typeOf (drags ? Settings::lowerFreqDefaultFilterByDragging : Settings::lowerFreqDefaultFilter);
    low = typeOf (drags ? Settings::lowFreqDefaultFilterByDragging : Settings::lowFreqDefaultFilter);
    high = typeOf (drags ? Settings::highFreqDefaultFilterByDragging : Settings::highFreqDefaultFilter);
    higher = typeOf (drags ? Settings::higherFreqDefaultFilterByDragging : Settings::higherFreqDefaultFilter);

    // For the other gestures `lowMidHz` stays 0 and both middle types stay bells, so a positive
    // frequency between the outer ranges gets a bell.
    if (gesture == Gesture::click)
    {
        lowMidHz = 1000.0f;
        lowMid = typeOf (Settings::lmfFreqDefaultFilter);
        highMid = typeOf (Settings::hmfFreqDefaultFilter);
    }
}

EQFilterType DefaultTypes::at (float hz) const noexcept
{
    // The first match wins, so the order decides where limits overlap. The two lower limits belong
    // to their range, and so do the two upper ones: exactly `highHz` gives `high`.
    if (hz <= lowerHz)
        return lower;
    if (hz <= lowHz)
        return low;
    if (hz <= lowMidHz)
        return lowMid;
    if (hz < highHz)
        return highMid;
    if (hz < higherHz)
        return high;

    // A NaN frequency fails each comparison and ends as a bell.
    return hz >= higherHz ? higher : bell;
}
} // namespace equi
