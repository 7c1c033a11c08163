#include "canvas/gl/Colours.h"

#include <algorithm>
#include <cmath>

namespace scprivate
{
Rgba toRgba (juce::Colour colour) noexcept
{
    return { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha() };
}

Hsva rgbaToHsva (const Rgba& colour) noexcept
{
    constexpr double tiny = 1.0e-10;
    using Four = std::array<double, 4>;

    // Two comparisons bring the largest channel to q[0] and the hue of its sector to q[2].
    const auto [r, g, b, alpha] = colour;
    const auto p = g >= b ? Four { g, b, 0.0, -1.0 / 3.0 } : Four { b, g, -1.0, 2.0 / 3.0 };
    const auto q = r >= p[0] ? Four { r, p[1], p[2], p[0] } : Four { p[0], p[1], p[3], r };
    const double chroma = q[0] - std::min (q[3], q[1]);

    return { float (std::abs (q[2] + (q[3] - q[1]) / (6.0 * chroma + tiny))), float (chroma / (q[0] + tiny)),
             float (q[0]), alpha };
}
} // namespace scprivate
