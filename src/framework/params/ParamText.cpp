/*
 * Turns real values into display strings and typed text back into real values, without keeping any
 * state. A shower and its reader share a scale: shares are shown times 100, linear gains in
 * decibels, times are held in milliseconds and frequencies in hertz. The edit text is chosen so
 * that the matching reader understands it without the unit. Readers do not limit their results;
 * that is left to the caller.
 */
#include "framework/params/ParamText.h"

#include <cmath>

namespace dsp1d::paramtext
{
namespace
{
constexpr double kilo = 1000.0;
constexpr double percent = 100.0;
constexpr double silenceDb = -145.0;

AParamDisplayText show (const juce::String& text, const juce::String& unit)
{
    return { text, text, unit };
}

AParamDisplayText showKilohertz (double hz, int numDecimals)
{
    const juce::String text (hz / kilo, numDecimals);
    // The "k" lets readFrequency restore the factor of 1000.
    return { text, text + "k", "kHz" };
}

bool roundsToKilohertz (double hz)
{
    // Tests the rounded value, so showFrequencyOrOff writes 999.7 Hz as 1.00 kHz.
    return std::round (hz) >= kilo;
}
} // namespace

AParamDisplayText showDecimals (double value, int numDecimals, const juce::String& unit)
{
    return show (juce::String (value, numDecimals), unit);
}

AParamDisplayText showWithUnit (double value, const juce::String& unit)
{
    if (unit == "%")
        return showDecimals (value * percent, 1, unit);

    return showDecimals (value, unit == "x" || value >= 10.0 ? 2 : 3, unit);
}

AParamDisplayText showLevel (double db)
{
    if (db < silenceDb)
        return show ("-inf", "dB");

    return show ((db > 0.0 ? "+" : "") + juce::String (db, 2), "dB");
}

AParamDisplayText showGain (double linearGain)
{
    // Zero has no finite logarithm, so it goes in as minus infinity and comes out as "-inf".
    return showLevel (linearGain > 0.0 ? 20.0 * std::log10 (linearGain) : -HUGE_VAL);
}

AParamDisplayText showFaderGain (double linearGain)
{
    const auto display = showGain (linearGain);
    // Compares the rounded text, so that gains a hair off unity, such as 0.001 dB, lose their sign
    // too.
    return display.text == "-0.00" || display.text == "+0.00" ? showLevel (0.0) : display;
}

AParamDisplayText showMsOrSeconds (double ms)
{
    if (ms < kilo)
        return showDecimals (ms, ms < 10.0 ? 2 : 1, "ms");

    // The edit text is in whole milliseconds, as a bare number is read that way: 1500 shows "1.50"
    // but edits as "1500".
    return { juce::String (ms / kilo, 2), juce::String (static_cast<juce::int64> (ms)), "s" };
}

AParamDisplayText showHertz (double hz)
{
    // Five significant digits.
    int numDecimals = 4;

    // 440 passes the decades 10 and 100 and stops at 1000 with two decimals left: "440.00". From
    // 10000 up none are left.
    for (double decade = 10.0; numDecimals > 0; decade *= 10.0, --numDecimals)
        if (hz < decade)
            return showDecimals (hz, numDecimals, "Hz");

    return show (juce::String (std::lround (hz)), "Hz");
}

AParamDisplayText showHertzOrKilohertz (double hz)
{
    return roundsToKilohertz (hz) ? showKilohertz (hz, hz < 10.0 * kilo ? 4 : 3) : showHertz (hz);
}

AParamDisplayText showFrequencyOrOff (double hz)
{
    if (hz <= highestOffValue)
        return { "Off", "off", {} };

    return roundsToKilohertz (hz) ? showKilohertz (hz, hz < kilo * kilo ? 2 : 1) : showHertz (hz);
}

AParamDisplayText showDryWet (double wetShare)
{
    auto display = showDecimals (wetShare * percent, 2, "%");

    // Only the exact ends become words, which travel in the unit; 0.99999 still shows as "100.00".
    if (wetShare == 0.0 || wetShare == 1.0)
        return { {}, display.editText, wetShare == 0.0 ? "Dry" : "Wet" };

    return display;
}

AParamDisplayText showLeftRight (double pan)
{
    if (pan == 0.0)
        return { {}, "0", "C" };

    // Many whole percentages come back from the normalised number a hair too low.
    constexpr double roundingSlack = 1.0e-4;
    // 0.29 * 100 comes out just below 29 and would be cut to 28 without the slack.
    const int amount = static_cast<int> (std::abs (pan) * percent + roundingSlack);

    return { juce::String (amount), juce::String (pan < 0.0 ? -amount : amount), pan < 0.0 ? "L" : "R" };
}

double readNumber (const juce::String& text)
{
    // Commas are never thousands separators: "1,000" reads as 1. Text without a number gives 0.
    return text.replaceCharacter (',', '.').getDoubleValue();
}

double readWithUnit (const juce::String& text, const juce::String& unit)
{
    const auto number = text.replace (unit, {}, true);
    return unit == "%" ? readPercent (number) : readNumber (number);
}

double readPercent (const juce::String& text)
{
    return readNumber (text) / percent;
}

double readGain (const juce::String& text)
{
    return std::pow (10.0, readNumber (text) / 20.0);
}

double readTimeMs (const juce::String& text)
{
    const auto trimmed = text.trim();
    // "ms" ends in "s" as well, so it has to be ruled out: "2 s" gives 2000 and "20 ms" gives 20.
    return readNumber (text) * (trimmed.endsWith ("s") && !trimmed.endsWith ("ms") ? kilo : 1.0);
}

double readFrequency (const juce::String& text)
{
    return readNumber (text) * (text.trim().endsWithIgnoreCase ("k") ? kilo : 1.0);
}

double readDryWet (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The words hold no number, so "Wet" would otherwise read as 0.
    if (trimmed.endsWith ("Wet"))
        return 1.0;

    return trimmed.endsWith ("Dry") ? 0.0 : readPercent (text);
}

double readLeftRight (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.endsWith ("C"))
        return 0.0;

    // "L" decides the side whatever the sign, so "35L" and "-35L" both give -0.35. Without it the
    // sign counts, which suits the edit text "-35".
    return trimmed.endsWith ("L") ? -std::abs (readPercent (text)) : readPercent (text);
}
} // namespace dsp1d::paramtext
