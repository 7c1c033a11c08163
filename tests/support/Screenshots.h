#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace test
{
/** Paints into a transparent image of a logical size, with `scale` pixels to the logical pixel. */
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale = 1.0f);

/** Paints a component and its children offscreen. OpenGL content needs `captureScreen`. */
juce::Image snapshot (juce::Component& component, float scale = 1.0f);

/** What the X server shows in an area of the screen, whichever windows lie there. */
juce::Image captureScreen (juce::Rectangle<int> area);

/** Writes screenshots/NAME.png in the build folder, for people to look at. */
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

/** The sum over all pixels of a weight, by default their alpha: the area that is covered, in pixels. */
double coverage (const juce::Image& image,
                 const std::function<float (juce::Colour)>& weight = &juce::Colour::getFloatAlpha);

/** The smallest rectangle around the pixels that match, by default those that are not transparent. */
juce::Rectangle<int>
inkBounds (const juce::Image& image,
           const std::function<bool (juce::Colour)>& isInk = std::not_fn (&juce::Colour::isTransparent));
} // namespace test

// Readable failure messages.
namespace juce
{
template <typename T>
void PrintTo (const Rectangle<T>& rectangle, std::ostream* stream)
{
    *stream << rectangle.toString();
}

template <typename T>
void PrintTo (const Point<T>& point, std::ostream* stream)
{
    *stream << point.toString();
}

inline void PrintTo (const Colour& colour, std::ostream* stream)
{
    *stream << colour.toDisplayString (true);
}
} // namespace juce
