#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

/* Numbers as stored text, and special values. None of it depends on the host's locale. Any thread. */
namespace miniwl
{
/** A short decimal text that reads back as exactly this value: "0.1", "100.0", "1.5e-7", "1e21". Both zeros give
    "0.0", and so do NaN and the infinities, which stored text has no way to say. */
juce::String doubleToShortestString (double value);

/** The number at the start of the text, correctly rounded, or 0. */
double textToDouble (const char* text) noexcept;

inline float frameworkStringToFloat (const juce::String& text) noexcept
{
    return text.getFloatValue();
}

constexpr float negativeInfinityFloat() noexcept
{
    return -std::numeric_limits<float>::infinity();
}

/** Marks a value that is not set. */
constexpr double quietNaN() noexcept
{
    return std::numeric_limits<double>::quiet_NaN();
}

inline bool isFiniteValue (double value) noexcept
{
    return std::isfinite (value);
}
} // namespace miniwl
