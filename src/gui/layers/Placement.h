#pragma once

#include <juce_graphics/juce_graphics.h>

namespace agui
{
/** How an image sits in its rectangle: the flags of `juce::RectanglePlacement`, and one more. */
namespace placement
{
/** Rounds the scale and the offset to whole numbers. */
inline constexpr int wholePixels = 1024;

inline constexpr int stretched = juce::RectanglePlacement::stretchToFit;
inline constexpr int centred = juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize;
inline constexpr int centredOnPixels = centred | wholePixels;
} // namespace placement

/** The transform that puts `source` into `target`; the identity for an empty source. */
juce::AffineTransform placementTransform (int flags, juce::Rectangle<float> source, juce::Rectangle<float> target);

/** Whether to draw the double-density variant of an image: on a dense screen, or when there is no other. */
bool prefersDoubleDensity (juce::Graphics& g, bool hasNormal, bool hasDoubleDensity);

/** Halves the scale of `g` and returns `area` in the new coordinates. */
juce::Rectangle<float> enterDoubleDensity (juce::Graphics& g, juce::Rectangle<float> area);
} // namespace agui
