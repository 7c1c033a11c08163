#pragma once

/** The law of a mixing-desk fader: +12 dB at the top, 0 dB at 76 % of the travel and silence at the bottom. */
namespace dsp1d
{
/** The fader position, 0 to 1, of a linear gain. */
double gainToKnobPercent (double gain) noexcept;

/** The linear gain at a fader position. Position 0.76 gives exactly 1. */
double knobPercentToGain (double position) noexcept;
} // namespace dsp1d
