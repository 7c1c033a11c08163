/*
 * Turns ids and decibels into one of the gain ranges and lists the grid levels of each. Row i of
 * the table belongs to eqRanges[i], so both must change together.
 */
#include "eqmodel/eq/EqRange.h"

#include <algorithm>

namespace equi
{
namespace
{
constexpr int defaultRange = 12;

// For each range, padded with zeros.
constexpr std::array<std::array<float, 6>, eqRanges.size()> levelsAboveZero { {
    { 3, 2, 1 },
    { 6, 5, 4, 3, 2, 1 },
    { 12, 9, 6, 3 },
    { 18, 15, 12, 9, 6, 3 },
    { 22, 18, 12, 9, 6, 3 },
    { 30, 20, 10 },
} };

std::size_t placeOf (int range) noexcept
{
    return std::size_t (std::ranges::find (eqRanges, range) - eqRanges.begin());
}
} // namespace

float eqRangeFromIndex (int id) noexcept
{
    return float (placeOf (id) < eqRanges.size() ? id : defaultRange);
}

int eqRangeFromValue (float db) noexcept
{
    // The limits are midpoints, and a tie goes to the wider range: 20 gives 22, while 19.9 gives
    // 18.
    for (std::size_t i = 0; i + 1 < eqRanges.size(); ++i)
        if (db < float (eqRanges[i] + eqRanges[i + 1]) / 2.0f)
            return eqRanges[i];

    return eqRanges.back();
}

std::vector<float> gridLevelsFor (int range)
{
    // A number that is no range throws here.
    const auto& row = levelsAboveZero.at (placeOf (range));
    std::vector<float> levels (row.begin(), std::ranges::find (row, 0.0f));

    // Mirrors from the smallest up: 3, 2, 1 is followed by -1, -2, -3.
    for (auto i = levels.size(); i-- > 0;)
        levels.push_back (-levels[i]);

    return levels;
}
} // namespace equi
