#pragma once

#include <array>
#include <cstddef>

namespace dsp1d
{
/** A function as straight lines between equally spaced points. Nothing allocates, so the audio thread may rebuild it.
 */
class SegmentTable
{
public:
    static constexpr int numPoints = 4096;

    template <typename Function>
    void build (double lowest, double highest, Function function) noexcept
    {
        lo = lowest;
        hi = highest;
        pointsPerUnit = (numPoints - 1) / (hi - lo);

        auto x0 = lo;
        auto v0 = function (x0);
        for (std::size_t k = 1; k < numPoints; ++k)
        {
            const auto x1 = static_cast<double> (k) / (numPoints - 1) * (hi - lo) + lo;
            const auto v1 = function (x1);
            const auto slope = (v1 - v0) / (x1 - x0);
            segments[k - 1] = { slope, v0 - slope * x0 };
            x0 = x1;
            v0 = v1;
        }
        segments[numPoints - 1] = segments[numPoints - 2];
    }

    /** Holds the end values outside the table. NaN reads as the low end, which `std::clamp` would not give. */
    double lookup (double x) const noexcept
    {
        x = x > lo ? x : lo;
        x = x < hi ? x : hi;
        const auto& segment = segments[static_cast<unsigned> (static_cast<int> ((x - lo) * pointsPerUnit))];
        return x * segment.slope + segment.intercept;
    }

private:
    struct Segment
    {
        double slope, intercept;
    };

    double lo = 0.0, hi = 0.0, pointsPerUnit = 0.0;
    std::array<Segment, numPoints> segments {};
};
} // namespace dsp1d
