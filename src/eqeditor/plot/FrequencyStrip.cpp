/*
 * Computes pixel positions for the frequency grid and draws the strip of labels under a plot from
 * those same positions, so that labels are centred on their lines.
 */
#include "eqeditor/plot/FrequencyStrip.h"

#include "eqeditor/plot/AxisTexts.h"

namespace equi
{
std::vector<float> gridLineXs (const PlotFrame& frame, const dsp1d::FreqAxis& axis)
{
    // The ends of the axis must not fall into the next pixel by a rounding error.
    constexpr float allowance = 0.001f;
    std::vector<float> xs;
    xs.reserve (std::size (gridFrequencies));

    // With the allowance an x of 819.9999 floors to 820, without it to 819. Adding the half gives
    // 820.5, the centre of that pixel.
    for (const float hz : gridFrequencies)
        xs.push_back (std::floor (frame.toX (float (axis.freqToPosition (hz, false))) + allowance) + 0.5f);

    return xs;
}

void drawFrequencyAxis (SimpleCanvas& canvas, const PlotFrame& frame, const dsp1d::FreqAxis& axis, int fontId,
                        juce::Colour textColour)
{
    const auto strip = juce::Rectangle (frame.width, frame.height).removeFromBottom (PlotFrame::margin).toFloat();
    canvas.setColour (juce::Colour (15, 15, 17));
    canvas.fillRect (strip);

    const auto xs = gridLineXs (frame, axis);
    std::vector<TextRun> labels;

    // The positions are in the order of `gridFrequencies`, so one index serves both.
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (!isFreqLabelHidden (strip.getWidth(), gridFrequencies[i]))
            labels.push_back (centredRun (frequencyLabel (gridFrequencies[i]), xs[i], strip.getCentreY()));

    canvas.setColour (textColour);
    canvas.layoutSdfText (fontId, labels);
}
} // namespace equi
