#pragma once

#include <algorithm>

namespace dsp1d::ResponseFold
{
/** Where the fold must hold a response, in Hz of the new rate. */
struct FoldBands
{
    static constexpr double sixth = 1.122462048309373; // 2^(1/6)
    static constexpr double halfSixth = 1.059463094359295;

    double targetRate, fileNyquist;
    double timingTop; // below it the phase counts as much as the level
    double heardTop;  // the highest centre of a sixth-octave band that is heard may lie up to here
    double fitTop;    // the upper edge of the highest sixth-octave band that is heard, or the top of what is heard
    double shapedTop; // the upper edge of the highest band whose centre lies below the timing band's top

    FoldBands (double newRate, double nyquist) : targetRate (newRate), fileNyquist (nyquist)
    {
        constexpr double lowestHz = 80, audibleTopHz = 20000, shapeTopHz = 16000;
        constexpr double keptNyquistShare = 0.95, timingNyquistShare = 0.75;
        heardTop = std::min (audibleTopHz, keptNyquistShare * fileNyquist);
        double centre = lowestHz;

        while (centre * sixth <= heardTop)
            centre *= sixth;

        fitTop = std::min (std::max (centre * halfSixth, heardTop), fileNyquist);
        timingTop = std::min (shapeTopHz, timingNyquistShare * fileNyquist);

        for (centre = lowestHz; centre * sixth < timingTop;)
            centre *= sixth;

        shapedTop = std::min (centre * halfSixth, fitTop);
    }
};
} // namespace dsp1d::ResponseFold
