/*
 * Turns frequencies, levels and pitches into the short texts of a plot, and decides by panel width
 * which frequency labels give way. The functions keep no state and work independently of one
 * another.
 */
#include "eqeditor/plot/AxisTexts.h"

#include <algorithm>

namespace equi
{
namespace
{
constexpr float kilo = 1000.0f;
}

bool isFreqLabelHidden (float panelWidth, float hz) noexcept
{
    constexpr float mediumWidth = 850.0f, fullWidth = 1600.0f;
    constexpr std::array needMediumWidth { 30, 40, 300, 400, 3000, 4000, 30000 };
    constexpr std::array needFullWidth { 60, 70, 80, 90, 600, 700, 800, 900, 6000, 7000, 8000, 9000, 12000, 16000 };

    // Exact comparison is enough, as these whole numbers have exact float forms. An unlisted
    // frequency such as 100 is never hidden.
    const auto isThisOne = [hz] (int listed) { return float (listed) == hz; };
    return (panelWidth < mediumWidth && std::ranges::any_of (needMediumWidth, isThisOne))
           || (panelWidth < fullWidth && std::ranges::any_of (needFullWidth, isThisOne));
}

juce::String frequencyLabel (float hz)
{
    return hz >= kilo ? juce::String (hz / kilo) + "k" : juce::String (hz);
}

juce::String levelLabel (float db)
{
    return (db > 0.0f ? "+" : "") + juce::String (db);
}

juce::String frequencyReadout (float hz)
{
    return hz >= kilo ? juce::String (hz / kilo, 1) + "k$" : juce::String (hz, 1) + "$";
}

juce::String gainReadout (float db)
{
    return juce::String (db, 1) + "&";
}

juce::String noteName (float hz)
{
    constexpr std::array names { "C", "bD", "D", "bE", "E", "F", "bG", "G", "bA", "A", "bB", "B" };
    constexpr int perOctave = 12, lowestOctave = -2;
    constexpr float pitchHz = 440.0f, pitchNote = 69.0f;

    const float note = std::round (perOctave * std::log2 (hz / pitchHz) + pitchNote);

    // Zero hertz gives minus infinity and a negative frequency NaN, so both stop here, before the
    // cast to an index.
    if (!std::isfinite (note) || note < 0.0f)
        return {};

    // 440 Hz is note 69: 69 % 12 = 9 picks "A", and 69 / 12 - 2 = 3 makes it "A3".
    return names[std::size_t (note) % perOctave] + juce::String (int (note) / perOctave + lowestOctave);
}
} // namespace equi
