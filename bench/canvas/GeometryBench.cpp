#include "canvas/geometry/BandBuilder.h"
#include "support/Targets.h"

#include <benchmark/benchmark.h>

#include <cmath>

// What a frame of the EQ display costs before anything reaches the driver: 24 bells, each filled and stroked.

namespace
{
using namespace scprivate;

constexpr int numCurves = 24, fullWidth = 1100;
constexpr float zeroLine = 140.0f;

struct Curve
{
    std::vector<Vec2> points;
    FillPolygon columns;
};

/** A point for each pixel column, where the editor would first thin them out. */
Curve bell (int index, int width)
{
    Curve curve;

    for (int column = 0; column <= width; ++column)
    {
        const float x = float (column), offset = (x / float (width) - float (index) / numCurves) * 20.0f;
        const float y = zeroLine + (index % 2 == 0 ? 100.0f : -100.0f) / (1.0f + offset * offset);
        curve.points.emplace_back (x, y);
        curve.columns.push_back ({ x, zeroLine, y });
    }
    return curve;
}

void buildCurves (benchmark::State& state)
{
    std::vector<Curve> curves;
    for (int index = 0; index < numCurves; ++index)
        curves.push_back (bell (index, int (state.range (0))));

    BandBuilder bands;
    StrokeBuilder strokes;
    Mesh<Vec2> insides;
    StrokeMesh edges;

    for ([[maybe_unused]] auto iteration : state)
    {
        for (const auto& curve : curves)
        {
            bands.addPolygon (insides.clear(), edges.clear(), curve.columns, fringe);
            strokes.addPolyline (edges.clear(), curve.points, false, { .radius = 0.5f + fringe });
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (buildCurves)->Name ("build24Curves")->Arg (fullWidth / 4)->Arg (fullWidth)->Unit (benchmark::kMillisecond);

// The cost grows no faster than the width.
const bench::Target speedTarget { "build24Curves/1100", "build24Curves/275", 6.0 };
} // namespace
