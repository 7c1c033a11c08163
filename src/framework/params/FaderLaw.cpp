#include "framework/params/FaderLaw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dsp1d
{
namespace
{
/** A stretch of the travel, in percent from the top, over which the level falls along a straight line. */
struct Segment
{
    double start, end, startDb, dbPerPercent;

    constexpr double dbAt (double travel) const noexcept { return startDb - dbPerPercent * (travel - start); }
    constexpr double travelAt (double db) const noexcept { return start + (startDb - db) / dbPerPercent; }
};

constexpr std::array<Segment, 4> segments {
    { { 0.0, 48.0, 12.0, 0.5 }, { 48.0, 84.0, -12.0, 1.0 }, { 84.0, 96.0, -48.0, 1.5 }, { 96.0, 99.9, -66.0, 24.0 } }
};

constexpr double fullTravel = 100.0;

// Below the last segment the gain itself falls along a straight line, so that the bottom is true silence.
constexpr double tailLength = fullTravel - segments.back().end;
constexpr double tailTopDb = segments.back().dbAt (segments.back().end);

double dbToGain (double db) noexcept
{
    return std::exp (std::numbers::ln10 * db / 20.0);
}

double travelOfGain (double gain) noexcept
{
    if (gain > 0.0)
    {
        const double db = 20.0 * std::log (gain) / std::numbers::ln10;

        for (const auto& segment : segments)
            if (db > segment.dbAt (segment.end))
                return segment.travelAt (db);
    }

    return fullTravel - gain / dbToGain (tailTopDb) * tailLength;
}
} // namespace

double gainToKnobPercent (double gain) noexcept
{
    return std::clamp ((fullTravel - travelOfGain (gain)) / fullTravel, 0.0, 1.0);
}

double knobPercentToGain (double position) noexcept
{
    const double travel = std::max (fullTravel - fullTravel * position, 0.0);

    for (const auto& segment : segments)
        if (travel < segment.end)
            return dbToGain (segment.dbAt (travel));

    return dbToGain (tailTopDb) * (fullTravel - travel) / tailLength;
}
} // namespace dsp1d
