/*
 * Cuts film strips into frames once, at construction, and on each paint draws the frame that the
 * value selects. Which of the two strips is used is decided anew for each paint.
 */
#include "gui/layers/FramesITag.h"

#include <cmath>

namespace agui
{
namespace
{
std::vector<juce::Image> cutIntoFrames (const juce::Image& strip, int numFrames)
{
    std::vector<juce::Image> frames;

    for (int i = 0; strip.isValid() && i < numFrames; ++i)
    {
        // Whole-number division: a strip 100 high cut into 3 gives frames 33 high, and the last
        // row is unused.
        const auto height = strip.getHeight() / numFrames;
        frames.push_back (strip.getClippedImage ({ 0, i * height, strip.getWidth(), height }));
    }

    return frames;
}
} // namespace

FramesITag::FramesITag (const juce::Image& filmStrip, int numFrames, const juce::Image& doubleDensityStrip)
    : ITag (Type::frames),
      frames (cutIntoFrames (filmStrip, numFrames)),
      doubleDensityFrames (cutIntoFrames (doubleDensityStrip, numFrames))
{}

void FramesITag::paintContent (juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::Graphics::ScopedSaveState savedState (g);

    if (prefersDoubleDensity (g, !frames.empty(), !doubleDensityFrames.empty()))
        drawFrame (g, doubleDensityFrames, enterDoubleDensity (g, area));
    else
        drawFrame (g, frames, area);
}

void FramesITag::drawFrame (juce::Graphics& g, const std::vector<juce::Image>& strip, juce::Rectangle<float> area) const
{
    // With 5 frames, a value of 0.3 gives position 1, which is frame 3 when reversed. An empty
    // strip makes last -1, so the check below fails.
    const auto last = float (strip.size()) - 1.0f;
    const auto position = std::round (last * value);

    if (position >= 0.0f && position <= last)
        g.drawImage (strip[size_t (reversed ? last - position : position)], area, placement::centred);
}
} // namespace agui
