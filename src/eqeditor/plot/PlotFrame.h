#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace equi
{
/** Where the plot lies in a panel, and how positions on it (0 to 1, across and upwards) become the panel's pixels. */
struct PlotFrame
{
    /** Free to the left, to the right and above. The strip of frequency labels at the bottom is as high. */
    static constexpr int margin = 20;

    int width = 0, height = 0, bottomMargin = 0;

    int plotWidth() const noexcept { return width - 2 * margin; }
    int plotHeight() const noexcept { return height - bottomMargin - margin; }

    float toX (float position) const noexcept { return margin + float (plotWidth()) * position; }
    float toY (float position) const noexcept { return margin + float (plotHeight()) * (1.0f - position); }
    float centreY() const noexcept { return toY (0.5f); }

    float fromX (float x) const noexcept { return plotWidth() < 1 ? 0.5f : (x - margin) / float (plotWidth()); }
    float fromY (float y) const noexcept
    {
        return plotHeight() < 1 ? 0.5f : 1.0f - (y - margin) / float (plotHeight());
    }

    /** Counted from the plot's top left corner. */
    static juce::Point<float> inPlot (juce::Point<float> point) noexcept { return point.translated (-margin, -margin); }

    /** The nearest point on the plot, its edges included. */
    juce::Point<float> clamped (juce::Point<float> point) const noexcept
    {
        return { std::max (toX (0.0f), std::min (point.x, toX (1.0f))),
                 std::max (toY (1.0f), std::min (point.y, toY (0.0f))) };
    }

    /** The position of every x from 0 to the width. */
    std::vector<float> columnPositions() const
    {
        std::vector<float> positions;

        for (int x = 0; x <= width; ++x)
            positions.push_back (fromX (float (x)));

        return positions;
    }

    bool operator== (const PlotFrame&) const = default;
};
} // namespace equi
