/*
 * Draws shapes with the canvas into a small black window and compares the pixels with results
 * worked out by geometry. A test hands display.render a painter, gets the frame back, and measures
 * it by single pixels, by lit area, or by ink, the summed brightness that stands for covered area.
 * Painting in half-transparent white shows whether a pixel was covered twice. The last test needs
 * no display, as it looks only at the canvas's stack of states.
 */
#include "TestDisplay.h"

#include <numbers>

namespace
{
using namespace test;
using juce::Colours::blue, juce::Colours::red, juce::Colours::white;
using testing::ElementsAre;
using Area = juce::Rectangle<int>;
constexpr float pi = std::numbers::pi_v<float>;

struct CanvasDrawing : testing::Test
{
    TestDisplay display;
};

TEST_F (CanvasDrawing, AThinLineSharesItsInkBetweenRowsAlongTheCubic)
{
    // At 20.5 the line is centred on row 20 and fills it. At 20.0 it lies on the border of rows 19
    // and 20, which get 157 each, more than the 127 of an even split.
    const std::pair<float, std::array<int, 3>> cases[] { { 20.5f, { 0, 255, 0 } },
                                                         { 20.0f, { 157, 157, 0 } },
                                                         { 20.25f, { 91, 208, 0 } } };
    for (const auto& [y, rows] : cases)
    {
        const auto frame = display.render (
            [y = y] (SimpleCanvas& c) {
                c.strokePolyline ({ { { 10, y }, { 90, y } } });
            });
        EXPECT_THAT ((std::array { frame.at (50, 19), frame.at (50, 20), frame.at (50, 21) }),
                     ElementsAre (isNear (rows[0]), isNear (rows[1]), isNear (rows[2])))
            << y;
    }
}

TEST_F (CanvasDrawing, ATranslucentLineIsBlendedOnceWhereItCrossesItselfButTwiceUnderTheNext)
{
    // The second and third legs cross the first, and the sharp turns make neighbouring legs
    // overlap at the joins.
    const Polyline zigzag { { { 10, 10 }, { 200, 113 }, { 207, 9 }, { 13, 131 }, { 90, 170 } } };
    const auto brightest = [&] (JoinStyle join, int calls)
    {
        const auto paint = [&] (SimpleCanvas& c)
        {
            c.translate (200, 30);
            c.setColour (white.withAlpha (0.5f));
            c.setLineWidth (6);
            c.setStrokeStyle1 (join);
            // Each call is blended as a whole: one gives 255 * 0.5 = 127, and a second adds half
            // of what is left, 127 + 64 = 191.
            for (int call = 0; call < calls; ++call)
                c.strokePolyline (zigzag);
        };
        return display.render (paint).brightest();
    };

    for (const auto join : { JoinStyle::bevel, JoinStyle::round, JoinStyle::miter })
        EXPECT_THAT (brightest (join, 1), isNear (127));

    EXPECT_THAT (brightest (JoinStyle::bevel, 2), isNear (191));
}

TEST_F (CanvasDrawing, CapsAndJoinsCoverTheirGeometricAreas)
{
    // Two legs of 100 at a right angle. With a miter they cover as much as a straight line would.
    // Round caps are halves of an octagon. The cubic adds a little ink along slanted edges.
    constexpr float r = 10.0f, mitred = 200 * 2 * r, tolerance = 10;
    // An octagon with corners at distance r covers 2 * sqrt (2) * r * r, here 283, where a full
    // disc would cover 314.
    constexpr float octagon = 2 * std::numbers::sqrt2_v<float> * r * r;
    // The outer corner is a square of r by r. A mitre fills it, a bevel leaves out half of it
    // (50), and a round join all but a quarter disc (21.5). Square caps add r * 2r at both ends,
    // 400 in all.
    const std::tuple<CapStyle, JoinStyle, float> cases[] { { CapStyle::butt, JoinStyle::miter, mitred },
                                                           { CapStyle::butt, JoinStyle::bevel, mitred - r * r / 2 },
                                                           { CapStyle::butt, JoinStyle::round,
                                                             mitred - r * r * (1 - pi / 4) },
                                                           { CapStyle::square, JoinStyle::miter, mitred + 4 * r * r },
                                                           { CapStyle::round, JoinStyle::miter, mitred + octagon } };

    for (const auto& testCase : cases)
    {
        // The second leg turns down and then up, so that the outside of the bend falls once on
        // either side of the line.
        for (const float endY : { 210.0f, 10.0f })
        {
            const auto paint = [&] (SimpleCanvas& c)
            {
                c.setLineWidth (2 * r);
                c.setStrokeStyle0 (std::get<0> (testCase));
                c.setStrokeStyle1 (std::get<1> (testCase));
                c.strokePolyline ({ { { 50, 110 }, { 150, 110 }, { 150, endY } } });
            };
            EXPECT_NEAR (display.render (paint).ink(), std::get<2> (testCase), tolerance) << &testCase - cases;
        }
    }
}

TEST_F (CanvasDrawing, DashesFollowTheRoute)
{
    const auto frame = display.render (
        [] (SimpleCanvas& c)
        {
            c.setDashPattern (3, 2);
            // The point at x = 12 lies inside the first dash, which covers 10 to 12. The pattern
            // must run on across it: a restart there would light column 13.
            c.strokePolyline ({ { { 10, 20.5f }, { 12, 20.5f }, { 90, 20.5f } } });
        });

    for (int x = 10; x < 90; ++x)
        EXPECT_THAT (frame.at (x, 20), isNear ((x - 10) % 5 < 3 ? 255 : 0)) << x;
}

TEST_F (CanvasDrawing, ASnappedOutlineLiesOnWholePixelsInsideItsRectangle)
{
    const auto frame = display.render (
        [] (SimpleCanvas& c) {
            // The second rectangle has no width and must leave no mark, or the lit area below
            // would reach past x = 100.
            c.strokeRects ({ { 10.3f, 20.4f, 50.0f, 30.3f }, { 100, 100, 0, 50 } }, true);
        });

    EXPECT_THAT ((std::array { frame.at (9, 35), frame.at (10, 35), frame.at (11, 35) }), ElementsAre (0, 255, 0));
    EXPECT_THAT ((std::array { frame.at (30, 49), frame.at (30, 50), frame.at (30, 51) }), ElementsAre (0, 255, 0));
    EXPECT_TRUE (Area (9, 19, 52, 33).contains (frame.litArea()));
}

TEST_F (CanvasDrawing, GridsMarkCrossingsAndFadeTowardsTheBorders)
{
    const float xs[] { 50.5f, 220.5f }, ys[] { 100.5f };

    const auto marks = display.render ([&] (SimpleCanvas& c) { c.strokeGrid (xs, ys, 4.5f); });
    // An arm of 4.5 around 50.5 covers columns 46 to 54, and around 220.5 it ends at 225, hence a
    // width of 225 - 46 = 179.
    EXPECT_EQ (marks.litArea(), Area (46, 96, 179, 9));
    // A mark is 9 pixels across and 9 down with the shared centre counted once, which makes 17.
    EXPECT_NEAR (marks.ink(), 2 * 17, 0.1);

    const auto lines = display.render (
        [&] (SimpleCanvas& c)
        {
            // The gradient's end point sets the size of the fading bands, 41 at the sides and 84
            // at the bottom. Column 20 is then at 20.5 / 41, one half, and row 178 at 41.5 / 84,
            // which gives 126.
            c.setLinearGradient (juce::Colours::black, {}, white, { 41, 84 });
            c.drawEqGrid (xs, ys);
        });
    EXPECT_EQ (lines.at (120, 100), 255);
    EXPECT_THAT (lines.at (20, 100), isNear (128));
    EXPECT_THAT (lines.at (220, 10), isNear (128)) << "the band at the top is a quarter as high";
    EXPECT_THAT (lines.at (220, 178), isNear (126));
}

TEST_F (CanvasDrawing, ABandCoversItsAreaExactlyOnce)
{
    FillPolygon underSine, acrossSine;
    for (float x = 20; x <= 420; ++x)
    {
        const float y = 100 + 40 * std::sin (2 * pi * (x - 20) / 200);
        // A point holds x and the two heights between which the band is filled. Here the lower
        // edge stays clear of the sine, whose two whole periods average out to a height of 100.
        underSine.push_back ({ x, y, 200 });
        // Here the edge is the sine's own centre line, so the two curves swap sides at the
        // crossings and both halves must be filled.
        acrossSine.push_back ({ x, y, 100 });
    }

    const std::pair<std::vector<FillPolygon>, double> cases[] {
        { { underSine }, 400 * 100 },
        { { acrossSine }, 400 * 40 * 2 / pi },
        { { { { 20, 50, 150 }, { 220, 150, 50 } } }, 200 * 100 / 2 },
        { { { { 20, 50, 150 }, { 60, 50, 150 } }, {}, { { 300, 50, 150 }, { 360, 50, 150 } } }, 100 * 100 }
    };

    for (const auto& testCase : cases)
    {
        const auto frame = display.render (
            [&] (SimpleCanvas& c)
            {
                c.setColour (white.withAlpha (0.5f));
                c.fillPolygons (testCase.first);
            });
        // The tolerance is one percent of the expected ink. Half-transparent paint gives half the
        // area as ink, and a pixel covered twice would reach 191, above the limit of 129 below.
        EXPECT_NEAR (frame.ink(), testCase.second / 2, testCase.second / 200) << &testCase - cases;
        EXPECT_LE (frame.brightest(), 129) << &testCase - cases;
    }
}

TEST_F (CanvasDrawing, RectanglesTrianglesAndDiscsCoverTheirAreas)
{
    const auto rect = display.render (
        [] (SimpleCanvas& c) {
            // A rectangle without width or with a negative height draws nothing, as the lit area
            // confirms.
            c.fillRects ({ { 10, 10, 100, 50 }, { 200, 10, 0, 50 }, { 200, 100, 50, -20 } });
        });
    EXPECT_NEAR (rect.ink(), 5000, 2);
    EXPECT_EQ (rect.litArea(), Area (10, 10, 100, 50));
    // Smoothing takes a little off the corner pixel: 54 of 255, or about 0.2 pixels of ink, which
    // the tolerance above allows for.
    EXPECT_THAT (rect.at (10, 10), isNear (201));

    const auto triangles = display.render (
        [] (SimpleCanvas& c)
        {
            c.fillTriangle ({ 10, 10 }, { 110, 20 }, { 30, 90 });
            c.fillTriangles (
                { { { { 210, 10 }, { 230, 90 }, { 310, 20 } } }, { { { 0, 200 }, { 50, 200 }, { 90, 200 } } } });
        });
    // Both triangles cover 3900, though their corners run in opposite directions. The third has
    // its corners on one line and adds nothing.
    EXPECT_NEAR (triangles.ink(), 100 * 80 - 10 * 20, 4);

    const auto disc = display.render (
        [] (SimpleCanvas& c)
        {
            c.translate (100, 50);
            c.fillCircle ({ 0, 10 }, 20);
        });
    EXPECT_NEAR (disc.ink(), pi * 20 * 20, 2);
    EXPECT_EQ (disc.litArea(), Area (80, 40, 40, 40));
}

TEST_F (CanvasDrawing, AFilledRectangleGetsItsOutlineInOnePass)
{
    const auto frame = display.render (
        [] (SimpleCanvas& c)
        {
            // The outline is centred on the edge, so a width of 2 around x = 10 covers columns 9
            // and 10, and the fill shows from 11.
            c.setLineWidth (2);
            c.strokeFillRects ({ { 10, 10, 50, 30 } }, red, blue);
        });

    EXPECT_THAT (frame.rgb (8, 25), isColour (0, 0, 0));
    EXPECT_THAT (frame.rgb (9, 25), isColour (255, 0, 0));
    EXPECT_THAT (frame.rgb (10, 25), isColour (255, 0, 0));
    EXPECT_THAT (frame.rgb (11, 25), isColour (0, 0, 255));
}

TEST_F (CanvasDrawing, GradientsMixInHsvAndMoveWithTheOrigin)
{
    const auto middle = [&] (juce::Colour from, juce::Colour to, float length)
    {
        const auto paint = [&] (SimpleCanvas& c)
        {
            // The half pixel puts the centre of column 200, at 200.5, exactly 100 from the
            // gradient's start, the middle of a length of 200.
            c.translate (100.5f, 0);
            c.setLinearGradient (from, {}, to, { length, 0 });
            c.fillRect ({ 0, 0, 200, 50 });
        };
        return display.render (paint).rgb (200, 25);
    };

    // From red at 0 degrees to blue at 240 the shorter way leads through 300, magenta at full
    // brightness. A mix in RGB would give (128, 0, 128).
    EXPECT_THAT (middle (red, blue, 200), isColour (255, 0, 255));
    EXPECT_THAT (middle (white, blue, 200), isColour (128, 128, 255)) << "a grey takes the other's hue";
    // Past its end a gradient keeps the last colour, and one without length keeps the first.
    EXPECT_THAT (middle (red, blue, 50), isColour (0, 0, 255));
    EXPECT_THAT (middle (red, blue, 0), isColour (255, 0, 0));
    EXPECT_THAT (middle (blue, blue, 200), isColour (0, 0, 255));
}

TEST_F (CanvasDrawing, TheBackgroundBlendsAtItsTopAndBottomOnly)
{
    const auto frame = display.render (
        [] (SimpleCanvas& c) {
            // A share of 0.2 makes bands 40 high. The top at 0.5 puts the centre of row 20 at 20,
            // halfway through the band, where red and blue give magenta.
            c.fillEqBackground ({ 0, 0.5f, 100, 200 }, red, blue, juce::Colour (0, 255, 0), 0.2f);
        });

    EXPECT_THAT (frame.rgb (50, 20), isColour (255, 0, 255));
    EXPECT_THAT (frame.rgb (50, 100), isColour (0, 0, 255));
    EXPECT_THAT (frame.rgb (50, 180), isColour (0, 255, 255));
}

TEST_F (CanvasDrawing, NothingIsDrawnOutsideAFrame)
{
    const auto frame = display.render (
        [] (SimpleCanvas& c)
        {
            c.endFrame();
            c.strokePolyline ({ { { 10, 10 }, { 90, 90 } } });
            c.fillPolygon ({ { 10, 10, 90 }, { 90, 10, 90 } });
            c.fillCircle ({ 50, 50 }, 20);
            // The painter is called inside a frame, so it has to leave one open again.
            c.beginFrame();
        });
    EXPECT_EQ (frame.brightest(), 0);
}

TEST (CanvasStateStack, RestoringUndoesChangesButNeverDropsTheFirstState)
{
    SimpleCanvas canvas;
    canvas.translate (10, 20);
    {
        const auto saved = canvas.scopedSave();
        canvas.translate (1, 2);
        canvas.setLineWidth (5);
        // Translations add up: 10 + 1 + 100 = 111 and 20 + 2 + 100 = 122.
        EXPECT_EQ (canvas.getState().transformed ({ 100, 100 }), juce::Point<float> (111, 122));
    }
    // The scope has already undone its own save, so only the first state is left and this call
    // must keep it.
    canvas.restore();

    EXPECT_EQ (canvas.getState().lineWidth, 1.0f);
    EXPECT_EQ (canvas.getState().transformed ({}), juce::Point<float> (10, 20));
}
} // namespace
