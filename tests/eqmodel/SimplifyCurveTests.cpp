/*
 * Checks which indices survive when a curve is thinned: exact lists for small inputs, then the
 * error bound itself on a random walk.
 */
#include "eqmodel/SimplifyCurve.h"
#include "support/Signals.h"

#include <gmock/gmock.h>

#include <numeric>

using equi::simplifyCurve;
using testing::ElementsAre;

TEST (SimplifyCurve, KeepsShortCurvesWholeAndOnlyTheEndsOfALine)
{
    std::vector<float> line (1000);
    std::iota (line.begin(), line.end(), 0.0f);

    EXPECT_THAT (simplifyCurve ({}, 0.1f, 128), ElementsAre());
    EXPECT_THAT (simplifyCurve (std::span (line).first (4), 0.1f, 128), ElementsAre (0, 1, 2, 3));
    EXPECT_THAT (simplifyCurve (line, 0.1f, 128), ElementsAre (0, 999));
    // The last argument of 1 leaves one inner point, even though index 2 is then 2/3 off the line
    // from 1 to 4, well beyond 0.1.
    EXPECT_THAT (simplifyCurve (std::vector { 0.0f, 1.0f, 0.0f, 1.0f, 0.0f }, 0.1f, 1), ElementsAre (0, 1, 4));
}

TEST (SimplifyCurve, NoDroppedPointOfARandomWalkIsOffByTheTolerance)
{
    const auto steps = test::noise (1474, 3, 0.1);
    std::vector<float> walk (steps.size());
    std::partial_sum (steps.begin(), steps.end(), walk.begin());

    const auto kept = simplifyCurve (walk, 0.1f, 128);
    // Without this, a result that kept every point would pass the check below.
    EXPECT_LT (kept.size(), walk.size() / 2);

    for (std::size_t k = 1; k < kept.size(); ++k)
        for (unsigned a = kept[k - 1], b = kept[k], i = a; i < b; ++i)
            ASSERT_NEAR (walk[i], std::lerp (walk[a], walk[b], float (i - a) / float (b - a)), 0.1f) << i;
}
