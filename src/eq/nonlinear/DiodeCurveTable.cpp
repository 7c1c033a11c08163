#include "eq/nonlinear/DiodeCurveTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp1d
{
double lambertW0 (double x) noexcept
{
    constexpr int maxIterations = 20;

    // Halley's method, from the series round the branch point or from the asymptote.
    auto w = x < -0.25 ? std::sqrt (std::max (0.0, 2.0 * (std::numbers::e * x + 1.0))) - 1.0 : std::log1p (x);
    if (x > 3.0)
        w -= std::log (w);

    for (int i = 0; i < maxIterations && w > -1.0; ++i)
    {
        const auto e = std::exp (w);
        const auto error = w * e - x;
        const auto step = error / (e * (w + 1.0) - (w + 2.0) * error / (2.0 * w + 2.0));
        w -= step;

        // Convergence is cubic, so what is left after a step this small is below the rounding error.
        if (std::abs (step) <= 1e-8 * std::abs (w))
            break;
    }
    return w;
}

DiodeCurveTable makeDiodeCurveTable (double lo, double hi, int count, double n, double vt)
{
    const auto step = (hi - lo) / count;

    // The Shockley law with a series resistance, in closed form.
    std::vector<double> y (static_cast<std::size_t> (count));
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = n * vt * lambertW0 (std::exp ((static_cast<double> (i) * step + lo) / (n * vt) - 1.0));

    const auto lastSlope = [&] { return (y.back() - y[y.size() - 2]) / step; };
    const auto slope = lastSlope();
    const auto first = y.front() / slope;
    for (auto& value : y)
        value = value / slope - first;

    return { lo, hi, 1.0 / (hi - lo), lastSlope(), std::move (y) };
}

double DiodeCurveTable::lookup (double x) const noexcept
{
    if (x >= hi)
        return (x - hi) * endSlope + values.back();

    const auto count = static_cast<double> (values.size());
    const auto position = std::min (count - 1.0, std::max (0.0, (x - lo) * invRange * count));
    const auto below = static_cast<std::size_t> (position);
    const auto above = std::min (below + 1, values.size() - 1);
    return (values[above] - values[below]) * (position - static_cast<double> (below)) + values[below];
}
} // namespace dsp1d
