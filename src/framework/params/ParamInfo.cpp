/*
 * Carries a parameter's value between the host's number, the real value and text. Real values are
 * the hub: text and normalised numbers pass through them in both directions. A continuous
 * parameter delegates to the replaceable function members, while a choice works everything out
 * from its label list.
 */
#include "framework/params/ParamInfo.h"

#include "framework/params/ParamText.h"

#include <algorithm>
#include <cmath>

namespace dsp1d
{
ParamInfo::ParamInfo (juce::StringArray unitOrChoices, double min, double max, double defaultReal)
    : minimum (min),
      maximum (max),
      toReal (std::identity {}),
      toNormalised (std::identity {}),
      legalise (std::identity {}),
      labels (std::move (unitOrChoices))
{
    jassert (!labels.isEmpty());

    if (!isChoice())
    {
        toText = [unit = labels[0]] (double real) { return paramtext::showWithUnit (real, unit); };
        fromText = [unit = labels[0]] (const juce::String& text) { return paramtext::readWithUnit (text, unit); };
    }

    // The mapping is still the identity here, so a continuous default is clamped to 0 to 1 until a
    // factory installs its own mapping and sets the default again.
    setDefaultValue (defaultReal);
}

double ParamInfo::normalisedToReal (double normalised) const
{
    // With six labels, 0.5 gives 2.5, which rounds to index 3.
    return isChoice() ? std::round (getLastIndex() * normalised) : toReal (normalised);
}

double ParamInfo::realToNormalised (double real) const
{
    return std::clamp (isChoice() ? real / getLastIndex() : toNormalised (real), 0.0, 1.0);
}

int ParamInfo::normalisedToIndex (double normalised) const
{
    return static_cast<int> (normalisedToReal (normalised));
}

AParamDisplayText ParamInfo::getDisplayText (double real) const
{
    if (!isChoice())
        return toText (real);

    // Zero, negative numbers and NaN take the first label, which keeps NaN out of the integer
    // cast. Numbers past the end take the last.
    const auto& label = labels[real > 0.0 ? static_cast<int> (std::min<double> (real, getLastIndex())) : 0];
    return { label, label, {} };
}

juce::String ParamInfo::getTextWithUnit (double real) const
{
    const auto display = getDisplayText (real);
    return display.text + display.unit;
}

juce::String ParamInfo::normalisedToTextWithUnit (double normalised) const
{
    return getTextWithUnit (normalisedToReal (normalised));
}

double ParamInfo::textToValue (const juce::String& text) const
{
    if (!isChoice())
        return fromText (text);

    const int index = labels.indexOf (text);
    return index >= 0 ? index : paramtext::readNumber (text);
}

double ParamInfo::textToNormalised (const juce::String& text) const
{
    return realToNormalised (textToValue (text));
}

double ParamInfo::sanitise (double normalised) const
{
    // std::clamp would let NaN through, so finiteness is tested first.
    return std::clamp (std::isfinite (normalised) ? normalised : getDefaultNormalised(), 0.0, 1.0);
}

ParamInfo::Kind ParamInfo::getKind() const noexcept
{
    if (!isChoice())
        return Kind::continuous;

    return labels.size() == 2 ? Kind::onOff : Kind::list;
}
} // namespace dsp1d
