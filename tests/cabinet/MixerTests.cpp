/*
 * Checks that a mix point becomes corner weights that are not negative and add up to one, and that
 * these weights reach the audio as gliding gains. The geometry test works on the polygon alone,
 * with three to eight corners. The others switch vertices on, bring the mixer up to date, and then
 * read the gains or apply them to a signal of ones, whose output is the gain itself.
 */
#include "cabinet/mixer/GuitarCabinetSpaceMixer.h"
#include "core/Exception.h"
#include "support/StereoStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

using namespace dsp1d;
using er3::GuitarCabinetSpaceMixer;
using er3::MixerGeometry;
using Point = MixerGeometry::Point;

namespace
{
struct SpaceMixer : testing::Test
{
    SpaceMixer()
    {
        for (int i = 1; i <= 4; ++i)
        {
            switches.push_back (AParam::create ("Enabled", ParamInfo::makeEnableSwitch (false)));
            vertices.emplace_back (juce::String (i)).setEnableParam (switches.back());
            mixer.registerVertex (vertices.back());
        }
    }

    test::Signal gainsOfFirst (int length, bool isReset = false)
    {
        mixer.updateAudio();
        const auto apply = [&] (auto block) { vertices[0].applyGain (block, isReset); };
        return test::streamInBlocks (test::stereoOnes (length), 300, apply).right;
    }

    // A deque adds at its end without moving what it holds, so a vertex registered earlier stays
    // where it was.
    ParamList switches;
    std::deque<GuitarCabinetSpaceMixer::Vertex> vertices;
    GuitarCabinetSpaceMixer mixer;
};
} // namespace

TEST (MixerGeometry, WeightedCornersGiveThePolygonsNearestPoint)
{
    const auto xs = test::noise (600, 1), ys = test::noise (600, 2);
    MixerGeometry geometry;

    for (int n = 3; n <= 8; ++n)
    {
        geometry.setNumCorners (n);
        EXPECT_LT (geometry.getCorner (0).getDistanceFrom ({ 0.5, 0.0 }), 1e-12);
        EXPECT_GT (geometry.getCorner (1).x, 0.5);

        for (std::size_t i = 0; i < xs.size(); ++i)
        {
            // The first n rounds ask for the corners themselves, where the nearest point is the
            // wanted one and the products below are about zero; hence their small tolerance.
            const auto wanted = (int) i < n ? geometry.getCorner ((int) i) : Point (0.5 + xs[i], 0.5 + ys[i]);
            geometry.setPoint (wanted);

            Point mean;
            double total = 0.0;

            for (int k = 0; k < n; ++k)
            {
                ASSERT_GE (geometry.getWeight (k), 0.0);
                total += geometry.getWeight (k);
                mean += geometry.getCorner (k) * geometry.getWeight (k);
            }

            ASSERT_NEAR (total, 1.0, 1e-12);
            ASSERT_LT (mean.getDistanceFrom (geometry.getPoint()), 1e-9);

            // A point of a convex set is the nearest exactly if no corner lies on the wanted point's side of it.
            for (int k = 0; k < n; ++k)
                ASSERT_LT ((wanted - mean).getDotProduct (geometry.getCorner (k) - mean), 1e-9);
        }
    }

    EXPECT_THROW (geometry.setNumCorners (9), miniwl::Exception);
}

TEST_F (SpaceMixer, TheEnabledVerticesShareTheWeightInOrder)
{
    const auto gainsAt = [this] (double x)
    {
        mixer.xParam->setValue (x);
        mixer.update();
        return test::Signal { vertices[1].getGain(), vertices[3].getGain() };
    };

    switches[1]->setBool (true);
    // A lone enabled vertex takes the whole weight, even for an x outside 0 to 1.
    EXPECT_EQ (gainsAt (2.0)[0], 1.0);

    switches[3]->setBool (true);
    EXPECT_LT (test::maxDifference (gainsAt (0.25), test::Signal { 0.75, 0.25 }), 1e-12);
    // An x of -1 is held at the edge, 0, so the first enabled vertex has everything.
    EXPECT_EQ (gainsAt (-1.0), (test::Signal { 1.0, 0.0 }));
    EXPECT_EQ (mixer.getMixPoint(), Point (0.0, 0.5));
    EXPECT_EQ (mixer.getActiveVertex (1)->getName(), "4");
    // Places after the enabled vertices go to the disabled ones, in order.
    EXPECT_EQ (mixer.getActiveVertex (2)->getName(), "1");

    switches[0]->setBool (true);
    switches[2]->setBool (true);
    EXPECT_LT (test::maxDifference (gainsAt (0.5), test::Signal { 0.25, 0.25 }), 1e-12);
    EXPECT_EQ (mixer.numVertices(), 4);
}

TEST_F (SpaceMixer, AGainGlidesAlongARaisedCosineInGainFromSilenceAndInDecibelsOtherwiseOver2205SamplesUnlessReset)
{
    switches[0]->setBool (true);
    const auto gains = gainsOfFirst (2300);

    for (const int i : { 0, 200, 1102, 2000 })
        EXPECT_NEAR (gains[(std::size_t) i], (1.0 - std::cos (std::numbers::pi * (i + 1) / 2205.0)) / 2.0, 1e-12) << i;

    // Sample i has made i + 1 steps, so index 2204 is the first at full gain.
    EXPECT_LT (gains[2203], 1.0);
    EXPECT_EQ (gains[2204], 1.0);

    // Between two audible weights, a straight path in decibels, along the same curve in time.
    switches[1]->setBool (true);
    // Vertex 0 falls from 1 to 0.5, or -6.02 dB. After 100 samples the curve has covered 0.00507
    // of that, about -0.03 dB.
    EXPECT_NEAR (test::toDb (gainsOfFirst (100).back()),
                 test::toDb (0.5) * (1.0 - std::cos (std::numbers::pi * 100 / 2205.0)) / 2.0, 1e-4);
    EXPECT_EQ (gainsOfFirst (1, true).back(), 0.5);
}
