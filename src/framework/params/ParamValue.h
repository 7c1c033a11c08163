#pragma once

#include "framework/params/ParamInfo.h"

#include <atomic>
#include <utility>

namespace dsp1d
{
/** A normalised number read through its description. The setters return whether the number changed; they replace one
    that is not finite by the default and clamp it to 0..1. Only the text functions allocate.

    Use `ParamValue` or `ParamValueSnapshot`, which differ in how the number is held.
*/
template <typename Number>
class BasicParamValue
{
public:
    /** Starts at the default. */
    explicit BasicParamValue (const ParamInfo::Ptr& description)
        : BasicParamValue (description->getDefaultNormalised(), description)
    {}

    BasicParamValue (double number, ParamInfo::Ptr description) noexcept
        : normalised (number), info (std::move (description))
    {}

    double getNormalised() const noexcept { return normalised; }
    double getValue() const { return info->normalisedToReal (normalised); }
    int getIndex() const { return info->normalisedToIndex (normalised); }
    bool isOn() const noexcept { return normalised > 0.5; }
    double getDefaultNormalised() const { return info->getDefaultNormalised(); }
    juce::String getTextWithUnit() const { return info->normalisedToTextWithUnit (normalised); }

    int getNumLabels() const noexcept { return info->getNumLabels(); }
    ParamInfo::Kind getKind() const noexcept { return info->getKind(); }
    const juce::StringArray& getUnitOrChoices() const noexcept { return info->getLabels(); }
    const ParamInfo::Ptr& getInfo() const noexcept { return info; }

    /** Keeps the number. Only before other threads read the value. */
    void setInfo (ParamInfo::Ptr description) noexcept { info = std::move (description); }

    bool setNormalised (double number)
    {
        const double legal = info->sanitise (number);
        return exchange (normalised, legal) != legal;
    }

    bool setValue (double real) { return setNormalised (info->realToNormalised (real)); }
    bool setIndex (int index) { return setNormalised (info->indexToNormalised (index)); }
    bool setBool (bool on) { return setNormalised (ParamInfo::boolToNormalised (on)); }

protected:
    Number normalised;

private:
    static double exchange (double& held, double number) noexcept { return std::exchange (held, number); }
    static double exchange (std::atomic<double>& held, double number) noexcept { return held.exchange (number); }

    ParamInfo::Ptr info;
};

/** The value inside a parameter. Any thread may read and set it. */
using ParamValue = BasicParamValue<std::atomic<double>>;

/** A copy of a parameter's value that belongs to one thread. */
class ParamValueSnapshot : public BasicParamValue<double>
{
public:
    using BasicParamValue::BasicParamValue;

    /** An invalid snapshot with no description, to be assigned to. */
    ParamValueSnapshot() noexcept : BasicParamValue (invalid, {}) {}

    bool setFromText (const juce::String& text) { return setNormalised (getInfo()->textToNormalised (text)); }

    bool differs (double number) const noexcept { return normalised != number; }

    /** Makes the snapshot differ from every legal value. */
    void invalidate() noexcept { normalised = invalid; }

private:
    static constexpr double invalid = -1.0;
};
} // namespace dsp1d
