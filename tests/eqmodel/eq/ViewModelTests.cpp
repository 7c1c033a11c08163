/*
 * Checks what the EQ view model tells an editor about selection, axis, band types, hits and
 * labels, and what its two spectrum analysers show. The first fixture writes listener calls into a
 * string, so one comparison covers the kind, number and order of the events. SpectrumKeysTest
 * feeds the analyser before the EQ by hand, which makes its frames and release times exact enough
 * to calculate. Two tests add further threads: one loads a state, the other changes settings while
 * audio plays and curves are read.
 */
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

    // A call on another thread leaves '!' whatever the event, so the string comparisons also check
    // the thread.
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
    // 5 is already selected and keeps its place, so this appends 7 and 2 and reports once. The
    // toggle below returns false although it does change something: it takes 7 out again, which
    // gives the third 's'.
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

    // The message thread sits in join() until the load is done, so the load must not wait for it.
    // The events arrive once messages are pumped: selection first, then used bands, and no '!'.
    std::jthread ([&] { test::restore (processor, withoutBands); }).join();

    EXPECT_TRUE (test::pumpUntil ([&] { return model.selectedBands().empty(); }));
    EXPECT_EQ (heard, "su");
}

TEST_F (EqViewModelTest, TheAxisTakesTheNearestRange)
{
    // 9 is as near to 6 as to 12, and the wider range wins.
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

    // 1000 still belongs to the lower range and 1000.5 to the next one, whose type was set to
    // notch above so that the border shows. A frequency that is not a number gets a bell.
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
    // The geometric mean of 10 Hz and 30 kHz, sqrt (300000), which lies at x = 500 of 1000. A gain
    // of 6 dB on a range of 12 lies at y = 60 of 240.
    constexpr float middleHz = 547.7226f;
    const auto hit = [&] (float x, float y) { return model.hitTestBand ({ x, y }, 1000, 240, 15.0f).band; };

    given (middleHz, 6);
    given (middleHz, 6);
    const int notch = given (middleHz, 6, Type::notch, Channel::right);
    param (notch, Id::q).setValue (3.0);

    // 14 pixels from the centre is inside the radius of 15, 16 is not, and of two bands on one
    // spot the first answers. The notch sits on the zero line at y = 120 despite its 6 dB; 20
    // pixels away only its tab can be hit, on the right for a right-channel band.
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
    // The rectangle covers the upper half, where bands 0 and 2 lie. Updates start from the
    // selection before the drag, not from the last update: first 0 leaves and 2 joins, then the
    // empty rectangle takes 2 out and puts 0 back, now behind 1.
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
    // Percentages are cut off, not rounded: 0.999 gives 99, and -0.001 gives 0 but keeps its side
    // letter.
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

    // 480 samples are ten whole periods of 1000 Hz at 48000, so the block can repeat without a
    // jump. 200 blocks make two seconds of tone.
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
    // Drops what the analysers gathered before the bypass, so that a level under -130 dB shows
    // that neither was fed since.
    model.resetSpectra();
    model.inputSpectrum().clearBuffers();
    model.outputSpectrum().clearBuffers();
    listen();
    EXPECT_LT (std::max (in[0][0], out[0][0]), -130.0f);
}

namespace
{
/** The analyser before the EQ, fed by hand with one channel, read at one frequency. */
class SpectrumKeysTest : public EqViewModelTest
{
protected:
    // One thirtieth of a second at 48000 Hz, which gives the 30 passes a second that kept() counts
    // on.
    static constexpr int hop = 1600;

    SpectrumKeysTest()
    {
        model.prepareSpectra (rate, 1);
        analyser.setDisplayFrequencies (&hz, 1);
        analyser.enable();
    }

    /** Changes a key the way that the settings dialog and file loads do. */
    void change (Settings::Key key, float value)
    {
        if (key == Settings::spectrumRange || key == Settings::spectrumTilt)
            settings.changeFloat (key, value, true);
        else
            settings.changeInt (key, int (value), true);
    }

    /** The level after one pass over what was pushed: a number of samples of a tone, and then of silence. */
    float pass (int toneSamples, int silentSamples = 0)
    {
        auto tone = test::sine (toneSamples + silentSamples, hz, rate);
        std::fill (tone.begin() + toneSamples, tone.end(), 0.0);
        dsp1d::ABuffer<double> block (1, int (tone.size()));
        std::ranges::copy (tone, block[0]);

        // Pushes pieces of at most one hop but reads the curve only once, so the fall covers a
        // single pass however much silence went in. With no samples at all the loop is skipped and
        // the curve is just read.
        for (int start = 0; start < block.length(); start += hop)
            analyser.tryPush (block.slice (start, std::min (hop, block.length() - start)));

        analyser.getSpectrum (curve);
        return curve[0][0];
    }

    /** Settles on a steady tone. */
    float listen()
    {
        for (int i = 0; i < 40; ++i)
            pass (hop);

        return pass (hop);
    }

    /** What part of the height above the floor one pass keeps, once so much silence follows the steady tone. */
    float fallAfter (int silentSamples)
    {
        // The curve falls toward a floor 3 dB below the range, -143 dB for a range of 140.
        // Measured from there, the part that is kept does not depend on how loud the tone was.
        const float floorDb = -analyser.getSettings().range - 3.0f;
        const float before = listen();
        return (pass (0, silentSamples) - floorDb) / (before - floorDb);
    }

    /** A release time's share of the height that one of the 30 passes a second keeps. */
    static float kept (double releaseMs) { return float (std::exp (-1000.0 / (releaseMs * 30.0))); }

    // Sets the tone in pass(), while the analyser gets its reading frequency through
    // setDisplayFrequencies(), so a test that changes one must set the other too.
    float hz = 1000.0f;
    dsp1d::SpectrumDisplayKernel& analyser = model.inputSpectrum();
    dsp1d::ABuffer<float> curve;
};
} // namespace

TEST_F (SpectrumKeysTest, EachKeyReachesBothAnalysersWhichKeepTheirBand)
{
    for (auto* spectrum : { &model.inputSpectrum(), &model.outputSpectrum() })
    {
        auto analysis = spectrum->getSettings();
        EXPECT_EQ (analysis.range, 140.0f);
        analysis.minHz = 12.0f;
        analysis.maxHz = 25000.0f;
        spectrum->setSettings (analysis);
    }

    using Field = float (*) (const dsp1d::SpectrumDisplaySettings&);
    const std::tuple<Settings::Key, float, Field> cases[] {
        { Settings::spectrumResolution, 1, [] (const auto& s) { return float (s.resolution); } },
        { Settings::spectrumSpeed, 2, [] (const auto& s) { return float (s.speed); } },
        { Settings::spectrumRange, 60, [] (const auto& s) { return s.range; } },
        { Settings::spectrumTilt, -3, [] (const auto& s) { return s.tilt; } },
    };

    for (const auto& [key, value, field] : cases)
    {
        change (key, value);

        for (auto* spectrum : { &model.inputSpectrum(), &model.outputSpectrum() })
        {
            const auto analysis = spectrum->getSettings();
            EXPECT_EQ (field (analysis), value) << key;
            EXPECT_EQ (analysis.minHz, 12.0f);
            EXPECT_EQ (analysis.maxHz, 25000.0f);
        }
    }

    // A range without height would leave the curve no floor: the default stands in for it.
    change (Settings::spectrumRange, 0);
    EXPECT_EQ (model.spectrumRange(), 140.0f);
    EXPECT_EQ (model.outputSpectrum().getSettings().range, 140.0f);
}

TEST_F (SpectrumKeysTest, TheRangeSetsTheFloorOnWhichTheCurveRests)
{
    EXPECT_EQ (pass (0), -143.0f);
    change (Settings::spectrumRange, 60);
    EXPECT_EQ (pass (0), -63.0f);
}

TEST_F (SpectrumKeysTest, TheTiltLiftsHighFrequenciesBySoManyDecibelsAnOctave)
{
    // Two octaves above 1000 Hz, around which the tilt turns: the default of 4.5 dB an octave
    // lifts this tone by 9 dB.
    hz = 4000.0f;
    analyser.setDisplayFrequencies (&hz, 1);
    const float tilted = listen();

    change (Settings::spectrumTilt, 0);
    EXPECT_NEAR (tilted - listen(), 4.5 * 2, 0.05);
}

// Of the newest 1024 samples, 2048 silent ones leave nothing; of 8192, most are still the tone.
TEST_F (SpectrumKeysTest, TheResolutionSetsHowManySamplesEachFrameLooksAt)
{
    EXPECT_GT (fallAfter (2048), 0.95f);
    change (Settings::spectrumResolution, 0);
    // Now only silence is left in the frame, and the curve falls at its release alone: exp (-1000
    // / (250 * 30)) = 0.875.
    EXPECT_NEAR (fallAfter (2048), kept (250), 1e-4);
}

TEST_F (SpectrumKeysTest, TheSpeedSetsHowSlowlyTheCurveFalls)
{
    EXPECT_NEAR (fallAfter (8192), kept (250), 1e-4);

    // The check above ran at the default speed, 250 ms. Here a lower number is slower: speed 0
    // keeps exp (-1000 / (3000 * 30)) = 0.989 of the height in a pass, and speed 3 keeps 0.936.
    for (const auto& [speed, releaseMs] : { std::pair { 0, 3000.0 }, { 1, 2000.0 }, { 2, 1000.0 }, { 3, 500.0 } })
    {
        change (Settings::spectrumSpeed, float (speed));
        EXPECT_NEAR (fallAfter (8192), kept (releaseMs), 1e-4) << speed;
    }
}

TEST_F (SpectrumKeysTest, ASettingsFileShapesTheAnalysersNowAndInTheNextInstance)
{
    const auto file = data.file ("spectrum.json");
    file.replaceWithText (R"({ "eq_settings": { "spectrum_resolution": 0, "spectrum_speed": 1,
                                                "spectrum_range": 90, "spectrum_tilt": 3 } })");
    auto& common = processor.getViewModel().getSettings();
    ASSERT_TRUE (common.loadFromFile (file, true));
    // Must come before the next processor is built, which starts from what was saved here.
    common.saveCommonSettings();

    MvlProcessor next;
    const dsp1d::SpectrumDisplaySettings wanted { .resolution = 0, .speed = 1, .range = 90, .tilt = 3 };

    for (auto* viewModel : { &model, &next.getEqViewModel() })
        for (auto* spectrum : { &viewModel->inputSpectrum(), &viewModel->outputSpectrum() })
        {
            const auto analysis = spectrum->getSettings();
            EXPECT_EQ (std::tuple (analysis.resolution, analysis.speed, analysis.range, analysis.tilt),
                       std::tuple (wanted.resolution, wanted.speed, wanted.range, wanted.tilt));
        }
}

TEST_F (EqViewModelThreads, SpectrumKeysChangeWhileAudioPlaysAndFramesAreDrawn)
{
    constexpr float hz = 1000.0f;
    processor.prepareToPlay (rate, blockSize);

    for (auto* spectrum : { &model.inputSpectrum(), &model.outputSpectrum() })
    {
        spectrum->setDisplayFrequencies (&hz, 1);
        spectrum->enable();
    }

    std::atomic<bool> done { false };
    const auto hiss = test::noise (blockSize, 3, 0.1);
    std::jthread audio (
        [&]
        {
            while (!done)
                test::play (processor, { hiss, hiss }, blockSize);
        });
    std::jthread render (
        [&]
        {
            dsp1d::ABuffer<float> levels;

            while (!done)
            {
                model.inputSpectrum().getSpectrum (levels);
                model.outputSpectrum().getSpectrum (levels);
            }
        });

    for (int i = 0; i < 40; ++i)
    {
        settings.changeInt (Settings::spectrumResolution, i % 4, true);
        settings.changeInt (Settings::spectrumSpeed, i % 5, true);
        settings.changeFloat (Settings::spectrumRange, float (60 + i), true);
        settings.changeFloat (Settings::spectrumTilt, float (i % 7), true);
    }

    // Ends both loops; without it the joins would never return.
    done = true;
    audio.join();
    render.join();

    for (auto* spectrum : { &model.inputSpectrum(), &model.outputSpectrum() })
    {
        const auto analysis = spectrum->getSettings();
        // What the last turn, i = 39, leaves: 39 % 4 = 3, 39 % 5 = 4, 60 + 39 = 99 and 39 % 7 = 4.
        EXPECT_EQ (std::tuple (analysis.resolution, analysis.speed, analysis.range, analysis.tilt),
                   std::tuple (3, 4, 99.0f, 4.0f));
    }
}
