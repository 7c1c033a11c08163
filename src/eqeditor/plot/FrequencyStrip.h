#pragma once

#include "canvas/SimpleCanvas.h"
#include "dsp/display/FreqAxis.h"
#include "eqeditor/plot/PlotFrame.h"

namespace equi
{
/** The x of the line at each of the `gridFrequencies`, on the centre of a pixel. */
std::vector<float> gridLineXs (const PlotFrame&, const dsp1d::FreqAxis&);

/** Draws the strip of frequency labels along the bottom of a panel. */
void drawFrequencyAxis (SimpleCanvas&, const PlotFrame&, const dsp1d::FreqAxis&, int fontId, juce::Colour textColour);

/** A text that is centred on a point. */
inline TextRun centredRun (const juce::String& text, float x, float y)
{
    return { text, { x, y, 0.0f, 0.0f }, juce::Justification::centred };
}
} // namespace equi
