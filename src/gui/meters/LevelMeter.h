#pragma once

#include "gui/values/ValueBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class LevelMeter;

namespace agui
{
/** Bars with peak markers for a `::LevelMeter`, which measures only while this widget exists.

    About 30 times a second it repaints, unless it stays empty, and hands the mean level in dB to `onValueChange`.
*/
class LevelMeter : public juce::Component, public ValueSender<double>, private juce::Timer
{
public:
    enum class Orientation
    {
        bottomUp = 0,
        topDown = 1,
        leftToRight = 2,
        rightToLeft = 3
    };

    /** A fill whose two halves lie side by side along the bar. */
    using Colours = std::array<juce::Colour, 2>;

    /** The source must outlive the widget. */
    explicit LevelMeter (::LevelMeter& meterSource);
    ~LevelMeter() override;

    void setBackgroundColour (juce::Colour colour) noexcept { backgroundColours.fill (colour); }
    void setOrientation (Orientation newOrientation);

    /** In dB. What lies above 0 dB turns red. */
    void setRange (float floor, float top);
    float getRangeTop() const noexcept { return topDb; }

    /** There are six stops, counted from the loud end. Other indices are ignored. */
    void setStopColour (juce::Colour colour, int index);

    void paint (juce::Graphics& g) override;
    void resized() override { rebuildGradient(); }

    Colours backgroundColours { juce::Colour (0xff161518), juce::Colour (0xff161518) };
    juce::Colour backgroundOutlineColour = juce::Colours::black;
    float backgroundOutlineThickness = 0.0f; ///< 0 draws no outline
    Colours levelColours { juce::Colour (0xff024f01), juce::Colour (0xfffae007) };
    juce::Colour levelOutlineColour = juce::Colours::black;
    float levelOutlineThickness = 0.0f;
    bool useGradientFill = true; ///< for levels and peaks, in place of `levelColours`
    int expectedChannels = 2;    ///< two bars are shown only if both this and the source say 2
    float peakThickness = 2.0f, barGap = 2.0f, cornerRadius = 0.0f;

    /** Top left, top right, bottom left, bottom right. */
    using Corners = std::array<bool, 4>;
    Corners roundCorners { true, true, true, true };

private:
    struct Stop
    {
        float position;
        juce::Colour colour;
    };

    /** Levels are proportions of the bar's length. */
    struct Bar
    {
        juce::Rectangle<float> area;
        float level, peak;

        bool isEmpty() const noexcept { return level <= 0.0f && peak <= 0.0f; }
        bool operator== (const Bar&) const = default;
    };

    void timerCallback() override;
    void rebuildGradient();

    bool isVertical() const noexcept
    {
        return orientation == Orientation::bottomUp || orientation == Orientation::topDown;
    }
    float proportionOf (float db) const noexcept;
    juce::Array<Bar> readBars();

    /** The part of a bar between two distances in pixels from its quiet end. */
    juce::Rectangle<float> sectionOf (juce::Rectangle<float> bar, float from, float to) const noexcept;
    float lengthOf (juce::Rectangle<float> bar) const noexcept
    {
        return isVertical() ? bar.getHeight() : bar.getWidth();
    }

    juce::Path outlineOf (juce::Rectangle<float> area, Corners corners) const;
    /** One colour, or the two halves side by side along the bar. */
    void fillColours (juce::Graphics& g, juce::Rectangle<float> area, const Colours& colours, Corners corners) const;
    void drawOutline (juce::Graphics& g, const juce::Path& outline, juce::Colour colour, float thickness) const;
    void drawBar (juce::Graphics& g, juce::Rectangle<float> area, const Colours& colours, juce::Colour outlineColour,
                  float outlineThickness) const;
    void drawGradientBar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour outlineColour,
                          float outlineThickness) const;
    /** Square corners and no outline. */
    void drawPeakMarker (juce::Graphics& g, juce::Rectangle<float> area) const;

    ::LevelMeter& source;
    Orientation orientation = Orientation::bottomUp;
    float floorDb = -70.0f, topDb = 0.0f;
    juce::Array<Bar> paintedBars;
    juce::ColourGradient gradient;
    std::array<Stop, 6> stops { { { 0.0f, juce::Colour (0xffffdc00) },
                                  { 0.16f, juce::Colour (0xffffd61c) },
                                  { 0.43f, juce::Colour (0xffc4ff00) },
                                  { 0.68f, juce::Colour (0xff7ec000) },
                                  { 0.89f, juce::Colour (0xff316516) },
                                  { 1.0f, juce::Colour (0xff1b560c) } } };
};
} // namespace agui
