#pragma once

#include "app/settings/EQSettings.h"
#include "eq/design/EQFilterType.h"

namespace equi
{
/** The types that the settings give to new bands, by frequency. A copy, so any thread may keep one.
    A settings file can name any number as a type.
*/
class DefaultTypes
{
public:
    enum class Gesture
    {
        click,    ///< A click on empty space.
        hint,     ///< What the pointer announces for a click: the same, but always a bell in the middle ranges.
        curveDrag ///< A drag away from a total curve.
    };

    DefaultTypes() = default;
    DefaultTypes (const Settings&, Gesture);

    dsp1d::EQFilterType at (float hz) const noexcept;

private:
    static constexpr auto bell = dsp1d::EQFilterType::bell;

    float lowerHz = 0.0f, lowHz = 0.0f, lowMidHz = 0.0f, highHz = 0.0f, higherHz = 0.0f;
    dsp1d::EQFilterType lower = bell, low = bell, lowMid = bell, highMid = bell, high = bell, higher = bell;
};
} // namespace equi
