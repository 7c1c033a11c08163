#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace equi
{
/** Where a frequency axis has its lines and labels, in hertz. */
inline constexpr std::array<float, 32> gridFrequencies { 10,   20,   30,   40,    50,    60,    70,    80,
                                                         90,   100,  200,  300,   400,   500,   600,   700,
                                                         800,  900,  1000, 2000,  3000,  4000,  5000,  6000,
                                                         7000, 8000, 9000, 10000, 12000, 16000, 20000, 30000 };

/** Whether a panel this many pixels wide has no room for the label of one of those. */
bool isFreqLabelHidden (float panelWidth, float hz) noexcept;

/** "500", "2k"; and "+12", "-6". */
juce::String frequencyLabel (float hz);
juce::String levelLabel (float db);

/** "440.0$", "1.5k$"; and "-6.5&". They are for the pixel font, which draws "$" as Hz and "&" as dB. */
juce::String frequencyReadout (float hz);
juce::String gainReadout (float db);

/** The nearest note, with middle C in octave 3: "A3", "bB3". Empty below the lowest note. */
juce::String noteName (float hz);
} // namespace equi
