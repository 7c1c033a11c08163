#pragma once

#include "gui/resources/ResourceTable.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace agui
{
enum class TextJustification
{
    left = 0,
    centred = 1,
    right = 2
};

/** How a drawing position is brought to whole physical pixels. */
enum class PixelSnap
{
    floor = 0,
    round = 1,
    ceiling = 2,
    nearestEven = 3
};
} // namespace agui

/** One line of text, rasterised by FreeType at the screen's resolution and cached until something changes.

    There is no kerning, line breaking or fallback font. It may be used on any thread, but on one at a time.
*/
class FreeTypeTextImage
{
public:
    /** In the current default font, size and vertical offset. */
    FreeTypeTextImage();
    FreeTypeTextImage (agui::ResourceView fontFile, int size, int verticalOffset);

    static std::unique_ptr<FreeTypeTextImage> create (agui::ResourceView fontFile, int size, int verticalOffset)
    {
        return std::make_unique<FreeTypeTextImage> (fontFile, size, verticalOffset);
    }

    /** The bytes must never go away. With the font and size it already has, even the offset stays as it is. */
    void setFont (agui::ResourceView fontFile, int size, int verticalOffset);

    /** The em size in logical pixels. */
    void setFontSize (int size) { change (fontSize, size); }

    /** Logical pixels by which the text is drawn lower. */
    void setYOffset (int verticalOffset) noexcept { yOffset = verticalOffset; }

    void setText (const juce::String& newText) { change (text, newText); }
    const juce::String& getText() const noexcept { return text; }

    /** Anti-aliased glyphs ignore the colour's alpha. */
    void setColour (juce::Colour newColour) { change (colour, newColour); }
    void setJustification (agui::TextJustification newJustification) noexcept { justification = newJustification; }
    void setPixelSnapMode (agui::PixelSnap mode) noexcept { pixelSnap = mode; }
    void setHinting (bool shouldHint) { change (hinting, shouldHint); }

    /** Further `FT_LOAD_...` flags for every glyph. */
    void setLoadFlags (std::int32_t flags) { change (loadFlags, flags); }

    /** Physical pixels per logical pixel. Drawing sets it from the graphics context. */
    void setPixelScale (float scale) { change (pixelScale, scale); }
    float getPixelScale() const noexcept { return pixelScale; }

    bool isDrawable() const noexcept { return text.isNotEmpty() && fontSize > 0; }

    /** The text in physical pixels, one line high; null if there is nothing to draw. */
    const juce::Image& getImage();

    /** Draws the text justified in `target` and centred vertically. It is not clipped. */
    void draw (juce::Graphics& g, juce::Rectangle<float> target);
    void drawInRect (juce::Graphics& g, juce::Rectangle<int> target) { draw (g, target.toFloat()); }

private:
    template <typename T>
    void change (T& member, const T& newValue)
    {
        dirty = dirty || member != newValue;
        member = newValue;
    }

    juce::Image render() const;

    agui::ResourceView font;
    int fontSize, yOffset;
    std::int32_t loadFlags = 0;
    agui::TextJustification justification = agui::TextJustification::left;
    agui::PixelSnap pixelSnap = agui::PixelSnap::round;
    bool hinting = false, dirty = false;
    float pixelScale = 1.0f;
    juce::Colour colour = juce::Colours::black;
    juce::String text;
    juce::Image image;
};

/** Draws an image made for `scale` physical pixels per logical pixel, one image pixel to one screen pixel. */
void drawPixelSnappedImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> target,
                            agui::TextJustification justification, agui::PixelSnap snap, float scale);
