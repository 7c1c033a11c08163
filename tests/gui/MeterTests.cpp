/*
 * Feeds levels to a meter source and measures the bars that the widget draws from it, or the value
 * that it reports. play() turns decibels into one sample per channel, and filledIn() gives the
 * bounds of the pixels that are more than half opaque.
 */
#include "eq/metering/LevelMeter.h"
#include "gui/Widgets.h"
#include "gui/meters/LevelMeter.h"

using namespace test;
using Area = juce::Rectangle<int>;
using enum agui::LevelMeter::Orientation;

namespace
{
struct MeterWidget : testing::Test
{
    MeterWidget()
    {
        source.prepare (48000.0, 2);
        meter.setBackgroundColour ({});
        meter.setOrientation (leftToRight);
        meter.setSize (100, 10);
    }

    void play (float leftDb, float rightDb)
    {
        const float frame[] = { std::pow (10.0f, leftDb / 20.0f), std::pow (10.0f, rightDb / 20.0f) };
        source.process (dsp1d::AudioBufferView<const float> { frame, 1, 2, 1, 0 });
    }

    Area filledIn (Area part)
    {
        return inkBounds (snapshot (meter).getClippedImage (part), [] (juce::Colour c) { return c.getAlpha() > 127; });
    }

    LevelMeter source;
    agui::LevelMeter meter { source };
};
} // namespace

TEST_F (MeterWidget, EachChannelFillsItsBarInProportionToItsDecibels)
{
    // The expected lengths put -70 dB at the empty end and 0 dB at the full one: -35 fills 35 /
    // 70, half the length, -7 fills 63 / 70, and -80 is below the range.
    play (-35.0f, -80.0f);
    EXPECT_EQ (filledIn ({ 100, 10 }), Area (50, 4));

    meter.setOrientation (rightToLeft);
    EXPECT_EQ (filledIn ({ 100, 10 }), Area (50, 0, 50, 4));

    play (-35.0f, -7.0f);
    meter.setOrientation (bottomUp);
    meter.setSize (10, 100);
    EXPECT_EQ (filledIn ({ 5, 0, 5, 100 }), Area (1, 10, 4, 90));
}

TEST_F (MeterWidget, ThePeakMarkerStaysWhenTheLevelHasFallen)
{
    play (-35.0f, -200.0f);
    const std::vector<float> silence (48000);
    source.process (dsp1d::AudioBufferView<const float>::ofRow (silence.data(), int (silence.size())));
    // After a second of silence the bar is gone, and what is left are the two pixels below 50,
    // where -35 dB was.
    EXPECT_EQ (filledIn ({ 100, 10 }), Area (48, 0, 2, 4));
}

TEST_F (MeterWidget, TheGradientIsRedAboveZeroDecibels)
{
    meter.setRange (-60.0f, 6.0f);
    meter.setStopColour (juce::Colours::blue, 0);
    play (6.0f, 6.0f);

    const auto image = snapshot (meter);
    EXPECT_GT (image.getPixelAt (99, 1).getFloatRed(), 0.85f);
    // 0 dB lies at 60 / 66 of the width, about pixel 91.
    EXPECT_GT (image.getPixelAt (91, 1).getFloatBlue(), 0.85f);
}

TEST_F (MeterWidget, ItReportsTheMeanLevel)
{
    std::optional<double> reported;
    meter.onValueChange = [&] (double db) { reported = db; };
    play (0.0f, -200.0f);

    ASSERT_TRUE (pumpUntil ([&] { return reported.has_value(); }));
    // The mean is taken of the amplitudes: 1 and almost 0 give 0.5, which is -6.02 dB.
    EXPECT_NEAR (*reported, -6.02, 0.01);
}
