#pragma once

#include "eq/design/EQFilterType.h"

#include <string>
#include <string_view>

/**
    What there is to know about a band shape without designing it. Pure functions that accept any id.
    A slope counts in units of 6 dB/oct, except for the percent shapes, where it is an amount from 0 to 1.
*/
namespace dsp1d::EQShape
{
/** "Reserved" for an id without a name. */
const char* typeName (EQFilterType) noexcept;

/** Whether the shape has a slope control in dB/oct. */
bool hasSlope (EQFilterType) noexcept;
bool slopeIsPercent (EQFilterType) noexcept;
bool hasQ (EQFilterType) noexcept;
bool hasGain (EQFilterType) noexcept;

/** Whether the FIR make-up of the "Analog" or the "Mix" phase mode takes the shape in. */
bool inAnalogMakeup (EQFilterType) noexcept;
bool inMixMakeup (EQFilterType) noexcept;

double minSlope (EQFilterType) noexcept;
double defaultSlope (EQFilterType) noexcept;

/**
    The slope control's law. Half its travel goes to the gentle slopes, a quarter up to 48 dB/oct, a quarter up to 96.
*/
double slopeToNormalised (EQFilterType, double slope) noexcept;
double normalisedToSlope (EQFilterType, double position) noexcept;

struct SlopeText
{
    std::string value, unit;
};

SlopeText slopeText (EQFilterType, double slope);

/** Reads dB/oct or percent, and clamps to what the shape allows. */
double slopeFromText (EQFilterType, std::string_view text);

/** The Q that keeps a band about as wide when its shape changes. */
double convertQ (EQFilterType newType, EQFilterType oldType, double q) noexcept;

struct RegionFilter
{
    EQFilterType type; ///< `lowPass`, `highPass`, `bandPass`, or `flatGain` for the whole range.
    double frequency;
    double q;
};

/** The filter that isolates the region on which a band acts. */
[[nodiscard]] RegionFilter regionFilterFor (EQFilterType, double frequency, double q) noexcept;

/** The band-pass Q of a "Sword": the whole Q range folded into 1 to 40. */
double swordBandQ (double q) noexcept;
} // namespace dsp1d::EQShape
