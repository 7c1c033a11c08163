/*
 * Checks the kinds of parameter against tables: positions against real values, starting positions,
 * shown text and typed text. Each row builds a parameter description through a factory function,
 * and one loop per table sends it through the same conversions. The remaining tests cover the
 * fader curve and the value holder, which corrects what it is given and tells whether the stored
 * number changed.
 */
#include "framework/params/ChannelMode.h"
#include "framework/params/FaderLaw.h"
#include "framework/params/ParamValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace dsp1d;
using P = ParamInfo;

// Decibels to a linear factor, so 20 gives 10 and -20 gives 0.1. It is written out here so that
// the expected values do not come from the code under test.
double gain (double db)
{
    return std::pow (10.0, db / 20.0);
}

TEST (ParamKinds, MapBothWaysAlongTheirClosedForms)
{
    // The numbers follow from each curve. Linear from -2 to 6 gives -2 + 0.25 * 8 = 0. Skewed with
    // 25 in the middle gives 100 * 0.3² = 9, and with 75 the mirrored 100 * (1 - 0.7²) = 51. With
    // "off" at the top, the frequencies fill 0 to 0.95 and positions above that stand for
    // themselves. The bipolar range fades linearly to silence below 0.075, half of 0.15, so 0.0375
    // is half the gain of -36 dB.
    const struct
    {
        P::Ptr info;
        double normalised, real;
    } cases[] = {
        { P::makeLinear (0, -2, 6, "x"), 0.25, 0 },
        { P::makeLinearCentred (0, 0, 1, 11, ""), 0.25, 0.5 },
        { P::makeLinearCentred (0, 0, 1, 11, ""), 0.75, 6 },
        { P::makeDecibels (0, -24, 24), 0.625, 6 },
        { P::makeSkewed (0, 0, 25, 100, ""), 0.3, 9 },
        { P::makeSkewed (0, 0, 75, 100, ""), 0.3, 51 },
        { P::makeTimeMs (0, 0, 10, 5000), 0.5, 10 },
        { P::makeFrequency (1000, 10, 30000), std::log (100.0) / std::log (3000.0), 1000 },
        { P::makeLogarithmic (0, 0, 10, ""), 0, 0 },
        { P::makeLogarithmic (0, 0, 10, ""), 0.5, std::sqrt (0.0631 * 10.0631) - 0.0631 },
        { P::makeQ (1), 0.5, 1 },
        { P::makeFrequencyWithOff (true, 20, 20000), 0.95, 20000 },
        { P::makeFrequencyWithOff (true, 20, 20000), 0.96, 0.96 },
        { P::makeFrequencyWithOff (false, 20, 20000), 0.05 + 0.95 / 3, 200 },
        { P::makeFrequencyWithOff (false, 20, 20000), 0.02, 0.02 },
        { P::makePercent (0, 3), 0.5, 1.5 },
        { P::makeWidthPercent (100), 0.75, 1.5 },
        { P::makeBipolar (0, 2), 0.25, -1 },
        { P::makeBipolarRange (36, 0.15), 1, gain (36) },
        { P::makeBipolarRange (36, 0.15), 0.2875, gain (-18) },
        { P::makeBipolarRange (36, 0.15), 0.0375, gain (-36) / 2 },
        { P::makeFaderGain (0), 1, gain (12) },
        { P::makeFaderGain (0), 0.52, gain (-12) },
        { P::makeFaderGain (0), 0.34, gain (-30) },
        { P::makeFaderGain (0), 0.1, gain (-57) },
        { P::makeFaderGain (0), 0.02, gain (-114) },
        { P::makeFaderGain (0), 0.0005, gain (-159.6) / 2 },
        { P::makeShortTimeCurve (0), 0.45, 11.5 },
        { P::makeLongTimeCurve (50), 0.885, 1650 },
        { P::makeChannelModeChoice(), 0.8, ChannelMode::mid },
    };

    for (const auto& [info, normalised, real] : cases)
    {
        // The tolerance grows with the value, because doubles near 20000 lie about 3.6e-12 apart
        // and could miss a fixed 1e-12. The lower bound of 1 keeps it usable for zero and negative
        // values.
        EXPECT_NEAR (info->normalisedToReal (normalised), real, 1e-12 * std::max (1.0, real));
        // Starts from the table's number and not from the result above, so that errors in the two
        // directions cannot cancel out.
        EXPECT_NEAR (info->realToNormalised (real), normalised, 1e-12) << real;
    }
}

TEST (ParamKinds, StartAtTheirDefaults)
{
    // The unit of the first argument differs between kinds. makePercent takes a position, so 0.3
    // stays 0.3 even with a maximum of 2, while makePercent100 takes 25 for 0.25 and
    // makeWidthPercent takes 100 for the middle of 0 to 200. The frequencies with "off" start
    // switched off, at whichever end that is.
    const std::pair<P::Ptr, double> cases[] = {
        { P::makeBypassSwitch (true), 1 },
        { P::makeChoice (2, { "a", "b", "c", "d", "e" }), 0.5 },
        { P::makeFrequency (100, 10, 1000), 0.5 },
        { P::makeFrequencyWithOff (true, 20, 20000), 1 },
        { P::makeFrequencyWithOff (false, 20, 20000), 0 },
        { P::makePercent (0.3, 2), 0.3 },
        { P::makePercent100 (25), 0.25 },
        { P::makeWidthPercent (100), 0.5 },
        { P::makeBipolarRange (36, 0.15), 0.5 },
        { P::makeFaderGain (0), 0.76 },
        { P::makeShortTimeCurve (15), 0.5 },
    };

    for (const auto& [info, normalised] : cases)
        EXPECT_NEAR (ParamValue (info).getNormalised(), normalised, 1e-12);
}

TEST (ParamKinds, ShowTheirValues)
{
    const auto kilohertz = P::makeFrequency (1000, 10, 30000, P::FrequencyText::kilohertz);

    const struct
    {
        P::Ptr info;
        double real;
        // shown carries the unit and edited is what an edit field starts with, which can differ in
        // more than the unit: 1500 ms shows as "1.50s" but is edited as "1500". The number of
        // decimals is chosen before rounding, so 9.9996 gives "10.000" where 10 gives "10.00".
        // Choice indices outside the list show the nearest end.
        const char *shown, *edited;
    } cases[] = {
        { P::makePercent (0), 0.5, "50.0%", "50.0" },
        { P::makeLinear (0, -1, 20, "ms"), 9.9996, "10.000ms", "10.000" },
        { P::makeLinear (0, -1, 20, "ms"), 10, "10.00ms", "10.00" },
        { P::makeLinear (0, 0, 4, "x"), 2, "2.00x", "2.00" },
        { P::makeDecibels (0, -24, 24), 0, "0.00dB", "0.00" },
        { P::makeDecibels (0, -24, 24), 3, "+3.00dB", "+3.00" },
        { P::makeDecibels (0, -200, 24), -146, "-infdB", "-inf" },
        { P::makeFaderGain (0), 0.99999, "0.00dB", "0.00" },
        { P::makeFaderGain (0), 1.00001, "0.00dB", "0.00" },
        { P::makeFaderGain (0), 0, "-infdB", "-inf" },
        { P::makeBipolarRange (36, 0.15), 0.99999, "-0.00dB", "-0.00" },
        { P::makeFrequency (1000, 10, 30000), 9.5, "9.5000Hz", "9.5000" },
        { P::makeFrequency (1000, 10, 30000), 1234.4, "1234.4Hz", "1234.4" },
        { P::makeFrequency (1000, 10, 30000), 12345.6, "12346Hz", "12346" },
        { kilohertz, 250, "250.00Hz", "250.00" },
        { kilohertz, 1234.4, "1.2344kHz", "1.2344k" },
        { kilohertz, 12345.6, "12.346kHz", "12.346k" },
        { P::makeFrequencyWithOff (true, 20, 20000), 999.6, "1.00kHz", "1.00k" },
        { P::makeFrequencyWithOff (true, 20, 20000), 0.96, "Off", "off" },
        { P::makeTimeMs (0, 0, 1, 10), 2, "2.000ms", "2.000" },
        { P::makeTimeMsOrSeconds (0, 0, 10, 5000, true), 1500, "1.50s", "1500" },
        { P::makeTimeMsOrSeconds (0, 0, 10, 5000, false), 1500, "1500.0ms", "1500.0" },
        { P::makePercent100 (0), 1, "Wet", "100.00" },
        { P::makePercent100 (0), 0, "Dry", "0.00" },
        { P::makePercent100 (0), 0.375, "37.50%", "37.50" },
        { P::makeBipolarPercent (0), -0.35, "35L", "-35" },
        { P::makeBipolarPercent (0), 0.004, "0R", "0" },
        { P::makeChannelModeChoice(), 7, "Side", "Side" },
        { P::makeChannelModeChoice(), -1, "Stereo", "Stereo" },
    };

    for (const auto& [info, real, shown, edited] : cases)
    {
        // Converted to std::string so that the comparison with the table's plain pointers is one
        // of characters and not of addresses.
        EXPECT_EQ (info->getTextWithUnit (real).toStdString(), shown);
        EXPECT_EQ (info->getDisplayText (real).editText.toStdString(), edited);
    }
}

TEST (ParamKinds, ReadTypedText)
{
    const struct
    {
        P::Ptr info;
        const char* typed;
        // What is read is a real value in the parameter's own unit, held to its range: "30"
        // becomes 24 on a scale up to 24 dB. A comma counts as a decimal point. A bare "5" means
        // kilohertz for the frequency with "off" at the top, but hertz for the one with it at the
        // bottom, where it is raised to 20.
        double real;
    } cases[] = {
        { P::makePercent (0), "50,0 %", 0.5 },
        { P::makeQ (1), "0.7", 0.7 },
        { P::makeDecibels (0, -24, 24), "30", 24 },
        { P::makeFaderGain (0), "-20 dB", 0.1 },
        { P::makeFaderGain (0), "-inf", 0 },
        { P::makeFrequency (1000, 10, 30000), "2K ", 2000 },
        { P::makeFrequency (1000, 10, 30000), "2 kHz", 10 },
        { P::makeFrequencyWithOff (true, 20, 20000), "5", 5000 },
        { P::makeFrequencyWithOff (true, 20, 20000), "OFF", 1 },
        { P::makeFrequencyWithOff (false, 20, 20000), "5", 20 },
        { P::makeFrequencyWithOff (false, 20, 20000), "of", 0 },
        { P::makeTimeMsOrSeconds (0, 0, 10, 5000, true), "2s", 2000 },
        { P::makeTimeMsOrSeconds (0, 0, 10, 5000, true), "2ms", 2 },
        { P::makeShortTimeCurve (0), "300", 250 },
        { P::makePercent100 (0), "Wet", 1 },
        { P::makePercent100 (0), "12,5", 0.125 },
        { P::makeWidthPercent (100), "250", 2 },
        { P::makeChannelModeChoice(), "Left", 2 },
        { P::makeChannelModeChoice(), "1,6", 1.6 },
    };

    for (const auto& [info, typed, real] : cases)
        EXPECT_NEAR (info->textToValue (typed), real, 1e-12) << typed;
}

TEST (ParamKinds, EveryWholePanPercentageShowsAndReadsAsItself)
{
    // One holder serves the whole loop, so a text that was not understood would leave the previous
    // percentage in place and fail the check.
    ParamValueSnapshot pan (P::makeBipolarPercent (0));

    for (int percent = -100; percent <= 100; ++percent)
    {
        const auto text = percent == 0 ? "C" : juce::String (std::abs (percent)) + (percent < 0 ? "L" : "R");
        pan.setFromText (text);
        EXPECT_NEAR (pan.getValue(), percent / 100.0, 1e-12);
        // Needs rounding when the text is made: 0.29 * 100 is slightly below 29 in doubles, and
        // cutting off the fraction would show 28.
        EXPECT_EQ (pan.getTextWithUnit(), text);
    }
}

TEST (FaderLaw, HitsUnityAndSilenceExactly)
{
    // Exact comparison on purpose. Unity gain must come back from the round trip as 1 and not as a
    // number next to it. Gains beyond either end of the curve stop at that end.
    EXPECT_EQ (knobPercentToGain (gainToKnobPercent (1.0)), 1.0);
    EXPECT_EQ (knobPercentToGain (0.0), 0.0);
    EXPECT_EQ (gainToKnobPercent (-1.0), 0.0);
    EXPECT_EQ (gainToKnobPercent (100.0), 1.0);
}

TEST (ParamValue, StoresOnlyLegalNumbersAndReportsChanges)
{
    ParamValue value (P::makeChoice (1, { "a", "b", "c" }));

    // Three choices sit at 0, 0.5 and 1, and this one starts at 0.5. 1.7 is held to 1, which is a
    // change; setting 1 again is not.
    EXPECT_TRUE (value.setNormalised (1.7));
    EXPECT_FALSE (value.setNormalised (1.0));
    // Not a number falls back to 0.5, where this choice started, and is reported as a change
    // because 1 was stored.
    EXPECT_TRUE (value.setNormalised (NAN));
    EXPECT_EQ (value.getNormalised(), 0.5);
    EXPECT_FALSE (value.isOn());

    // The nearest choice wins: 0.74 * 2 = 1.48 gives index 1, and 0.75 * 2 = 1.5 rounds up to 2.
    value.setNormalised (0.74);
    EXPECT_EQ (value.getIndex(), 1);
    value.setNormalised (0.75);
    EXPECT_EQ (value.getIndex(), 2);
}
} // namespace
