#pragma once

#include "gui/layers/Placement.h"
#include "gui/style/ITag.h"

#include <vector>

namespace agui
{
/** One frame of a film strip, chosen by a value from 0 to 1. A value beyond the frames draws nothing. */
class FramesITag : public ITag
{
public:
    /** Cuts each strip into bands of equal height, the first frame at the top. */
    FramesITag (const juce::Image& filmStrip, int numFrames, const juce::Image& doubleDensityStrip = {});

    void setValue (float newValue) { setAndNotify (value, newValue); }
    void setReversed (bool lastFrameFirst) { setAndNotify (reversed, lastFrameFirst); }

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    void drawFrame (juce::Graphics& g, const std::vector<juce::Image>& strip, juce::Rectangle<float> area) const;

    std::vector<juce::Image> frames, doubleDensityFrames;
    float value = 0.0f;
    bool reversed = false;
};
} // namespace agui
