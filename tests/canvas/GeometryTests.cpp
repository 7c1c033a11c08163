/*
 * Checks the triangle meshes for lines, bands and outlines directly, without a window or a GL
 * context. Builders append to meshes that the caller owns; the helpers below build one mesh per
 * call and unfold it into plain numbers, so that two shapes can be compared or searched for values
 * that are not finite. Much of the input is awkward on purpose: repeated points, reversals,
 * infinities and curves that touch.
 */
#include "canvas/geometry/BandBuilder.h"
#include "canvas/geometry/ShapeMeshes.h"
#include "support/AllocationGuard.h"

#include <gmock/gmock.h>

namespace
{
using namespace scprivate;
constexpr float infinity = std::numeric_limits<float>::infinity(), notANumber = std::numeric_limits<float>::quiet_NaN();

StrokeMesh stroke (const std::vector<Vec2>& points, bool closed = false, JoinStyle join = JoinStyle::bevel)
{
    StrokeMesh mesh;
    StrokeBuilder().addPolyline (mesh, points, closed, { 2.0f, CapStyle::round, join });
    return mesh;
}

// Follows the indices, so that two meshes are equal if they draw the same triangles in the same
// order, however their vertices are stored. An index out of range throws.
std::vector<std::array<float, 4>> contents (const StrokeMesh& mesh)
{
    std::vector<std::array<float, 4>> corners;
    for (const auto index : mesh.indices)
    {
        const auto& v = mesh.vertices.at (index);
        corners.push_back ({ v.position.x, v.position.y, v.distance, v.progress });
    }
    return corners;
}

bool isFinite (const StrokeMesh& mesh)
{
    // The sum is finite only if none of its terms is infinite or NaN, so one test covers all four.
    return std::ranges::all_of (contents (mesh), [] (auto v) { return std::isfinite (v[0] + v[1] + v[2] + v[3]); });
}

TEST (StrokeGeometry, ALineWhoseEndsCoincideIsALoop)
{
    const auto loop = stroke ({ { 0, 0 }, { 10, 0 }, { 0, 10 } }, true);
    EXPECT_EQ (contents (stroke ({ { 0, 0 }, { 10, 0 }, { 0, 10 }, { 0, 0 } })), contents (loop));
    // A segment has 6 vertices and a bevel 3. A loop of three points has three of both and no
    // caps.
    EXPECT_EQ (loop.vertices.size(), 3u * (6 + 3));
}

TEST (StrokeGeometry, RepeatedPointsAndNonNumbersChangeNothing)
{
    // Once the point with the NaN is dropped, the second { 10, 0 } follows the first and must go
    // as a repeat too.
    EXPECT_EQ (contents (stroke ({ { 0, 0 }, { 0, 0 }, { 10, 0 }, { 5, notANumber }, { 10, 0 }, { 0, 10 } })),
               contents (stroke ({ { 0, 0 }, { 10, 0 }, { 0, 10 } })));
    EXPECT_TRUE (stroke ({ { 3, 3 }, { 3, 3 } }).isEmpty());
    EXPECT_TRUE (stroke ({}).isEmpty());
}

TEST (StrokeGeometry, ReversalsAndInfinitePeaksStayFinite)
{
    for (const auto join : { JoinStyle::miter, JoinStyle::round, JoinStyle::bevel })
    {
        EXPECT_TRUE (isFinite (stroke ({ { 0, 0 }, { 10, 0 }, { 5, 0 } }, false, join)));
        EXPECT_TRUE (isFinite (stroke ({ { 0, 0 }, { 1, infinity }, { 2, 0 } }, false, join)));
    }
}

TEST (StrokeGeometry, TheCountIsExactWhenEveryBendIsSharpAndGentleBendsGetNoJoin)
{
    for (const bool closed : { false, true })
    {
        for (const auto join : { JoinStyle::miter, JoinStyle::round, JoinStyle::bevel })
        {
            const auto mesh = stroke ({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, closed, join);
            // The count is given the number of points but not their places, so it has to assume a
            // join at every bend. The square's right angles make that exact.
            const auto count = countStrokeGeometry (4, CapStyle::round, join, closed);
            EXPECT_EQ (mesh.vertices.size(), count.vertices);
            EXPECT_EQ (mesh.indices.size(), count.indices);
        }
    }

    // A bend of about 17 degrees needs no join, one of 25 degrees does.
    EXPECT_EQ (stroke ({ { 0, 0 }, { 10, 0 }, { 20, 3 } }).vertices.size(), 2u * (6 + 7));
    // Two segments of 6 and two round caps of 7 make 26 vertices; the sharper bend adds a bevel of
    // 3.
    EXPECT_EQ (stroke ({ { 0, 0 }, { 10, 0 }, { 20, 4.7f } }).vertices.size(), 2u * (6 + 7) + 3);
}

TEST (BandGeometry, RunsArePinchedAtCrossingsAndBrokenWhereTheCurvesRunTogether)
{
    const auto columnsOf = [] (const FillPolygon& polygon)
    {
        Mesh<Vec2> inside;
        StrokeMesh outline;
        BandBuilder().addPolygon (inside, outline, polygon, 0.71f);
        EXPECT_TRUE (isFinite (outline));

        std::vector<float> xs;
        // The vertices come in pairs, one pair to a column, so every second one gives the columns'
        // places.
        for (size_t i = 0; i < inside.vertices.size(); i += 2)
            xs.push_back (inside.vertices[i].x);
        return xs;
    };

    using testing::ElementsAre;
    // The gap goes from 1 to -3 and is zero after a quarter of the way, so a column is added at x
    // = 2.
    EXPECT_THAT (columnsOf ({ { 0, 0, 1 }, { 8, 0, -3 } }), ElementsAre (0, 2, 8));
    // Points where the curves meet stay only as the ends of an open stretch: 1 and 3 around 2, and
    // 5 before 6. Points 0 and 4 have no open neighbour and go.
    EXPECT_THAT (
        columnsOf ({ { 0, 5, 5 }, { 1, 5, 5 }, { 2, 0, 5 }, { 3, 5, 5 }, { 4, 5, 5 }, { 5, 5, 5 }, { 6, 0, 5 } }),
        ElementsAre (1, 2, 3, 5, 6));
    // The column with the NaN is left out, while the infinite one stays and must still give a
    // finite outline.
    EXPECT_THAT (columnsOf ({ { 0, 0, 1 }, { 1, 0, notANumber }, { 2, 0, infinity } }), ElementsAre (0, 2));
    EXPECT_THAT (columnsOf ({ { 0, 5, 5 }, { 1, 6, 6 } }), ElementsAre());
    EXPECT_THAT (columnsOf ({ { 0, 0, 5 } }), ElementsAre());
}

TEST (BandGeometry, BuildingTheSameShapeAgainAllocatesNothing)
{
    FillPolygon polygon;
    for (float x = 0; x < 500; ++x)
        polygon.push_back ({ x, 50 * std::sin (x / 3), 0 });

    BandBuilder builder;
    Mesh<Vec2> inside;
    StrokeMesh outline;
    // The first build lets the buffers grow, so it has to come before the guard starts to count.
    builder.addPolygon (inside, outline, polygon, 0.71f);

    const test::AllocationGuard guard;
    builder.addPolygon (inside.clear(), outline.clear(), polygon, 0.71f);
    EXPECT_EQ (guard.count(), 0);
}

TEST (ShapeGeometry, ARectanglesDashesStartAtItsTopLeftAndMeetAtItsBottomRight)
{
    StrokeMesh ring;
    buildRectRing (ring, { 0, 0, 30, 20 }, 1.0f, RingInside::hollow);

    // Progress runs from the top left along both ways round: 30 at the top right, 20 at the bottom
    // left, and 30 + 20 = 50 by either way at the bottom right.
    for (const auto& vertex : ring.vertices)
        EXPECT_EQ (vertex.progress, (vertex.position.x > 15 ? 30 : 0) + (vertex.position.y > 10 ? 20 : 0));
}

TEST (ShapeGeometry, ATriangleWithCoincidingCornersAddsNothing)
{
    StrokeMesh mesh;
    buildTriangleRing (mesh, { { { 1, 1 }, { 1, 1 }, { 5, 9 } } }, 0.71f);
    buildTriangleRing (mesh, { { { 1, 1 }, { 5, 9 }, { 5, 9 } } }, 0.71f);
    EXPECT_TRUE (mesh.isEmpty());
}
} // namespace
