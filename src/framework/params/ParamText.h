#pragma once

#include "framework/params/ParamInfo.h"

/** How the standard kinds of parameter show their values and read typed ones. The readers do not clamp. */
namespace dsp1d::paramtext
{
/** Real values up to this one mean "Off" in a frequency that can be switched off. */
inline constexpr double highestOffValue = 1.0;

/** Fixed-point with one or more decimals. */
AParamDisplayText showDecimals (double value, int numDecimals, const juce::String& unit);

/** Decimals to suit the unit; "%" shows a hundred times the value. */
AParamDisplayText showWithUnit (double value, const juce::String& unit);

/** "+3.00dB", or "-infdB" for what is inaudible. */
AParamDisplayText showLevel (double db);
AParamDisplayText showGain (double linearGain);

/** As `showGain`, but a level that rounds to zero has no sign. */
AParamDisplayText showFaderGain (double linearGain);

AParamDisplayText showMsOrSeconds (double ms);
AParamDisplayText showHertz (double hz);
AParamDisplayText showHertzOrKilohertz (double hz);
AParamDisplayText showFrequencyOrOff (double hz);
AParamDisplayText showDryWet (double wetShare);
AParamDisplayText showLeftRight (double pan);

/** The number that the text starts with, or 0. Both "," and "." are decimal points. */
double readNumber (const juce::String& text);
double readWithUnit (const juce::String& text, const juce::String& unit);
double readPercent (const juce::String& text);

/** A linear gain from decibels. */
double readGain (const juce::String& text);

/** Milliseconds; a trailing "s" means seconds. */
double readTimeMs (const juce::String& text);

/** Hertz; a trailing "k" means kilohertz. */
double readFrequency (const juce::String& text);
double readDryWet (const juce::String& text);
double readLeftRight (const juce::String& text);
} // namespace dsp1d::paramtext
