#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace scprivate
{
/** Red, green, blue and alpha in 0..1, not premultiplied. */
using Rgba = std::array<float, 4>;

/** Hue in turns, saturation, value and alpha. */
using Hsva = std::array<float, 4>;

Rgba toRgba (juce::Colour colour) noexcept;

/** The same conversion as the shaders' rgb2hsv(). */
Hsva rgbaToHsva (const Rgba& colour) noexcept;
} // namespace scprivate
