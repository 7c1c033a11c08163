#pragma once

#include "eq/design/SectionCascade.h"

// Designs that are looked up in a table of transfer functions.
namespace dsp1d::FilterDesign
{
struct AxisPosition
{
    int lower = 0, upper = 0;
    double weight = 0.0; ///< Of `upper`, 0 to 1.
};

enum class AxisScale
{
    logarithmic,
    linear
};

/**
    Clamps to the axis's ends. The upper neighbour is the first entry above the value, so the axis need not be strictly
    sorted.
*/
AxisPosition locateOnAxis (std::span<const double> axis, double value, AxisScale) noexcept;

/**
    Blends the four entries around a point of a grid: logarithmically along the first axis, linearly along the second.

    An entry is `entrySize` values, a numerator and then a denominator with the highest power first, and the second axis
    is the table's outer index. All entries must factor into cascades of the same shape.
*/
SectionCascade interpolateTable (std::span<const double> axis1, std::span<const double> axis2,
                                 std::span<const double> table, int entrySize, double value1, double value2);
} // namespace dsp1d::FilterDesign
