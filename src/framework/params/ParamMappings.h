#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

/** The curves between a normalised number `n` and a real value `v`. Each has a `toReal` and its inverse. */
namespace dsp1d::parammapping
{
inline double clampUnit (double x) noexcept
{
    return std::clamp (x, 0.0, 1.0);
}

struct Linear
{
    double min, max;

    double toReal (double n) const noexcept { return min + (max - min) * clampUnit (n); }
    double toNormalised (double v) const noexcept { return (std::clamp (v, min, max) - min) / (max - min); }
};

/** Two straight segments that meet at n = 0.5. */
struct Centred
{
    double min, centre, max;

    double toReal (double n) const noexcept
    {
        return n > 0.5 ? Linear { centre, max }.toReal (2.0 * n - 1.0) : Linear { min, centre }.toReal (2.0 * n);
    }

    double toNormalised (double v) const noexcept
    {
        return v > centre ? 0.5 * (1.0 + Linear { centre, max }.toNormalised (v))
                          : 0.5 * Linear { min, centre }.toNormalised (v);
    }
};

/** A power curve through the centre at n = 0.5, flattest at the end nearer to the centre. */
class Skewed
{
public:
    Skewed (double min, double centre, double max) noexcept : range { min, max }
    {
        const double centreShare = range.toNormalised (centre);
        mirrored = centreShare > 0.5;
        exponent = std::log (mirrored ? 1.0 - centreShare : centreShare) / std::log (0.5);
    }

    double toReal (double n) const noexcept { return range.toReal (bend (clampUnit (n), exponent)); }
    double toNormalised (double v) const noexcept { return bend (range.toNormalised (v), 1.0 / exponent); }

private:
    double bend (double x, double k) const noexcept { return mirrored ? 1.0 - std::pow (1.0 - x, k) : std::pow (x, k); }

    Linear range;
    bool mirrored;
    double exponent;
};

/** Equal ratios for equal travel. */
struct Logarithmic
{
    double min, max;

    /** Keeps the logarithm finite in a range that starts at 0. */
    double offset() const noexcept { return min == 0.0 ? 0.0631 : 0.0; }

    double toReal (double n) const noexcept
    {
        const double o = offset(), x = clampUnit (n);
        return std::clamp (std::pow (min + o, 1.0 - x) * std::pow (max + o, x) - o, min, max);
    }

    double toNormalised (double v) const noexcept
    {
        const double o = offset();
        return clampUnit (std::log2 ((std::clamp (v, min, max) + o) / (min + o)) / std::log2 ((max + o) / (min + o)));
    }
};

/** A logarithmic range above 1, with a zone at one end in which the real value is n itself. */
struct LogarithmicWithOff
{
    static constexpr double offZone = 0.05, onZone = 0.95;

    Logarithmic range;
    bool offAtTop;

    double onStart() const noexcept { return offAtTop ? 0.0 : offZone; }

    double toReal (double n) const noexcept
    {
        const bool off = offAtTop ? n > onZone : n < offZone;
        return off ? n : range.toReal ((n - onStart()) / onZone);
    }

    double toNormalised (double v) const noexcept { return v <= 1.0 ? v : onZone * range.toNormalised (v) + onStart(); }
};

struct Scaled
{
    double scale;

    double toReal (double n) const noexcept { return scale * n; }
    double toNormalised (double v) const noexcept { return v / scale; }
};

struct Bipolar
{
    double scale;

    double toReal (double n) const noexcept { return (2.0 * clampUnit (n) - 1.0) * scale; }
    double toNormalised (double v) const noexcept { return (std::clamp (v / scale, -1.0, 1.0) + 1.0) * 0.5; }
};

/** A linear gain, straight in decibels on either side of unity and straight in gain over the tail at the bottom. */
struct GainRange
{
    double rangeDb, tail;

    /** The gain at a share of the range, from -1 to 1. */
    double gainAt (double share) const noexcept { return std::pow (10.0, share * rangeDb / 20.0); }

    double toReal (double n) const noexcept
    {
        const double b = Bipolar { 1.0 }.toReal (n), c = b + 1.0;

        if (b >= 0.0)
            return gainAt (b);

        return c > tail ? gainAt ((c - tail) / (1.0 - tail) - 1.0) : gainAt (-1.0) * c / tail;
    }

    double toNormalised (double gain) const noexcept
    {
        if (gain < gainAt (-1.0))
            return Bipolar { 1.0 }.toNormalised (gain * tail / gainAt (-1.0) - 1.0);

        const double share = 20.0 * std::log10 (gain) / rangeDb;
        return Bipolar { 1.0 }.toNormalised (share >= 0.0 ? share : share * (1.0 - tail));
    }
};

/** Straight lines through ascending points. The first and the last line go on beyond the ends. */
struct PiecewiseLinear
{
    std::vector<double> normalisedPoints, realPoints;

    double toReal (double n) const noexcept { return interpolate (normalisedPoints, realPoints, n); }
    double toNormalised (double v) const noexcept { return interpolate (realPoints, normalisedPoints, v); }

    static double interpolate (const std::vector<double>& xs, const std::vector<double>& ys, double x) noexcept
    {
        std::size_t i = 1;

        while (i + 1 < xs.size() && x > xs[i])
            ++i;

        return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    }
};
} // namespace dsp1d::parammapping
