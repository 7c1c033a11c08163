#pragma once

#include <vector>

namespace dsp1d
{
/** The principal branch of the Lambert W function, the w with w·exp(w) = x, for x ≥ -1/e. */
double lambertW0 (double x) noexcept;

/** The current through a diode and a series resistance, scaled so that it starts at 0 and ends with slope 1.
    It never changes once made, so any number of threads may read it.
*/
struct DiodeCurveTable
{
    /** Interpolates; 0 below the table, and a straight line above it. */
    double lookup (double x) const noexcept;

    double lo, hi, invRange, endSlope;
    std::vector<double> values;
};

/** Tabulates `count` points from `lo` up to one step short of `hi`, for ideality `n` and thermal voltage `vt`. */
DiodeCurveTable makeDiodeCurveTable (double lo, double hi, int count, double n, double vt);
} // namespace dsp1d
