#pragma once

#include "core/containers/Array.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// What the canvas draws. Coordinates are logical pixels from the top left corner, with y growing downwards.

/** Stroked as a loop if `closed` is set or its ends coincide. Points that are not numbers are left out. */
struct Polyline
{
    std::vector<juce::Point<float>> points;
    bool closed = false;
};

using PolygonList = basekit::Array<Polyline>;

/** At x, the span between y1 and y2, in either order. */
struct FillColumn
{
    float x = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

/** The area between two curves, as columns in increasing x. */
using FillPolygon = std::vector<FillColumn>;

struct CircleItem
{
    float radius = 0.0f;
    juce::Point<float> centre;
};

using TriangleItem = std::array<juce::Point<float>, 3>;

/** One line of text. It is placed by its area but not clipped to it, so an empty area serves as an anchor. */
struct TextRun
{
    juce::String text;
    juce::Rectangle<float> area;
    juce::Justification justification = juce::Justification::topLeft;
};

enum class CapStyle : int
{
    butt = 0,
    round = 1,
    square = 2
};

enum class JoinStyle : int
{
    miter = 0,
    round = 1,
    bevel = 2
};
