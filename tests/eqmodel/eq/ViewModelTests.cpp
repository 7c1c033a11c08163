#include "eqmodel/eq/EqFixture.h"

#include <thread>

using namespace equi;
using testing::ElementsAre;

namespace
{
class EqViewModelTest : public test::EqFixture, protected EqViewModel::Listener
{
protected:
    EqViewModelTest() { model.addListener (this); }

    void note (char event) { heard += juce::MessageManager::existsAndIsCurrentThread() ? event : '!'; }
    void selectionChanged() override { note ('s'); }
    void editFlagChanged() override { note ('e'); }
    void usedBandsChanged() override { note ('u'); }

    std::string heard;
};

using EqViewModelThreads = EqViewModelTest;
} // namespace

TEST_F (EqViewModelTest, SelectionKeepsItsOrderAndReportsOnlyChanges)
{
    EXPECT_FALSE (model.addListener (this));
    EXPECT_TRUE (model.selectBand (5));
    model.setBandsSelected ({ 7, 5, 2 }, true);
    EXPECT_FALSE (model.selectBand (5));
    EXPECT_FALSE (model.setBandsSelected ({ 1, 3 }, false));
    EXPECT_FALSE (model.toggleBandSelected (7));

    EXPECT_THAT (model.selectedBands(), ElementsAre (5, 2));
    EXPECT_EQ (heard, "sss");
    EXPECT_EQ (model.bandHighlight (0), 0.0f);
    EXPECT_TRUE (test::pumpUntil ([&] { return model.bandHighlight (2) == 1.0f && model.bandHighlight (7) == 0.0f; }));

    model.clearSelection();
    model.clearSelection();
    EXPECT_EQ (model.lastSelected(), noBand);
    EXPECT_EQ (heard, "sssss");
}

TEST_F (EqViewModelThreads, AStateLoadOnAHostThreadDeselectsRemovedBandsOnTheMessageThread)
{
    const auto withoutBands = test::stateOf (processor);
    model.selectBand (given (500, 3));
    EXPECT_EQ (std::exchange (heard, {}), "ues");

    std::jthread ([&] { test::restore (processor, withoutBands); }).join();

    EXPECT_TRUE (test::pumpUntil ([&] { return model.selectedBands().empty(); }));
    EXPECT_EQ (heard, "su");
}

TEST_F (EqViewModelTest, TheAxisTakesTheNearestRange)
{
    for (const auto& [setting, top, lines] :
         { std::tuple (7.0f, 6.0f, 12u), { 9.0f, 12.0f, 8u }, { 26.0f, 30.0f, 6u } })
    {
        settings.setEqRange (setting, true);
        const auto grid = model.dbGridLines();
        ASSERT_EQ (grid.size(), lines);
        EXPECT_EQ (std::pair (grid.front().db, grid.front().position), std::pair (top, 1.0f));
        EXPECT_EQ (std::pair (grid.back().db, grid.back().position), std::pair (-top, 0.0f));
    }

    model.setEqRangeIndex (5);
    EXPECT_EQ (model.eqRange(), 12);
}

TEST_F (EqViewModelTest, NewBandsTakeTheTypeOfTheirFrequencyRange)
{
    settings.changeInt (Settings::hmfFreqDefaultFilter, int (Type::notch), true);

    for (const auto& [hz, type] : { std::pair (28.0f, Type::highPass),
                                    { 70.0f, Type::lowShelf },
                                    { 1000.0f, Type::bell },
                                    { 1000.5f, Type::notch },
                                    { 5000.0f, Type::highShelf },
                                    { 16000.0f, Type::lowPass },
                                    { NAN, Type::bell } })
        EXPECT_EQ (model.defaultTypeForFreq (hz), type) << hz;

    EXPECT_EQ (model.defaultDragTypeForFreq (1000.5f), Type::bell);
}

TEST_F (EqViewModelTest, HandlesAreHitWithinTheRadiusOrOnTheirTab)
{
    constexpr float middleHz = 547.7226f;
    const auto hit = [&] (float x, float y) { return model.hitTestBand ({ x, y }, 1000, 240, 15.0f).band; };

    given (middleHz, 6);
    given (middleHz, 6);
    const int notch = given (middleHz, 6, Type::notch, Channel::right);
    param (notch, Id::q).setValue (3.0);

    EXPECT_EQ (hit (514, 60), 0);
    EXPECT_EQ (hit (516, 60), noBand);
    EXPECT_EQ (hit (520, 120), notch);
    EXPECT_EQ (hit (480, 120), noBand);
    EXPECT_EQ (hit (520, 127), noBand);
}

TEST_F (EqViewModelTest, AnAdditiveRectangleInvertsWhatItCovers)
{
    model.setBandsSelected ({ given (100, 6), given (200, -6) }, true);
    given (300, 6);

    RubberBandSelection additive (model, true);
    additive.update ({ 0.0f, 0.5f, 1.0f, 0.5f });
    EXPECT_THAT (model.selectedBands(), ElementsAre (1, 2));
    additive.update ({});
    EXPECT_THAT (model.selectedBands(), ElementsAre (1, 0));

    RubberBandSelection (model, false).update ({ 0.0f, 0.5f, 1.0f, 0.5f });
    EXPECT_THAT (model.selectedBands(), ElementsAre (0, 2));
}

TEST (PlacementLabel, NamesTheChannelOrThePan)
{
    using enum dsp1d::ChannelMode::Id;
    EXPECT_EQ (placementLabel (side, 0.5f), "S");
    EXPECT_EQ (placementLabel (midSide, 0.0f), "C");
    EXPECT_EQ (placementLabel (midSide, -0.25f), "25M");
    EXPECT_EQ (placementLabel (stereo, 0.999f), "99R");
    EXPECT_EQ (placementLabel (stereo, -0.001f), "0L");
}

TEST_F (EqViewModelTest, TheAnalysersHearBothSidesOfTheEqWhileItIsOn)
{
    constexpr float hz = 1000.0f;
    given (hz, 9);
    processor.prepareToPlay (rate, blockSize);

    for (auto* spectrum : { &model.inputSpectrum(), &model.outputSpectrum() })
    {
        spectrum->setDisplayFrequencies (&hz, 1);
        spectrum->enable();
    }

    const auto tone = test::sine (480, hz, rate, 0.1);
    dsp1d::ABuffer<float> in, out;

    const auto listen = [&]
    {
        for (int block = 0; block < 200; ++block)
        {
            test::play (processor, { tone, tone });
            model.inputSpectrum().getSpectrum (in);
            model.outputSpectrum().getSpectrum (out);
        }
    };

    listen();
    EXPECT_NEAR (out[0][0] - in[0][0], 9.0f, 0.2f);

    eqBypass().setBool (true);
    model.resetSpectra();
    model.inputSpectrum().clearBuffers();
    model.outputSpectrum().clearBuffers();
    listen();
    EXPECT_LT (std::max (in[0][0], out[0][0]), -130.0f);
}
