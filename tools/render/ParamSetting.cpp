/*
 * Turns one NAME=TEXT string into a normalised value and sets it on the parameter of that name.
 * The text goes down through `readValue`, which sends choices to `readChoice` and tries other
 * texts as a number first, then as a displayed word. An empty optional coming back up means that
 * the text can't be read, and `applySetting` turns it into a `Failure` before the parameter is
 * touched. That message and `describeSettings` share `describeValues`, so both word the accepted
 * values alike.
 */
#include "ParamSetting.h"

#include "Failure.h"

#include <algorithm>
#include <optional>
#include <regex>

namespace render
{
namespace
{
using dsp1d::ParamInfo;

// Between them, these normalised values show every unit and every word ("Off", "Dry", "C") that a parameter has.
constexpr double landmarks[] { 0.0, 0.1, 0.5, 0.9, 1.0 };

std::optional<double> readChoice (const ParamInfo& info, const juce::String& text)
{
    int index = info.getLabels().indexOf (text, true);

    if (index < 0 && info.getKind() == ParamInfo::Kind::onOff)
        index = juce::StringArray { "off", "on" }.indexOf (text, true);

    // Labels come first, so a label "4" wins over the index 4. Indices count from 0, and the round
    // trip through int refuses texts such as "02" or "2x".
    if (index < 0 && text == juce::String (text.getIntValue()))
        index = text.getIntValue();

    if (!juce::isPositiveAndBelow (index, info.getNumLabels()))
        return {};

    return info.indexToNormalised (index);
}

/** What has to follow a number for the parameter to read it in this unit, if it knows the unit. */
std::optional<juce::String> suffixFor (const ParamInfo& info, const juce::String& unit)
{
    // An empty suffix means that no unit was given, unlike the empty optional below, which means
    // an unknown unit.
    if (unit.isEmpty())
        return unit;

    for (const double landmark : landmarks)
    {
        // The unit can change along the range, for instance from Hz to kHz, so one landmark isn't
        // enough.
        const auto shown = info.getDisplayText (info.normalisedToReal (landmark)).unit;

        if (shown.endsWith ("Hz") && (unit.equalsIgnoreCase ("k") || unit.equalsIgnoreCase ("kHz")))
            return "k";

        if (unit.equalsIgnoreCase (shown) || (shown == "kHz" && unit.equalsIgnoreCase ("Hz")))
            return shown == "kHz" ? "Hz" : shown;
    }

    return {};
}

std::optional<double> readNumber (const ParamInfo& info, const juce::String& text)
{
    // A comma is a decimal separator here: "1,5" is 1.5 and "1,000" is 1. The unit can't hold
    // digits, so "1e3" doesn't match.
    static const std::regex numberAndUnit (R"(([-+]?(?:\d{1,9}(?:[.,]\d{0,20})?|[.,]\d{1,20}))\s{0,9}(\D{0,9}))");
    std::cmatch parts;

    if (!std::regex_match (text.toRawUTF8(), parts, numberAndUnit))
        return {};

    const auto suffix = suffixFor (info, parts.str (2));

    if (!suffix)
        return {};

    const auto read = [&] (double n) { return info.sanitise (info.textToNormalised (juce::String (n, 9) + *suffix)); };
    const double number = juce::String (parts.str (1)).replaceCharacter (',', '.').getDoubleValue();
    const double normalised = read (number);

    // Parameters clamp what they read, so a number is out of range if those on both sides of it read the same.
    const double nudge = 1e-3 * std::max (std::abs (number), 1.0);
    // If the range ends at 10, then 12 and its neighbours 11.988 and 12.012 all read as 10. The
    // floor of 1.0 keeps the nudge from vanishing near zero.
    const bool isClamped = read (number - nudge) == normalised && read (number + nudge) == normalised;
    const double shown = info.getDisplayText (info.normalisedToReal (normalised)).editText.getDoubleValue();

    // A stepped parameter also reads neighbours alike, so a number that is displayed unchanged
    // still passes.
    return isClamped && shown != number ? std::nullopt : std::optional (normalised);
}

std::optional<double> readValue (const ParamInfo& info, const juce::String& text)
{
    if (info.isChoice())
        return readChoice (info, text);

    if (const auto number = readNumber (info, text))
        return number;

    for (const double landmark : landmarks)
        if (text.equalsIgnoreCase (info.normalisedToTextWithUnit (landmark)))
            return landmark;

    return {};
}

juce::String describeValues (const ParamInfo& info)
{
    if (info.isChoice())
        return "one of " + info.getLabels().joinIntoString (", ");

    return "from " + info.normalisedToTextWithUnit (0.0) + " to " + info.normalisedToTextWithUnit (1.0);
}
} // namespace

void applySetting (const dsp1d::ParamList& params, const juce::String& setting)
{
    if (!setting.containsChar ('='))
        throw Failure { "--set takes NAME=TEXT, not " + setting.quoted() };

    // Only the first "=" divides, so the text itself may contain more.
    const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto found =
        std::ranges::find_if (params, [&] (auto& param) { return name.equalsIgnoreCase (param->getName()); });

    if (found == params.end())
        throw Failure { "there is no parameter " + name.quoted() };

    auto& param = **found;
    const auto normalised = readValue (*param.getInfo(), text);

    if (!normalised)
        throw Failure { text.quoted() + " is no value for " + param.getName().quoted() + ", which is "
                        + describeValues (*param.getInfo()) };

    param.setNormalised (*normalised);
}

juce::StringArray describeSettings (const dsp1d::ParamList& params)
{
    juce::StringArray lines;

    for (const auto& param : params)
        lines.add (param->getName() + ": " + describeValues (*param->getInfo()));

    return lines;
}
} // namespace render
