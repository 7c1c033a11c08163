/*
 * Checks a band's parameters and the stages that place it in the stereo field: the slot's
 * parameter list, its slope and reset rules, the mid/side blend, the mono panner and the fade
 * between pairs of channels. Constant input makes each expected sample a short sum. At 48000 Hz
 * both blends take 432 samples (9 ms), so the sample indices and the block length below depend on
 * that time and must move with it.
 */
#include "eq/bands/StereoPlacement.h"
#include "eq/bands/ZEQBandSlot.h"

#include "support/StereoStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace dsp1d;
using Id = BandParamId;
using Type = EQFilterType;

TEST (ZEQBandSlot, PublishesItsParametersInTheHostsOrder)
{
    KernelContext context (40);
    const ZEQBandSlot slot (9, context);
    juce::StringArray names;

    // Slot 9 names its parameters "Band10 ", one more than its index. A name without that prefix
    // becomes an empty string here, which the comparison of the first eleven names would show.
    for (const auto& param : slot.getParamList())
        names.add (param->getName().fromFirstOccurrenceOf ("Band10 ", false, false));

    EXPECT_EQ (names.size(), 32);
    EXPECT_EQ (names.joinIntoString ("|", 0, 11),
               "Used|Enabled|Type|Slope|Freq.|Gain|Q|Stereo Placement|Speakers Type|Pan/Width|Dyn. On");
    EXPECT_EQ (slot.getParam (BandListIndex::slope), slot.getParam (Id::slope));
    EXPECT_EQ (slot.getParam (Id::type)->getInfo()->getTextWithUnit (71), "Reserved");
}

TEST (ZEQBandSlot, AChangeOfShapeKeepsTheSlopeOnlyWhereItMeansTheSame)
{
    struct Case
    {
        Type from;
        double slope;
        Type to;
        double expected;
    };

    KernelContext context (40);
    ZEQBandSlot slot (0, context);

    for (const auto& c : { Case { Type::lowPass, 4, Type::highPass, 4 },
                           { Type::lowPass, 3, Type::notch, 3 },
                           { Type::bell, 4, Type::flatTop, 0 },
                           { Type::flatTop, 0.8, Type::bell, 2 },
                           { Type::eLmf, 0.5, Type::lowPass, 2 } })
    {
        slot.resetBand (true, c.from, 1000, 1, 0);
        slot.getParam (Id::slope)->setValue (c.slope);
        slot.getParam (Id::type)->setIndex (static_cast<int> (c.to));
        // The handler takes the new type first and the old one second, after the parameter itself
        // has moved. Low-pass to notch keeps 3, while bell to flat top replaces 4 by 0 and the way
        // back replaces 0.8 by 2.
        slot.onTypeChanged (c.to, c.from);
        EXPECT_NEAR (slot.getParam (Id::slope)->getValue(), c.expected, 1e-5) << static_cast<int> (c.from);
    }
}

TEST (ZEQBandSlot, AResetReturnsPlacementAndDynamicsToTheirDefaults)
{
    KernelContext context (40);
    ZEQBandSlot slot (0, context), untouched (1, context);

    for (const auto& param : slot.getParamList())
        param->setNormalised (0.9);

    slot.resetBand (false, Type::bell, 1000, 1, 0);

    // Slot 1 is never written, so it still holds the defaults. All 32 parameters are compared, so
    // the type and numbers passed to resetBand must equal a new slot's own.
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_NEAR (slot.getParamList()[i]->getNormalised(), untouched.getParamList()[i]->getNormalised(), 1e-12) << i;
}

TEST (MidSideBlendStage, BlendsLinearlyIntoMidAndSide)
{
    MidSideBlendStage stage;
    stage.prepare (48000);
    test::Signal encodedSide;

    // One stage serves both passes. The pass with false leaves it at rest on left and right, so
    // the next pass starts its blend from there at its first sample.
    for (const bool midSide : { false, true })
    {
        encodedSide.clear();
        const auto decoded =
            test::streamInBlocks ({ test::Signal (500, 1.0), test::Signal (500, 0.0) }, 100,
                                  [&] (auto block)
                                  {
                                      stage.setMidSide (midSide);
                                      stage.encode (block);
                                      encodedSide.insert (encodedSide.end(), block[1], block[1] + block.length);
                                      stage.decode (block);
                                  });

        // Sample 215 is step 216 of 432, a blend of 0.5. With left 1 and right 0, encoding gives
        // 0.5·1 + 0.5·0.5 = 0.75 and 0.5·0 + 0.5·0.5 = 0.25. Decoding gives 0.5·0.75 + 0.5·(0.75 +
        // 0.25) = 0.875. Setting the same mode before every block must not restart the blend, or
        // this value would be lower.
        EXPECT_DOUBLE_EQ (encodedSide[215], midSide ? 0.25 : 0.0);
        EXPECT_DOUBLE_EQ (decoded.left[215], midSide ? 0.875 : 1.0);
        EXPECT_EQ (std::pair (decoded.left[431], decoded.right[431]), std::pair (1.0, 0.0));
    }
}

TEST (PlacementPanner, SpreadsMonoByItsLaw)
{
    ABuffer<double> mono (1, 1), stereo (2, 1);
    mono[0][0] = 1;

    PlacementPanner panner;
    panner.setPan (0);
    panner.process (stereo, mono);
    EXPECT_NEAR (stereo[0][0], 0.5, 1e-12);
    EXPECT_NEAR (stereo[1][0], 0.5, 1e-12);

    // A sine law of exponent 2.
    panner.setPan (3);
    EXPECT_EQ (panner.getPan(), 1.0);
    panner.setPan (-0.5);
    EXPECT_EQ (panner.getPan(), -0.5);
    // The left gain uses (1 - pan) / 2 = 0.75 of a quarter turn and the right gain the other 0.25,
    // about 0.854 and 0.146. The squares of sine and cosine add up to 1 at every pan.
    EXPECT_NEAR (panner.getGains()[0], std::pow (std::sin (0.75 * std::numbers::pi / 2), 2), 1e-12);
    EXPECT_NEAR (panner.getGains()[1], std::pow (std::sin (0.25 * std::numbers::pi / 2), 2), 1e-12);
}

TEST (StereoPlacement, BlendsOnlyBetweenThePairsOfChannels)
{
    const BandParams params (0);
    StereoPlacement placement (params);
    placement.prepare (48000);
    ABuffer<double> block (2, 432);

    // Within 9 ms, a new pair is reached a step before the end of the block.
    const auto begin = [&] (ChannelMode::Id where)
    {
        params[Id::stereoPlacement]->setIndex (where);
        std::fill_n (block[0], block.length(), 1.0);
        std::fill_n (block[1], block.length(), 0.5);
        placement.begin (block);
        return std::pair (block[1][0], block[1][block.length() - 1]);
    };

    EXPECT_EQ (begin (ChannelMode::side), std::pair (0.25, 0.25)) << "the first block takes the pair at once";
    placement.end();
    EXPECT_EQ (std::pair (block[0][9], block[1][9]), std::pair (1.0, 0.5));

    const auto [first, last] = begin (ChannelMode::left);
    // The first sample is already one step of 432 into the raised cosine from side (0.25) to right
    // (0.5).
    EXPECT_NEAR (first, 0.25 + 0.25 * (1.0 - std::cos (std::numbers::pi / 432)) / 2.0, 1e-12) << "at rest as it leaves";
    EXPECT_NEAR (last, 0.5, 1e-12);
    placement.end();

    // Left and right share one pair of channels, so this change needs no fade and the block keeps
    // its 0.5 throughout.
    EXPECT_EQ (begin (ChannelMode::right), std::pair (0.5, 0.5));
    EXPECT_EQ (placement.getPlacement(), ChannelMode::right);
}
