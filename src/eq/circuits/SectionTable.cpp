/*
 * Finds a design between the points of a grid of transfer functions. Both values are first turned
 * into two neighbouring indices and a weight. The four entries at those indices are then factored
 * and blended as cascades, so sections are mixed and not raw coefficients.
 */
#include "eq/circuits/SectionTable.h"

#include "eq/design/Factoring.h"

#include <algorithm>
#include <cmath>

namespace dsp1d::FilterDesign
{
namespace
{
/** The cascade of entry (`index2`, `index1`) of a table whose rows hold `rowLength` entries. */
SectionCascade tableEntryCascade (std::span<const double> table, int rowLength, int entrySize, int index2, int index1)
{
    // With six values per entry and rows of ten, entry (2, 3) starts at 6 · (3 + 10 · 2) = 138.
    const auto entry = table.subspan (std::size_t (entrySize)
                                          * (std::size_t (index1) + std::size_t (rowLength) * std::size_t (index2)),
                                      std::size_t (entrySize));
    return polynomialsToCascade (entry.first (entry.size() / 2), entry.last (entry.size() / 2));
}
} // namespace

AxisPosition locateOnAxis (std::span<const double> axis, double value, AxisScale scale) noexcept
{
    // After this the first entry is never above the value, so `above - 1` stays inside the axis,
    // which must not be empty.
    value = std::clamp (value, axis.front(), axis.back());

    const auto above = std::ranges::find_if (axis, [value] (double entry) { return entry > value; });
    const auto lower = above - 1, upper = above == axis.end() ? lower : above;
    AxisPosition position { int (lower - axis.begin()), int (upper - axis.begin()) };

    // Equal neighbours, as at the axis's end, keep weight 0, which avoids dividing by zero. For
    // 200 between 100 and 400 the weight is 0.5 logarithmically and 0.33 linearly.
    if (*upper - *lower >= 1e-6)
        position.weight = scale == AxisScale::linear ? (value - *lower) / (*upper - *lower)
                                                     : std::log (value / *lower) / std::log (*upper / *lower);

    return position;
}

SectionCascade interpolateTable (std::span<const double> axis1, std::span<const double> axis2,
                                 std::span<const double> table, int entrySize, double value1, double value2)
{
    const auto inner = locateOnAxis (axis1, value1, AxisScale::logarithmic);
    const auto outer = locateOnAxis (axis2, value2, AxisScale::linear);

    const auto entryAt = [&] (int index2, int index1)
    { return tableEntryCascade (table, int (axis1.size()), entrySize, index2, index1); };

    const auto rowAt = [&] (int index2) {
        return SectionCascade::interpolate (entryAt (index2, inner.lower), entryAt (index2, inner.upper), inner.weight);
    };
    return SectionCascade::interpolate (rowAt (outer.lower), rowAt (outer.upper), outer.weight);
}
} // namespace dsp1d::FilterDesign
