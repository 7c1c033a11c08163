#include "eqeditor/match/ThresholdText.h"

#include "eqmodel/match/PresetFolders.h"

namespace eqmatchui
{
namespace
{
constexpr double kilo = 1000.0;
}

juce::String formatThresholdFrequency (double hz)
{
    // A whole number can come back from its normalised form a hair too low.
    constexpr double allowance = 0.001;
    return std::round (hz) >= kilo ? juce::String (hz / kilo, 1) + "kHz" : juce::String (int (hz + allowance)) + "Hz";
}

double parseThresholdFrequency (const juce::String& text)
{
    const auto typed = text.trim().replaceCharacter (',', '.');
    const double hz = typed.getDoubleValue() * (typed.endsWithIgnoreCase ("k") ? kilo : 1.0);
    return std::clamp (hz, PresetFolders::lowestThresholdHz, PresetFolders::highestThresholdHz);
}
} // namespace eqmatchui
