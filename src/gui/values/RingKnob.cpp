/*
 * Draws a knob in eight styles and keeps what it draws in step with the value held by the base
 * class. A paint turns that value into angles through `anglesFor`, then hands them to the painter
 * of the style. The two band styles clip to `ringPath`, which is built ahead of painting on a
 * resize or a change of ring width, while the others stroke their arcs afresh. Two more things
 * outlive a paint: the blurred arc of the glowing style, kept until its inputs change, and the
 * value that a film strip is given in `valueChanged`.
 */
#include "gui/values/RingKnob.h"

#include "gui/layers/FramesITag.h"
#include "gui/layers/MouseStateITag.h"
#include "gui/layers/SvgITag.h"
#include "gui/resources/Registries.h"

#include <algorithm>

namespace agui
{
namespace
{
// With a range of 0 to 1, a change of 7 per screen means that a drag over a seventh of the display
// covers the whole range.
constexpr float changePerScreen = 7.0f, changePerWheelUnit = 0.3f, activeBrightening = 0.1f;
constexpr float pi = juce::MathConstants<float>::pi;

// `brighter` moves each channel towards 255 and keeps alpha: 0x18 (24) becomes about 45, while
// white stays white, so a white pointer looks the same in these states.
ColorPtr makeStateColour (juce::Colour colour)
{
    return miniwl::makeRef<MouseStateColor> (colour, colour.brighter (activeBrightening),
                                             colour.brighter (activeBrightening));
}

// Three equal colours keep the gradient from reacting to the mouse.
ColorPtr makeSteadyColour (juce::Colour colour)
{
    return miniwl::makeRef<MouseStateColor> (colour, colour, colour);
}

ITagPtr makeDisc (juce::Colour colour)
{
    auto disc = miniwl::makeRef<MouseStateITag> (colour, colour.brighter (activeBrightening),
                                                 colour.brighter (activeBrightening));

    // Radii are limited to half a side, so these make a circle at any size.
    disc->setCornerRadii (std::numeric_limits<float>::max());
    return disc;
}

ITagPtr makeDrawing (std::string_view path)
{
    return miniwl::makeRef<SvgITag> (aguiResourceLookup (path), placement::stretched);
}

/** Draws in polar coordinates around the middle of a knob. */
struct Dial
{
    // Only the width counts, so the centre is right only for a square knob. The graphics context
    // is held by reference: make a Dial for one paint and don't store it.
    Dial (juce::Graphics& graphics, int knobWidth) : g (graphics), outerRadius (0.5f * float (knobWidth)) {}

    // With a width of 44 the centre is (22, 22), and radius 11 at a quarter turn gives (33, 22).
    juce::Point<float> at (float radius, float angle) const
    {
        return juce::Point (outerRadius, outerRadius).getPointOnCircumference (radius, angle);
    }

    void strokeArc (juce::Colour colour, float radius, float from, float to, float width) const
    {
        // An arc without extent is normal input: a unipolar knob at 0 and a bipolar one at 0.5
        // both arrive with equal angles.
        if (from == to)
            return;

        juce::Path arc;
        // The final `true` starts a new subpath; without it a line would run from the origin to
        // the arc. The radius is the middle of the stroke, which covers half the width to either
        // side.
        arc.addCentredArc (outerRadius, outerRadius, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (width));
    }

    void strokeRadial (juce::Colour colour, float angle, float fromRadius, float toRadius,
                       const juce::PathStrokeType& stroke) const
    {
        juce::Path line;
        line.startNewSubPath (at (fromRadius, angle));
        line.lineTo (at (toRadius, angle));
        g.setColour (colour);
        g.strokePath (line, stroke);
    }

    void fillTriangle (juce::Colour colour, float angle, float tipRadius, float height, float baseWidth) const
    {
        const auto base = at (tipRadius - height, angle);
        // An offset at right angles to the pointer. At angle 0 it points right, so the base is
        // level and the tip lies straight above its middle.
        const auto halfBase = juce::Point<float>().getPointOnCircumference (0.5f * baseWidth, angle + 0.5f * pi);

        juce::Path triangle;
        triangle.addTriangle (at (tipRadius, angle), base - halfBase, base + halfBase);
        g.setColour (colour);
        g.fillPath (triangle);
    }

    /** The triangle of the stroked styles, in proportion to the face. */
    void fillFacePointer (juce::Colour colour, float angle, float faceMargin) const
    {
        // These are fractions of the face's diameter. A knob 40 wide with a margin of 4 has a face
        // of 32, so the tip is at radius 12, three quarters of the way to the face's edge.
        constexpr float tipRatio = 0.375f, heightRatio = 0.1354f, baseRatio = 0.083f;
        const auto diameter = std::max (0.0f, 2.0f * (outerRadius - faceMargin));
        fillTriangle (colour, angle, diameter * tipRatio, diameter * heightRatio, diameter * baseRatio);
    }

    juce::Graphics& g;
    const float outerRadius;
};

// The round ends add half the width beyond each end point, which callers must allow for when they
// place a line.
juce::PathStrokeType roundedStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

void showFrame (const ITagPtr& tag, float value)
{
    // A strip takes the value directly. For a tag with mouse states, all four get it, because the
    // mouse state can change without a change of value and must then show the same frame.
    if (auto* frames = dynamic_cast<FramesITag*> (tag.get()))
        frames->setValue (value);
    else if (const auto states = asMouseStateITag (tag))
        for (const auto state : { MouseState::normal, MouseState::over, MouseState::down, MouseState::disabled })
            showFrame (states->getTag (state), value);
}
} // namespace

RingKnob::RingKnob (const Color& colour, Style paintStyle, bool isBipolar, bool invertsDrag, bool hasFineWheel)
    : GUIMouseDrag (false, changePerScreen, changePerWheelUnit, invertsDrag, hasFineWheel),
      bipolar (isBipolar),
      style (paintStyle)
{
    // The pointer stays visible and where the user leaves it, so a drag has only the room up to
    // the edge of the display.
    hideCursorWhileDragging = restorePointerOnRelease = false;
    setFollowMouseState (false);
    setRingBaseColour (colour);
    setTrackColour (makeStateColour (juce::Colour (0xff181818)));
    setPointerColour (makeStateColour (juce::Colours::white));
    // This must come after the colours above, since the gradient style replaces the track colour.
    applyStyleDefaults();
}

void RingKnob::applyStyleDefaults()
{
    // Styles not listed here start without a background, which `paintFace` accepts.
    switch (style)
    {
        case Style::ring: setBackgroundTag (makeDisc (juce::Colour (0xff272727))); break;
        case Style::glowing: setBackgroundTag (makeDrawing ("/ringknob_bg.svg")); break;
        case Style::endTicks: setBackgroundTag (makeDrawing ("/ringknob_pqsteq_style.svg")); break;

        case Style::gradient:
            setBackgroundTag (makeDisc (juce::Colour (0xff38393d)));
            setTrackColour (makeStateColour (juce::Colour (0xff38393d)));
            replaceStyle (gradientStartColour, makeSteadyColour (juce::Colour (0xff62b9ff)));
            replaceStyle (gradientEndColour, makeSteadyColour (juce::Colour (0xff0182e9)));
            // Plain assignments are enough here: this runs in the constructor, before the knob has
            // a size, and the first resize builds the path from them.
            ringWidth = backgroundInset = 4.0f;
            gradientFill = true;
            break;

        default: break;
    }
}

void RingKnob::setRingBaseColour (const Color& colour)
{
    // The states are computed from the colour as it is now; later changes to the argument are not
    // followed.
    setRingColour (makeStateColour (colour.getColour()));
}

void RingKnob::setOutlineBaseColour (const Color& colour)
{
    setOutlineColour (makeStateColour (colour.getColour()));
}

void RingKnob::setBackgroundTag (ITagPtr tag)
{
    replaceStyle (backgroundTag, std::move (tag));
    // Gives a new film strip the current value, which it would otherwise lack until the next
    // change. The qualified name makes this call skip any override in a subclass, as it would
    // during construction anyway.
    RingKnob::valueChanged (getValue());
}

void RingKnob::setRingWidth (float width)
{
    // The band is clipped to a stored path, so a repaint alone would still show the old width.
    if (setAndRepaint (*this, ringWidth, width))
        rebuildRingPath();
}

void RingKnob::setPointerGeometry (float width, float length)
{
    setAndRepaint (*this, pointerWidth, width);
    setAndRepaint (*this, pointerLength, length);
}

void RingKnob::setAngleRange (float start, float end)
{
    setAndRepaint (*this, startAngle, start);
    setAndRepaint (*this, endAngle, end);
}

void RingKnob::setRoundHitArea (bool round, float radius)
{
    if (round)
        setShapeCircle (radius);
    else
        setShapeRect (getLocalBounds());
}

void RingKnob::valueChanged (float newValue)
{
    // Only the film strip stores the value in its tag; the other styles read it again at each
    // paint.
    if (style == Style::filmStrip)
        showFrame (backgroundTag, newValue);

    repaint();
}

void RingKnob::rebuildRingPath()
{
    if (ringWidth <= 0.0f)
        return;

    const auto c = 0.5f * float (getWidth()), outer = c - inset, inner = outer - ringWidth;
    const auto capRadius = 0.5f * ringWidth, middle = outer - capRadius;
    // A round cap reaches beyond the end of its arc by its own radius. Dividing that by the middle
    // radius turns it into an angle, by which both ends are pulled in: a cap of 2 at radius 18
    // takes 0.11 radians. The test of `middle` prevents a division by zero.
    const auto capAngle = roundCaps && middle > 0.0f ? capRadius / middle : 0.0f;
    const auto from = startAngle + capAngle, to = endAngle - capAngle;

    const auto addCap = [&] (float angle, float arcStart)
    {
        const auto centre = juce::Point (c, c).getPointOnCircumference (middle, angle);

        // The arc is rotated by the band's angle, so 0 points outwards from the knob. At the end
        // it runs from the outer edge round to the inner one, and at the start, from -pi, back
        // from inner to outer. Without caps nothing is added, and the next segment joins the edges
        // with a straight line.
        if (roundCaps)
            ringPath.addCentredArc (centre.x, centre.y, capRadius, capRadius, angle, arcStart, arcStart + pi);
    };

    ringPath.clear();
    ringPath.startNewSubPath (juce::Point (c, c).getPointOnCircumference (outer, from));
    ringPath.addCentredArc (c, c, outer, outer, 0.0f, from, to);
    addCap (to, 0.0f);
    // Running backwards from `to` to `from` makes one closed outline of both edges, instead of two
    // separate arcs.
    ringPath.addCentredArc (c, c, inner, inner, 0.0f, to, from);
    addCap (from, -pi);
    ringPath.closeSubPath();
}

RingKnob::Angles RingKnob::anglesFor (float v) const
{
    // With the default angles, 0.25 puts the pointer at -140 + 280 * 0.25 = -70 degrees.
    const auto pointer = startAngle + (endAngle - startAngle) * v;

    if (!bipolar)
        return { pointer, startAngle, pointer };

    // The lower half fills from the value up to the top, so that the start stays before the end:
    // 0.25 gives -70 to 0 degrees, and 0.75, below, gives 0 to 70.
    if (v <= 0.5f)
        return { pointer, (1.0f - 2.0f * v) * startAngle, 0.0f };

    return { pointer, 0.0f, (2.0f * v - 1.0f) * endAngle };
}

void RingKnob::paint (juce::Graphics& g)
{
    const auto angles = anglesFor (getValue());

    switch (style)
    {
        case Style::glowing: return paintGlowing (g, angles);
        case Style::endTicks:
        case Style::plain: return paintStroked (g, angles);
        case Style::threeTicks: return paintThreeTicks (g, angles);
        case Style::thin: return paintThin (g, angles);
        case Style::filmStrip: return paintFilmStrip (g, angles);
        default: break;
    }

    // Only `ring` and `gradient` get this far. Reversing mirrors the value for arc and pointer
    // alike: 0.25 is drawn as 0.75. The pointer is painted last, or the face would cover it.
    const auto bandAngles = reversed ? anglesFor (1.0f - getValue()) : angles;
    paintBand (g, bandAngles);
    paintFace (g, ringWidth + inset + backgroundInset);
    paintBandPointer (g, bandAngles.pointer);
}

void RingKnob::paintBand (juce::Graphics& g, Angles angles) const
{
    // Restores the clip on return; otherwise the face and the pointer would be cut to the band
    // too.
    const juce::Graphics::ScopedSaveState savedState (g);
    g.reduceClipRegion (ringPath);
    g.fillAll (currentColour (trackColour));

    if (ringThickness > 0.0f)
    {
        g.setColour (currentColour (outlineColour));
        // The stroke is centred on the edge of the band and the clip hides its outer half, so a
        // thickness of 2 shows 1 pixel.
        g.strokePath (ringPath, juce::PathStrokeType (ringThickness));
    }

    // Without an outline the wedge reaches past the band, so that only the clip smooths the outer edge.
    const auto c = 0.5f * float (getWidth()), radius = c - inset - (ringThickness > 0.0f ? ringThickness : -1.0f);
    // A slice from the centre is enough, because the clip removes everything inside the band.
    juce::Path wedge;
    wedge.startNewSubPath (c, c);
    wedge.addCentredArc (c, c, radius, radius, 0.0f, angles.arcStart, angles.arcEnd);
    wedge.closeSubPath();

    // The gradient spans the whole knob rather than the filled part, so a point on the band keeps
    // its colour as the value moves.
    if (gradientFill)
        g.setGradientFill (juce::ColourGradient::horizontal (currentColour (gradientStartColour), inset,
                                                             currentColour (gradientEndColour), 2.0f * c - inset));
    else
        g.setColour (currentColour (ringColour));

    g.fillPath (wedge);
}

void RingKnob::paintBandPointer (juce::Graphics& g, float angle) const
{
    constexpr float gapToFaceEdge = 2.0f;
    const Dial dial (g, getWidth());
    // At a width of 48 with the default sizes, the tip is at 24 - 3.5 - 2 = 18.5 and the base of
    // the triangle at 11.5.
    const auto tip = std::max (0.0f, dial.outerRadius - ringWidth - inset - backgroundInset) - gapToFaceEdge;

    if (pointerIsTriangle)
        dial.fillTriangle (currentColour (pointerColour), angle, tip, pointerLength, pointerWidth);
    else
        dial.strokeRadial (currentColour (pointerColour), angle, tip, tip - pointerLength,
                           juce::PathStrokeType (pointerWidth));
}

void RingKnob::paintGlowing (juce::Graphics& g, Angles angles)
{
    // Designed at 44 pixels, and scaled from there.
    const auto unit = float (getWidth()) / 44.0f;
    // This style takes its sizes from the width alone and ignores `ringWidth` and `inset`. At 88
    // pixels the unit is 2, so the value arc has radius 33 and width 6.
    const auto valueRadius = 16.5f * unit, valueWidth = 3.0f * unit;
    const Dial dial (g, getWidth());

    paintFace (g, 0.0f);
    dial.strokeArc (juce::Colour (0xff3a3f46), 21.0f * unit, startAngle, endAngle, 2.0f * unit);
    dial.strokeArc (juce::Colour (0xff364851), valueRadius, startAngle, endAngle, valueWidth);
    paintGlow (g, angles, valueRadius, valueWidth);
    dial.strokeRadial (juce::Colours::white, angles.pointer, 4.0f * unit, 11.0f * unit, roundedStroke (2.0f * unit));
}

void RingKnob::paintGlow (juce::Graphics& g, Angles angles, float radius, float strokeWidth)
{
    constexpr float glowRadiusRatio = 0.1f, glowAlpha = 0.03f;
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The image is made in physical pixels to stay sharp, rounded up so that nothing is cut off:
    // 45 at a scale of 1.5 needs 68.
    const auto pixels = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
    const auto colour = currentColour (ringColour);

    // The radius and stroke width are not compared, because the caller derives both from the
    // knob's width. If they ever vary on their own, they must be added here, or an old image will
    // be shown.
    if (glow.angles != angles || glow.colour != colour || glow.image.getBounds() != pixels)
    {
        juce::Image arc (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        // The copy gives the result its own pixels; a plain assignment would share them, and the
        // effect would write into the image it reads.
        glow = { angles, colour, arc.createCopy() };

        juce::Graphics arcGraphics (arc), glowGraphics (glow.image);
        arcGraphics.addTransform (juce::AffineTransform::scale (scale));
        Dial (arcGraphics, getWidth()).strokeArc (colour, radius, angles.arcStart, angles.arcEnd, strokeWidth);

        juce::GlowEffect effect;
        effect.setGlowProperties (float (getWidth()) * glowRadiusRatio, colour.withAlpha (glowAlpha));
        // The effect draws the blur and then the sharp arc over it, so the stored image holds
        // both.
        effect.applyEffect (arc, glowGraphics, scale, 1.0f);
    }

    // Images are drawn with the opacity of the current fill, which earlier drawing may have
    // changed.
    g.setOpacity (1.0f);
    g.drawImageTransformed (glow.image, juce::AffineTransform::scale (1.0f / scale));
}

void RingKnob::paintStroked (juce::Graphics& g, Angles angles) const
{
    const bool hasTicks = style == Style::endTicks;
    const Dial dial (g, getWidth());
    // Stroking along the middle of the ring keeps its outer edge on the bounds: a width of 40 and
    // a ring of 3.5 give 18.25, covering 16.5 to 20.
    const auto innerRadius = dial.outerRadius - ringWidth, middle = dial.outerRadius - 0.5f * ringWidth;

    dial.strokeArc (currentColour (trackColour), middle, startAngle, endAngle, ringWidth);

    if (hasTicks)
        for (const auto angle : { startAngle, endAngle })
            dial.strokeRadial (juce::Colour (0xff373a3e), angle, dial.outerRadius, innerRadius,
                               juce::PathStrokeType (1.0f));

    dial.strokeArc (currentColour (ringColour), middle, angles.arcStart, angles.arcEnd, ringWidth);
    paintFace (g, hasTicks ? ringWidth : ringWidth + inset);

    // The line has fixed sizes, 2 by 10 with ticks and 1 by 5 without; `setPointerGeometry` has no
    // effect in these styles.
    const auto lineWidth = hasTicks ? 2.0f : 1.0f, lineLength = 5.0f * lineWidth;
    // Half the line's width is taken off so that its round end, not its end point, stops at the
    // edge.
    const auto lineTip = innerRadius - inset - 0.5f * lineWidth;

    if (pointerIsTriangle)
        dial.fillFacePointer (hasTicks ? juce::Colours::white : currentColour (pointerColour), angles.pointer,
                              ringWidth);
    else
        dial.strokeRadial (currentColour (pointerColour), angles.pointer, lineTip, lineTip - lineLength,
                           roundedStroke (lineWidth));
}

void RingKnob::paintThreeTicks (juce::Graphics& g, Angles angles) const
{
    constexpr float tickOverhang = 4.0f;
    const Dial dial (g, getWidth());
    const auto faceMargin = inset + ringWidth;

    paintTrackAndValue (g, angles, inset);
    paintFace (g, faceMargin);
    dial.fillFacePointer (juce::Colours::white, angles.pointer, faceMargin);

    // Drawn last, so that the ticks show over the face, into which they reach 4 pixels. The third
    // stays at the top whatever the angle range.
    for (const auto angle : { startAngle, endAngle, 0.0f })
        dial.strokeRadial (juce::Colour (0xff707070), angle, dial.outerRadius,
                           dial.outerRadius - faceMargin - tickOverhang, juce::PathStrokeType (1.0f));
}

void RingKnob::paintThin (juce::Graphics& g, Angles angles) const
{
    constexpr float margin = 2.0f;
    const Dial dial (g, getWidth());
    // With a width of 40 and a ring of 3.5, the ring covers 14.5 to 18, and the notch, with its
    // round ends, 13.5 to 18.5, so it crosses the whole ring.
    const auto notchRadius = dial.outerRadius - ringWidth;

    paintTrackAndValue (g, angles, margin);
    dial.strokeRadial (currentColour (pointerColour), angles.pointer, notchRadius + 1.0f, notchRadius - 2.0f,
                       roundedStroke (2.0f));
}

void RingKnob::paintFilmStrip (juce::Graphics& g, Angles angles) const
{
    // The frame is painted over the full bounds afterwards, so the ring shows only where the frame
    // is transparent. A ring width of 0 leaves just the frame.
    if (ringWidth > 0.0f)
        paintTrackAndValue (g, angles, inset);

    paintFace (g, 0.0f);
}

void RingKnob::paintTrackAndValue (juce::Graphics& g, Angles angles, float margin) const
{
    const Dial dial (g, getWidth());
    // The middle of a stroke whose outer edge lies `margin` inside the bounds. The value is
    // stroked over the track at the same radius and width, and so hides it where opaque.
    const auto radius = dial.outerRadius - margin - 0.5f * ringWidth;

    dial.strokeArc (currentColour (trackColour), radius, startAngle, endAngle, ringWidth);
    dial.strokeArc (currentColour (ringColour), radius, angles.arcStart, angles.arcEnd, ringWidth);
}

void RingKnob::paintFace (juce::Graphics& g, float margin) const
{
    if (backgroundTag != nullptr)
        backgroundTag->paintInRectF (g, getLocalBounds().toFloat().reduced (margin));
}
} // namespace agui
