/*
 * Describes the parameters of one band in a table and creates them from it. The constructor walks
 * the table in published order, appends each parameter to the list and also files it under its id,
 * so both views share the same objects. The slope stands apart, since its description asks the
 * band's type parameter anew at each conversion.
 */
#include "eq/bands/BandParams.h"

#include "eq/design/EQShape.h"

namespace dsp1d
{
namespace
{
using Id = BandParamId;

auto switchedOff()
{
    return ParamInfo::makeEnableSwitch (false);
}
auto switchedOn()
{
    return ParamInfo::makeEnableSwitch (true);
}
auto decibels()
{
    return ParamInfo::makeDecibels (0.0, -maxBandGainDb, maxBandGainDb);
}
auto ratio()
{
    return ParamInfo::makeLinearCentred (0.7f, 0.0, 1.0, 2.0, "%");
}
auto quality()
{
    return ParamInfo::makeQ (1.0);
}
auto channelType()
{
    return ParamInfo::makeChoice (0, { "All", "Left", "Right", "Mid", "Side" });
}

// A template, so that each way of writing the frequency is a function without arguments, as
// `Field::describe` requires.
template <ParamInfo::FrequencyText text>
ParamInfo::Ptr frequency()
{
    return ParamInfo::makeFrequency (1000.0, 10.0, 30000.0, text);
}

struct Field
{
    Id id;
    const char* name;
    // Called once for each band, so the table itself holds no ParamInfo and can be constexpr. Null
    // for the slope alone, which the constructor handles before it would call this.
    ParamInfo::Ptr (*describe)();
};

// In the order of the published list. The slope is described by the band's own type.
constexpr std::array<Field, numBandParams> fields { {
    { Id::used, "Used", switchedOff },
    { Id::enabled, "Enabled", switchedOff },
    { Id::type, "Type", [] { return makeFilterTypeChoice (EQFilterType::bell); } },
    { Id::slope, "Slope", nullptr },
    { Id::frequency, "Freq.", frequency<ParamInfo::FrequencyText::hertz> },
    { Id::gain, "Gain", decibels },
    { Id::q, "Q", quality },
    { Id::stereoPlacement, "Stereo Placement", ParamInfo::makeChannelModeChoice },
    { Id::speakersType, "Speakers Type", ParamInfo::makeReservedChoice },
    { Id::panWidth, "Pan/Width", [] { return ParamInfo::makeBipolarPercent (0.0); } },
    { Id::dynamicOn, "Dyn. On", switchedOff },
    { Id::threshold, "Dyn. Threshold", [] { return ParamInfo::makeDecibelsCentred (-20.0, -48.0, -24.0, 0.0); } },
    { Id::belowRatio, "Dyn. Below Ratio", ratio },
    { Id::belowRange, "Dyn. Below Range", decibels },
    { Id::aboveRatio, "Dyn. Above Ratio", ratio },
    { Id::aboveRange, "Dyn. Above Range", decibels },
    { Id::attack, "Dyn. Attack", [] { return ParamInfo::makeShortTimeCurve (15.0); } },
    { Id::release, "Dyn. Release", [] { return ParamInfo::makeLongTimeCurve (200.0); } },
    { Id::onsetsMix, "Dyn. Onsets Mix", [] { return ParamInfo::makeLinear (0.1f, 0.0, 1.0, "%"); } },
    { Id::relationMix, "Dyn. Rela. Mix", [] { return ParamInfo::makeLinear (0.89f, 0.0, 1.0, "%"); } },
    { Id::detectorUsesSideChain, "Dyn. Det. Use SideChain", switchedOff },
    { Id::relationUsesSideChain, "Dyn. Rela. Use SideChain", switchedOff },
    { Id::detectorFreeMode, "Det. Free Mode On", switchedOff },
    { Id::detectorFrequency, "Dyn. Det. Freq.", frequency<ParamInfo::FrequencyText::kilohertz> },
    { Id::detectorQ, "Dyn. Det. Q", quality },
    { Id::relationFreeMode, "Rela. Free Mode On", switchedOff },
    { Id::relationFrequency, "Dyn. Rela. Freq.", frequency<ParamInfo::FrequencyText::kilohertz> },
    { Id::relationQ, "Dyn. Rela. Q", quality },
    { Id::aboveOn, "Dyn. Above On", switchedOn },
    { Id::belowOn, "Dyn. Below On", switchedOn },
    { Id::detectorChannel, "Dyn. Det. Ch. Type", channelType },
    { Id::relationChannel, "Dyn. Rela. Ch. Type", channelType },
} };
} // namespace

ParamInfo::Ptr makeFilterTypeChoice (EQFilterType defaultType)
{
    juce::StringArray names;

    // Every id gets a name, so that a choice's index equals its EQFilterType. BandParams::type()
    // casts the index straight back, so leaving out an id would shift all those after it.
    for (int id = 0; id < numFilterTypes; ++id)
        names.add (EQShape::typeName (static_cast<EQFilterType> (id)));

    return ParamInfo::makeChoice (static_cast<int> (defaultType), names);
}

ParamInfo::Ptr makeSlopeInfo (const AParam::Ptr& typeParam)
{
    // Evaluated at every call and not once, so the same normalised value can stand for another
    // slope after the type has changed.
    const auto type = [typeParam]
    { return typeParam ? static_cast<EQFilterType> (typeParam->getIndex()) : EQFilterType::lowPass; };

    // Only a starting point: the mappings, the text and the default rule are replaced below.
    auto info = ParamInfo::makePercent (0.0);
    info->toReal = [type] (double normalised) { return EQShape::normalisedToSlope (type(), normalised); };
    info->toNormalised = [type] (double slope) { return EQShape::slopeToNormalised (type(), slope); };
    info->fromText = [type] (const juce::String& text) { return EQShape::slopeFromText (type(), text.toRawUTF8()); };
    // The value passed in is ignored; the result is the default slope of the present type, in
    // normalised form.
    info->legalise = [type] (double) { return EQShape::slopeToNormalised (type(), EQShape::defaultSlope (type())); };
    info->toText = [type] (double slope)
    {
        const auto text = EQShape::slopeText (type(), slope);
        return AParamDisplayText { text.value, text.value, text.unit };
    };

    return info;
}

BandParams::BandParams (int bandIndex)
{
    const auto prefix = "Band" + juce::String (bandIndex + 1) + " ";

    for (const auto& field : fields)
    {
        // The type must come before the slope in `fields`, as it does at places 2 and 3. Otherwise
        // its entry in `byId` would still be null here, and the slope would stay that of a
        // low-pass whatever the type.
        const auto info = field.id == Id::slope ? makeSlopeInfo ((*this)[Id::type]) : field.describe();
        list.push_back (AParam::create (prefix + field.name, info));
        // The list goes by place and `byId` by number: the slope is at place 3 in the list but in
        // `byId[5]`. Each id must occur once in `fields`, or its entry here would stay null.
        byId[static_cast<std::size_t> (field.id)] = list.back();
    }
}

bool BandParams::isDynamic() const
{
    // The switch keeps its own value under a shape without a gain, so it counts again once a shape
    // with one is chosen.
    return isOn (Id::dynamicOn) && EQShape::hasGain (type());
}
} // namespace dsp1d
