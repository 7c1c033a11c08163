#include "eqeditor/match/CurveShape.h"
#include "processor/ProcessorFixture.h"
#include "support/MessagePump.h"

#include <future>

using namespace test;
using namespace eqmatchui;

namespace
{
constexpr int numBins = er3::EQMatcher::numBins;

/** Puts a level in dB at minus its number of pixels, and the points one pixel apart. */
constexpr CurveShape::Mapping levelsAsPixels { .pixelsPerPoint = 1.0f,
                                               .yAtZeroDb = 0.0f,
                                               .pixelsPerDb = 1.0f,
                                               .right = float (VMGuts::numPoints - 1),
                                               .bottom = 2000.0f };

class CurveShapeThreads : public ProcessorFixture
{
protected:
    CurveShapeThreads()
    {
        startLinear();
        viewModel.setMargins (1473, 20, 20);
    }

    /** Waits until the view model has taken the matcher's new curves. */
    void load (Side side, double levelDb)
    {
        const int seen = viewModel.sideChangeCounter (side);
        const auto file =
            writeIR (side == Side::target ? "Target.ref_preset" : "Source.ref_preset", { Signal (numBins, levelDb) });
        ASSERT_TRUE (presets.loadReferenceSpectrumFile (file, side));
        ASSERT_TRUE (pumpUntil ([&] { return viewModel.sideChangeCounter (side) != seen; }));
    }

    /** Where a flat curve's line starts. */
    static float shownLevel (const CurveShape& shape) { return -shape.line().points.at (0).y; }

    VMGuts& viewModel = processor.getEqMatchViewModel();
    PresetFolders& presets = processor.getEqMatchPresets();
};
} // namespace

TEST_F (CurveShapeThreads, EachShapeShowsItsOwnCurve)
{
    load (Side::target, -20.0);
    load (Side::source, -5.0);
    const float matchedDb = float (processor.getEqMatcher().getMatchCurve()[0][numBins / 2]);
    ASSERT_GT (std::abs (matchedDb + 20.0f), 1.0f);
    ASSERT_GT (std::abs (matchedDb + 5.0f), 1.0f);

    CurveShape target { Side::target, 0.1f }, source { Side::source, 0.1f },
        matched { CurveShape::MatchedCurve {}, 0.1f };

    for (const auto& [shape, levelDb] : { std::pair { &target, -20.0f }, { &source, -5.0f }, { &matched, matchedDb } })
    {
        shape->update (viewModel, levelsAsPixels);
        EXPECT_NEAR (shownLevel (*shape), levelDb, 0.01f);
    }
}

// A frame that finds the curve locked draws the old shape, and the next one catches up however long ago it changed.
TEST_F (CurveShapeThreads, AChangeFoundLockedIsDrawnByTheNextFrame)
{
    load (Side::target, -20.0);
    CurveShape shape { Side::target, 0.1f };
    const auto drawFrame = [&] { shape.update (viewModel, levelsAsPixels); };
    drawFrame();
    load (Side::target, -30.0);

    {
        const juce::ScopedWriteLock busy (processor.getViewModel().getLock());
        std::async (std::launch::async, drawFrame).get();
        EXPECT_NEAR (shownLevel (shape), -20.0f, 0.01f);
    }

    std::async (std::launch::async, drawFrame).get();
    EXPECT_NEAR (shownLevel (shape), -30.0f, 0.01f);
}
