#pragma once

#include "gui/values/GUIMouseDrag.h"

namespace agui
{
/** A rotary control: a value from 0 to 1 shown as an arc on a ring, with a pointer.

    Angles are radians, clockwise from 12 o'clock; lengths are pixels. The knob is as high as it is wide.
*/
class RingKnob : public GUIMouseDrag<float>
{
public:
    enum class Style
    {
        ring = 0,       ///< a filled band around a disc
        glowing = 1,    ///< two tracks, the value glowing on the inner one
        endTicks = 2,   ///< a stroked ring with a tick at each end
        threeTicks = 3, ///< a stroked ring with ticks at the ends and the top
        thin = 4,       ///< a ring with a notch and no face
        filmStrip = 5,  ///< the background is a `FramesITag`, or a `MouseStateITag` of them
        plain = 6,      ///< a stroked ring without ticks
        gradient = 7    ///< `ring`, with a blue gradient
    };

    RingKnob (const Color& colour, Style paintStyle, bool isBipolar = false, bool invertsDrag = false,
              bool hasFineWheel = false);

    /** A colour that was never set is transparent. */
    void setRingColour (ColorPtr colour) { replaceStyle (ringColour, std::move (colour)); }
    void setTrackColour (ColorPtr colour) { replaceStyle (trackColour, std::move (colour)); }
    void setOutlineColour (ColorPtr colour) { replaceStyle (outlineColour, std::move (colour)); }
    void setPointerColour (ColorPtr colour) { replaceStyle (pointerColour, std::move (colour)); }

    /** The same from a plain colour, of which the other mouse states are derived. */
    void setRingBaseColour (const Color& colour);
    void setOutlineBaseColour (const Color& colour);

    /** The face inside the ring. */
    void setBackgroundTag (ITagPtr tag);

    /** The width of the outline around the band; 0 for none. */
    void setRingThickness (float thickness) { setAndRepaint (*this, ringThickness, thickness); }

    /** The radial width of the band. */
    void setRingWidth (float width);

    /** A triangle, or else a line. */
    void setPointerStyle (bool isTriangle) { setAndRepaint (*this, pointerIsTriangle, isTriangle); }
    void setPointerGeometry (float width, float length);

    /** The angles of the values 0 and 1. The band keeps its old extent until the next resize. */
    void setAngleRange (float start, float end);

    /** In the band styles, puts the value 0 at the end angle. */
    void setReversed (bool shouldReverse) { setAndRepaint (*this, reversed, shouldReverse); }

    /** See `setShapeCircle` for the radius. */
    void setRoundHitArea (bool round, float radius);

    void paint (juce::Graphics& g) override;
    void resized() override { rebuildRingPath(); }

    bool bipolar;                 ///< the arc starts at the top
    float inset = 0.0f;           ///< between the bounds and the ring
    float backgroundInset = 0.0f; ///< between the band and the face
    bool roundCaps = false;       ///< of the band

protected:
    void valueChanged (float newValue) override;

private:
    struct Angles
    {
        float pointer, arcStart, arcEnd;
        bool operator== (const Angles&) const = default;
    };

    /** The blurred arc, which is too slow to make at every paint. */
    struct Glow
    {
        Angles angles {};
        juce::Colour colour;
        juce::Image image;
    };

    void applyStyleDefaults();
    void rebuildRingPath();
    Angles anglesFor (float proportion) const;

    void paintBand (juce::Graphics& g, Angles angles) const;
    void paintBandPointer (juce::Graphics& g, float angle) const;
    void paintGlowing (juce::Graphics& g, Angles angles);
    void paintGlow (juce::Graphics& g, Angles angles, float radius, float strokeWidth);
    void paintStroked (juce::Graphics& g, Angles angles) const;
    void paintThreeTicks (juce::Graphics& g, Angles angles) const;
    void paintThin (juce::Graphics& g, Angles angles) const;
    void paintFilmStrip (juce::Graphics& g, Angles angles) const;
    void paintTrackAndValue (juce::Graphics& g, Angles angles, float margin) const;
    void paintFace (juce::Graphics& g, float margin) const;

    const Style style;
    ColorPtr ringColour, trackColour, outlineColour, pointerColour, gradientStartColour, gradientEndColour;
    ITagPtr backgroundTag;
    float startAngle = -2.4434612f, endAngle = 2.4434612f; // 140 degrees to either side
    float ringWidth = 3.5f, ringThickness = 0.0f, pointerWidth = 6.0f, pointerLength = 7.0f;
    bool pointerIsTriangle = true, gradientFill = false, reversed = false;
    juce::Path ringPath;
    Glow glow;
};
} // namespace agui
