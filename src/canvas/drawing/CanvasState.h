#pragma once

#include "canvas/geometry/Shapes.h"
#include "canvas/gl/Colours.h"

/** Row-major, for row vectors: x' = x m0 + y m3 + m6 and y' = x m1 + y m4 + m7. */
using Matrix3x3 = std::array<float, 9>;

Matrix3x3 multiplyMatrix3x3 (const Matrix3x3& a, const Matrix3x3& b) noexcept;

/** How the canvas draws: one entry of its stack. Lengths are logical pixels. */
struct CanvasState
{
    CapStyle capStyle = CapStyle::butt;
    JoinStyle joinStyle = JoinStyle::bevel;
    float lineWidth = 1.0f;

    bool useGradient = false;
    scprivate::Rgba colour {}, gradColour1 {}, gradColour2 {};
    juce::Point<float> gradPoint1, gradPoint2; ///< Before the transform.

    float density = 1.0f; ///< Multiplies the rendering scale.
    Matrix3x3 transform { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    std::array<float, 4> dash { 1, 0, 0, 0 }; ///< Dash, gap, dash, gap. A dash alone is a solid line.

    juce::Point<float> transformed (juce::Point<float> p) const noexcept
    {
        const auto& m = transform;
        return { p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7] };
    }
};
