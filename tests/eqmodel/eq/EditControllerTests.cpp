/*
 * Drives the edit controller through drags, wheel turns, adding, removing and pasting, then reads
 * back parameter values, open gestures and undo steps. Bands land in slots 0, 1 and so on in the
 * order written, because a braced list is evaluated from left to right, so the tests can address
 * them by number.
 */
#include "eqmodel/eq/EqFixture.h"

using namespace equi;
using testing::ElementsAre;
using EqEditControllerTest = test::EqFixture;

// 778 is 11 + 23 * 32 + 31. The value 10 lies just below that offset of 11 and splits into a
// default key.
static_assert (UnstableParamKey ({ 23, BandListIndex (31) }).value == 778);
static_assert (UnstableParamKey (10).split() == BandParamKey());

TEST_F (EqEditControllerTest, AnEditIsOneUndoStepInsideGesturesOrNoneIfCancelled)
{
    const BandList bands { given (100, 6), given (20000, 3) };
    auto& edit = controller.beginShapeEdit (Source::drag, bands);
    EXPECT_EQ (openGestures, 8);

    // An octave is this much of an axis from 10 Hz to 30 kHz.
    edit.shiftBy (Source::drag, keysOf (bands, { BandListIndex::frequency }), 1.0f / std::log2 (3000.0f), true);
    edit.shiftBy (Source::drag, keysOf (bands, { BandListIndex::gain, BandListIndex::q }), NAN, true);
    // Beginning the wheel edit closes the drag's eight gestures and opens two for band 0; 99 is no
    // band and adds none. Being cancelled does not keep its shifts from the parameter: Q rises
    // above 2 and returns to 1 in finishEdit(), which leaves the drag as the one undo step.
    controller.beginWheelEdit (Source::wheel, { 0, 99 }).cancelled = true;
    EXPECT_EQ (openGestures, 2);

    controller.currentEdit()->shiftBy (Source::wheel, { { 0, BandListIndex::q } }, 0.2f, false);
    EXPECT_GT (value (0, Id::q), 2.0);
    controller.finishEdit();

    EXPECT_NEAR (value (0, Id::frequency), 200.0, 0.2);
    EXPECT_NEAR (value (1, Id::frequency), 30000.0, 0.1);
    EXPECT_NEAR (value (0, Id::gain), 6.0, 1e-6);
    EXPECT_NEAR (value (0, Id::q), 1.0, 1e-6);
    EXPECT_EQ (openGestures, 0);
    EXPECT_EQ (undoSteps(), 1);
}

TEST_F (EqEditControllerTest, ScalingKeepsProportionsWithinThePlotAndShiftsFromTheZeroLine)
{
    const BandList bands { given (100, 6), given (200, 3), given (300, -10), given (400, 0) };
    const auto keys = keysOf (bands, { BandListIndex::gain });
    auto& edit = controller.beginShapeEdit (Source::drag, bands);

    // Anchor 0 moves by 3 of the plot's 24 dB, from 6 to 9, so the gains scale by 1.5, and -15
    // stops at -12. Anchor 3 sits at 0, where no factor could move it, so the gains shift by 3
    // instead. Both passes count from the gains at the start of the edit, not from the last
    // result.
    for (const auto& [anchor, gains] :
         { std::pair (0u, std::array { 9.0, 4.5, -12.0, 0.0 }), { 3u, { 9.0, 6.0, -7.0, 3.0 } } })
    {
        edit.scaleBy (Source::drag, keys, keys[anchor], 3.0f / 24.0f);

        for (const int band : bands)
            EXPECT_NEAR (value (band, Id::gain), gains[std::size_t (band)], 1e-4) << anchor << ", " << band;
    }
}

TEST_F (EqEditControllerTest, TheWheelStopsAtTheFirstLimit)
{
    const BandList bands { given (100, 6), given (200, 3) };
    param (0, Id::q).setNormalised (0.9);
    param (1, Id::q).setNormalised (0.5);

    float delta = 0.3f;
    // The delta comes back as what was applied: band 0 has only 0.1 left up to 1, so band 1 stops
    // at 0.6 as well and the two stay 0.4 apart.
    controller.beginWheelEdit (Source::wheel, bands)
        .dragBy (Source::wheel, keysOf (bands, { BandListIndex::q }), delta);

    EXPECT_NEAR (delta, 0.1f, 1e-6f);
    EXPECT_NEAR (param (0, Id::q).getNormalised(), 1.0, 1e-6);
    EXPECT_NEAR (param (1, Id::q).getNormalised(), 0.6, 1e-6);
}

TEST_F (EqEditControllerTest, TheWheelChangesQOrTheSlopeByTypeAndModifier)
{
    constexpr auto q = BandListIndex::q, slope = BandListIndex::slope;
    const BandList bands { given (100, 0), given (100, 0, Type::lowShelf), given (100, 0, Type::highPass),
                           given (100, 0, Type::wallLp) };
    settings.changeInt (Settings::handleWheelShelfAdjustParam, 1, true);

    ModifierState modifiers;
    modifiers.update (settings, 0);
    EXPECT_EQ (EditController::wheelKeys (modifiers, model.kernel(), bands),
               KeyList ({ { 0, q }, { 1, slope }, { 2, slope } }));

    EXPECT_TRUE (modifiers.update (settings, juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (modifiers.update (settings, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (EditController::wheelKeys (modifiers, model.kernel(), bands),
               KeyList ({ { 0, slope }, { 1, q }, { 2, q } }));
}

TEST_F (EqEditControllerTest, BandsAreAddedInTheFirstFreeSlotUntilAllAreUsed)
{
    settings.changeInt (Settings::defaultStereoMode, 2, true);

    for (int band = 0; band < numEqBands; ++band)
        ASSERT_EQ (controller.addBandAt (440, 3, Type::bell), band);

    EXPECT_EQ (model.bandParams (0).placement(), Channel::midSide);
    processor.resetHistory (true);
    EXPECT_EQ (controller.addBandAt (440, 3, Type::bell), noBand);

    controller.removeBands ({ 9, 4 });
    controller.setNewBandChannelMode (Channel::left);
    EXPECT_EQ (controller.addBandAt (440, 3, Type::bell), 4);
    EXPECT_EQ (model.bandParams (4).placement(), Channel::left);
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (EqEditControllerTest, PastedBandsMoveTogetherAndBadCopiesChangeNothing)
{
    const auto copy = controller.copyBands ({ given (100, 6), given (400, -3, Type::lowShelf, Channel::side) }, 0);

    for (const auto* bad : { "[]", R"({"bands":3})", R"({"bands":{"0":{},"1":7}})", R"({"bands":{"24":{},"x":{}}})" })
        EXPECT_THAT (controller.pasteBands (dsp1d::APropertySet::fromString (bad), false, {}), ElementsAre()) << bad;

    // The first copied band goes to 1000 Hz, and the second keeps its ratio of 4 to it. The true
    // flips the gains, so -3 dB comes out as 3.
    EXPECT_THAT (controller.pasteBands (copy, true, model.freqToPosition (1000, false)), ElementsAre (2, 3));
    EXPECT_NEAR (value (3, Id::frequency), 4000.0, 4.0);
    EXPECT_NEAR (value (3, Id::gain), 3.0, 1e-6);
    EXPECT_EQ (model.bandParams (3).type(), Type::lowShelf);
    EXPECT_EQ (model.bandParams (3).placement(), Channel::side);
    EXPECT_EQ (undoSteps(), 1);

    while (std::ssize (model.usedBands()) < numEqBands - 1)
        given (100, 0);

    // Two bands do not fit into the one free slot, so neither is pasted.
    EXPECT_THAT (controller.pasteBands (copy, false, {}), ElementsAre());
}
