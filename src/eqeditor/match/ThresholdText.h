#pragma once

#include <juce_core/juce_core.h>

namespace eqmatchui
{
/** "999Hz", "1.0kHz", "12.3kHz". */
juce::String formatThresholdFrequency (double hz);

/** The leading number, times 1000 if the text ends in "k", within 20 to 22050 Hz. A comma is a decimal point. */
double parseThresholdFrequency (const juce::String& text);
} // namespace eqmatchui
