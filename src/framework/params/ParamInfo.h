#pragma once

#include "core/memory/RefObj.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace dsp1d
{
/** The strings that show one value of a parameter. */
struct AParamDisplayText
{
    juce::String text;     ///< The number or word shown.
    juce::String editText; ///< What a text-entry field starts with.
    juce::String unit;     ///< Shown directly after `text`; may be empty.
};

/** Everything about a parameter but its value: how the host's normalised number (0 to 1) maps to the real value, how
    that is shown and typed, and the default.

    With one label the parameter is continuous and the label is its unit. With more it is a choice, and its real value
    is the index of a label.

    A description does not change once its parameter is in use, so any thread may read it. Only the text functions
    allocate.
*/
class ParamInfo : public miniwl::RefObj
{
public:
    using Ptr = miniwl::RefPtr<ParamInfo>;

    enum class Kind
    {
        continuous = 0,
        list = 1,
        onOff = 2
    };

    /** How `makeFrequency` shows values from 1000 Hz up. */
    enum class FrequencyText
    {
        hertz = 0,
        kilohertz = 1
    };

    /** Starts with identity mappings and the plain text of the unit. `labels` holds at least one string. */
    ParamInfo (juce::StringArray labels, double minimum, double maximum, double defaultReal);

    double normalisedToReal (double normalised) const;
    double realToNormalised (double real) const;
    int normalisedToIndex (double normalised) const;
    double indexToNormalised (int index) const { return realToNormalised (index); }
    static double boolToNormalised (bool on) noexcept { return on ? 1.0 : 0.0; }

    AParamDisplayText getDisplayText (double real) const;
    juce::String getTextWithUnit (double real) const;
    juce::String normalisedToTextWithUnit (double normalised) const;

    /** The real value of typed text. Both "," and "." are decimal points. */
    double textToValue (const juce::String& text) const;
    double textToNormalised (const juce::String& text) const;

    double getDefaultNormalised() const { return legalise (defaultNormalised); }
    double getDefaultValue() const { return normalisedToReal (getDefaultNormalised()); }
    void setDefaultValue (double real) { defaultNormalised = realToNormalised (real); }
    void setDefaultBool (bool on) noexcept { defaultNormalised = boolToNormalised (on); }

    /** What a holder stores when given this number: the default if it is not finite, and within 0 to 1. */
    double sanitise (double normalised) const;

    /** The unit, or the choices. */
    const juce::StringArray& getLabels() const noexcept { return labels; }
    int getNumLabels() const noexcept { return labels.size(); }
    bool isChoice() const noexcept { return labels.size() > 1; }
    Kind getKind() const noexcept;

    /** The nominal ends of the real range. For information only: the mappings keep their own. */
    const double minimum, maximum;

    /** The conversions of a continuous parameter, which a factory may replace. A choice does not use them. */
    std::function<double (double normalised)> toReal;
    std::function<double (double real)> toNormalised;
    std::function<AParamDisplayText (double real)> toText;
    std::function<double (const juce::String& text)> fromText;

    /** Applied to the stored default whenever it is asked for, so that a default can follow another parameter. */
    std::function<double (double normalised)> legalise;

    // Choices.

    static Ptr makeSwitch (bool on, const juce::String& offLabel, const juce::String& onLabel);
    static Ptr makeBypassSwitch (bool bypassed);
    static Ptr makeEnableSwitch (bool enabled);
    static Ptr makeInvertSwitch (bool inverted);
    static Ptr makeChoice (int defaultIndex, const juce::StringArray& labels);
    static Ptr makeReservedChoice();
    static Ptr makeChannelModeChoice();

    // Plain ranges. Where there is a `centre`, it sits at half of the travel.

    static Ptr makeLinear (double defaultValue, double min, double max, const juce::String& unit);

    /** Two straight segments. */
    static Ptr makeLinearCentred (double defaultValue, double min, double centre, double max, const juce::String& unit);

    /** A power curve. */
    static Ptr makeSkewed (double defaultValue, double min, double centre, double max, const juce::String& unit);

    /** Equal ratios for equal travel. `min` may be 0 but not negative. */
    static Ptr makeLogarithmic (double defaultValue, double min, double max, const juce::String& unit);

    /** Straight lines through two or more ascending points; the normalised ones run from 0 to 1. */
    static Ptr makePiecewiseLinear (double defaultValue, const std::vector<double>& normalisedPoints,
                                    const std::vector<double>& realPoints);

    // Levels.

    /** The real value is in decibels. */
    static Ptr makeDecibels (double defaultDb, double minDb, double maxDb);
    static Ptr makeDecibelsCentred (double defaultDb, double minDb, double centreDb, double maxDb);

    /** The real value is a linear gain: unity in the middle, `rangeDb` to either side, and a straight run down to
        silence over the lowest `tailFraction` of the lower half. */
    static Ptr makeBipolarRange (double rangeDb, double tailFraction);

    /** The real value is a linear gain on the fader law. */
    static Ptr makeFaderGain (double defaultDb);

    // Times, in milliseconds.

    static Ptr makeTimeMs (double defaultMs, double minMs, double centreMs, double maxMs);
    static Ptr makeTimeMsOrSeconds (double defaultMs, double minMs, double centreMs, double maxMs, bool showSeconds);

    /** Up to 250 ms, for attack times. */
    static Ptr makeShortTimeCurve (double defaultMs);

    /** Up to 2500 ms, for release times. */
    static Ptr makeLongTimeCurve (double defaultMs);

    // Filters.

    static Ptr makeFrequency (double defaultHz, double minHz, double maxHz, FrequencyText = FrequencyText::hertz);

    /** The last 5 % of the travel at one end, where the default lies, mean "Off": a real value of 1 or less. */
    static Ptr makeFrequencyWithOff (bool offAtTop, double minHz, double maxHz);
    static Ptr makeQ (double defaultQ);

    // Percentages. A real value of 1 is shown as 100 %.

    /** 0 to `scale`. */
    static Ptr makePercent (double defaultNormalised, double scale = 1.0);

    /** 0 to 1, from "Dry" to "Wet". */
    static Ptr makePercent100 (double defaultPercent);

    /** 0 to 2. */
    static Ptr makeWidthPercent (double defaultPercent);

    /** `-scale` to `scale`. */
    static Ptr makeBipolar (double defaultValue, double scale = 1.0);

    /** -1 to 1, shown as a pan position: "35L", "C", "12R". */
    static Ptr makeBipolarPercent (double defaultValue);

private:
    int getLastIndex() const noexcept { return labels.size() - 1; }

    const juce::StringArray labels;
    double defaultNormalised = 0.0;
};
} // namespace dsp1d
