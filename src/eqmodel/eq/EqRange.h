#pragma once

#include <array>
#include <vector>

namespace equi
{
/** How far the gain axis can reach to either side, in dB. The numbers also serve as ids. */
inline constexpr std::array eqRanges { 3, 6, 12, 18, 22, 30 };

/** An id that is none of the ranges gives 12 dB. */
float eqRangeFromIndex (int id) noexcept;

/** The range nearest to a number of decibels. */
int eqRangeFromValue (float db) noexcept;

/** The levels that get a grid line in one of the ranges, from the top down. 0 dB is not among them. */
std::vector<float> gridLevelsFor (int range);
} // namespace equi
