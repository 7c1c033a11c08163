// The factories of ParamInfo: each pairs a mapping with a way to show and read its values.

#include "framework/params/ChannelMode.h"
#include "framework/params/FaderLaw.h"
#include "framework/params/ParamInfo.h"
#include "framework/params/ParamMappings.h"
#include "framework/params/ParamText.h"

namespace dsp1d
{
using namespace parammapping;
using namespace paramtext;

namespace
{
using Info = ParamInfo::Ptr;

// Gives the two free functions the member names that makeMapped calls on a mapping.
struct FaderLaw
{
    static double toReal (double n) noexcept { return knobPercentToGain (n); }
    static double toNormalised (double gain) noexcept { return gainToKnobPercent (gain); }
};

// Each lambda keeps its own copy of the mapping, so the caller's may be a temporary. `min` and
// `max` are only recorded; the limits that count are those inside the mapping.
template <typename Mapping>
Info makeMapped (const Mapping& mapping, double defaultValue, double min, double max, const juce::String& unit)
{
    auto info = miniwl::makeRef<ParamInfo> (juce::StringArray (unit), min, max, defaultValue);
    info->toReal = [mapping] (double n) { return mapping.toReal (n); };
    info->toNormalised = [mapping] (double v) { return mapping.toNormalised (v); };
    // The constructor normalised the default with the identity. For a linear range of -24 to 24
    // and a default of 6 it stored 1; with the mapping in place this stores (6 + 24) / 48 = 0.625.
    info->setDefaultValue (defaultValue);
    return info;
}

// Changes the description in place and returns the same object. The two functions have to agree on
// scale and suffixes, or text that is shown would be read back as another value.
template <typename Show, typename Read>
Info withText (Info info, Show show, Read read)
{
    info->toText = show;
    info->fromText = read;
    return info;
}

auto clamped (double (*read) (const juce::String&), double min, double max)
{
    return [=] (const juce::String& text) { return std::clamp (read (text), min, max); };
}

auto showMs (int numDecimals)
{
    return [=] (double ms) { return showDecimals (ms, numDecimals, "ms"); };
}

// The outer lines of the curve go on past its end points, so typed times are limited to the first
// and last real point, which must therefore be the smallest and largest.
template <typename Show>
Info makeTimeCurve (double defaultMs, const PiecewiseLinear& curve, Show show)
{
    return withText (ParamInfo::makePiecewiseLinear (defaultMs, curve.normalisedPoints, curve.realPoints), show,
                     clamped (readTimeMs, curve.realPoints.front(), curve.realPoints.back()));
}
} // namespace

Info ParamInfo::makeSwitch (bool on, const juce::String& offLabel, const juce::String& onLabel)
{
    return makeChoice (on ? 1 : 0, { offLabel, onLabel });
}

Info ParamInfo::makeBypassSwitch (bool bypassed)
{
    return makeSwitch (bypassed, "Not Bypassed", "Bypassed");
}

Info ParamInfo::makeEnableSwitch (bool enabled)
{
    return makeSwitch (enabled, "Disabled", "Enabled");
}

Info ParamInfo::makeInvertSwitch (bool inverted)
{
    return makeSwitch (inverted, "Not Inverted", "Inverted");
}

Info ParamInfo::makeChoice (int defaultIndex, const juce::StringArray& choices)
{
    // A single label would turn the description into a continuous one with that label as its unit.
    jassert (choices.size() > 1);
    return miniwl::makeRef<ParamInfo> (choices, 0.0, choices.size() - 1.0, static_cast<double> (defaultIndex));
}

Info ParamInfo::makeReservedChoice()
{
    return makeChoice (0, makeReservedNames());
}

Info ParamInfo::makeChannelModeChoice()
{
    return makeChoice (ChannelMode::stereo, makeChannelModeNames());
}

Info ParamInfo::makeLinear (double defaultValue, double min, double max, const juce::String& unit)
{
    return makeMapped (Linear { min, max }, defaultValue, min, max, unit);
}

Info ParamInfo::makeLinearCentred (double defaultValue, double min, double centre, double max, const juce::String& unit)
{
    // The centre must lie strictly between the ends, because the inverse divides by the width of
    // each half.
    return makeMapped (Centred { min, centre, max }, defaultValue, min, max, unit);
}

Info ParamInfo::makeSkewed (double defaultValue, double min, double centre, double max, const juce::String& unit)
{
    // Here too the centre must lie strictly inside the range: at either end the exponent would
    // become infinite. For 0, 10 and 100 the exponent is about 3.32, and 0.5 to that power is 0.1,
    // hence 10.
    return makeMapped (Skewed { min, centre, max }, defaultValue, min, max, unit);
}

Info ParamInfo::makeLogarithmic (double defaultValue, double min, double max, const juce::String& unit)
{
    return makeMapped (Logarithmic { min, max }, defaultValue, min, max, unit);
}

Info ParamInfo::makePiecewiseLinear (double defaultValue, const std::vector<double>& normalisedPoints,
                                     const std::vector<double>& realPoints)
{
    jassert (normalisedPoints.size() > 1 && normalisedPoints.size() == realPoints.size());
    // The nominal ends stay 0, as the points define the range. The "%" text shows a real 1 as 100,
    // so a curve in another unit needs its text replaced, as makeTimeCurve does.
    return makeMapped (PiecewiseLinear { normalisedPoints, realPoints }, defaultValue, 0.0, 0.0, "%");
}

Info ParamInfo::makeDecibels (double defaultDb, double minDb, double maxDb)
{
    // A centre halfway between the ends gives both segments the same slope, so the range is one
    // straight line.
    return makeDecibelsCentred (defaultDb, minDb, (minDb + maxDb) * 0.5, maxDb);
}

Info ParamInfo::makeDecibelsCentred (double defaultDb, double minDb, double centreDb, double maxDb)
{
    return withText (makeLinearCentred (defaultDb, minDb, centreDb, maxDb, "dB"), showLevel,
                     clamped (readNumber, minDb, maxDb));
}

Info ParamInfo::makeBipolarRange (double rangeDb, double tailFraction)
{
    // The default is a gain of 1, at half of the travel. With 12 dB and a tail of 0.1, position
    // 0.05 gives -12 dB and the gain then falls straight to 0. Typed gains are not limited here;
    // the mapping does that when it normalises them, so +20 dB ends at position 1.
    return withText (makeMapped (GainRange { rangeDb, tailFraction }, 1.0, -1.0, 1.0, "%"), showGain, readGain);
}

Info ParamInfo::makeFaderGain (double defaultDb)
{
    // The real value is a gain, so the default is converted first: -6 dB becomes about 0.501.
    return withText (makeMapped (FaderLaw {}, std::pow (10.0, defaultDb / 20.0), 0.0, 1.0, "dB"), showFaderGain,
                     readGain);
}

Info ParamInfo::makeTimeMs (double defaultMs, double minMs, double centreMs, double maxMs)
{
    return withText (makeSkewed (defaultMs, minMs, centreMs, maxMs, "ms"), showMs (3),
                     clamped (readNumber, minMs, maxMs));
}

Info ParamInfo::makeTimeMsOrSeconds (double defaultMs, double minMs, double centreMs, double maxMs, bool showSeconds)
{
    const auto info = makeSkewed (defaultMs, minMs, centreMs, maxMs, "ms");

    // Text in seconds needs the reader that knows the "s" suffix; the plain number reader would
    // take "1.50s" as 1.5 ms.
    return showSeconds ? withText (info, showMsOrSeconds, clamped (readTimeMs, minMs, maxMs))
                       : withText (info, showMs (1), clamped (readNumber, minMs, maxMs));
}

Info ParamInfo::makeShortTimeCurve (double defaultMs)
{
    // Position 0.6 lies midway between the points at 0.5 and 0.7, so it gives (15 + 57) / 2 = 36
    // ms.
    const PiecewiseLinear curve { { 0, 0.1, 0.2, 0.4, 0.5, 0.7, 1 }, { 0, 1, 2, 8, 15, 57, 250 } };
    return makeTimeCurve (defaultMs, curve, showMs (2));
}

Info ParamInfo::makeLongTimeCurve (double defaultMs)
{
    // Starts just above zero, so neither the lowest position nor a typed 0 gives a time of 0 ms.
    const PiecewiseLinear curve { { 0, 0.05, 0.08, 0.24, 0.32, 0.5, 0.58, 0.65, 0.7, 0.77, 1 },
                                  { 0.001, 50, 80, 120, 200, 330, 400, 500, 600, 800, 2500 } };
    return makeTimeCurve (defaultMs, curve, showMsOrSeconds);
}

Info ParamInfo::makeFrequency (double defaultHz, double minHz, double maxHz, FrequencyText form)
{
    return withText (makeLogarithmic (defaultHz, minHz, maxHz, "Hz"),
                     form == FrequencyText::hertz ? showHertz : showHertzOrKilohertz,
                     clamped (readFrequency, minHz, maxHz));
}

Info ParamInfo::makeFrequencyWithOff (bool offAtTop, double minHz, double maxHz)
{
    // Within the off zone the real value is the normalised number itself, so this one value serves
    // as the default and as the result of typing "Off".
    const double off = offAtTop ? highestOffValue : 0.0;

    const auto read = [=] (const juce::String& text)
    {
        // One "o" or "f" in either case is enough. Neither "Hz" nor "k" contains them, so ordinary
        // frequencies pass on to the number reader.
        if (text.containsAnyOf ("ofOF"))
            return off;

        // Nobody sets a low-pass filter to 5 Hz: a small number is meant in kilohertz.
        const double hz = readFrequency (text);
        // With "Off" at the top, "8" becomes 8000 Hz while "100" stays 100 Hz. The scaling comes
        // before the clamp, which would otherwise raise a small number to `minHz` first.
        return std::clamp (offAtTop && hz < 100.0 ? hz * 1000.0 : hz, minHz, maxHz);
    };

    // `minHz` has to be above 1, since the mapping takes real values up to 1 as off.
    return withText (makeMapped (LogarithmicWithOff { { minHz, maxHz }, offAtTop }, off, 0.0, 1.0, "%"),
                     showFrequencyOrOff, read);
}

Info ParamInfo::makeQ (double defaultQ)
{
    // The middle of the travel is the geometric mean of the ends, the square root of 0.025 * 40,
    // which is a Q of 1.
    return makeLogarithmic (defaultQ, 0.025, 40.0, {});
}

Info ParamInfo::makePercent (double defaultPosition, double scale)
{
    auto info = makeMapped (Scaled { scale }, 0.0, 0.0, 1.0, "%");
    // This default is a position, not a real value, so it bypasses the mapping and replaces the 0
    // passed above. With a scale of 2, a default of 0.5 means a real 1, shown as 100 %.
    info->defaultNormalised = clampUnit (defaultPosition);
    return info;
}

Info ParamInfo::makePercent100 (double defaultPercent)
{
    return withText (makeLinear (defaultPercent / 100.0, 0.0, 1.0, "%"), showDryWet, clamped (readDryWet, 0.0, 1.0));
}

Info ParamInfo::makeWidthPercent (double defaultPercent)
{
    const auto show = [] (double width) { return showDecimals (width * 100.0, 2, "%"); };
    return withText (makeLinear (defaultPercent / 100.0, 0.0, 2.0, "%"), show, clamped (readPercent, 0.0, 2.0));
}

Info ParamInfo::makeBipolar (double defaultValue, double scale)
{
    // The nominal ends stay -1 and 1 whatever the scale. With a scale of 0.5 the top of the travel
    // is 0.5, shown as 50 %.
    return makeMapped (Bipolar { scale }, defaultValue, -1.0, 1.0, "%");
}

Info ParamInfo::makeBipolarPercent (double defaultValue)
{
    return withText (makeBipolar (defaultValue), showLeftRight, clamped (readLeftRight, -1.0, 1.0));
}
} // namespace dsp1d
