/*
 * Paints layers into images and judges them by the pixels that come out: the box around the ink,
 * its coverage and single colours. The layer tests hand their layers to paintedInto or middleOf
 * where a plain area is enough, while RepaintCounter listens to a layer and counts the changes it
 * announces. The state colour tests need no painting: they drive the mouse and switch states and
 * read the resulting colour directly. The tests share no layers, so their order does not matter.
 */
#include "gui/Widgets.h"
#include "gui/components/ITagComponent.h"
#include "gui/layers/ArrowITag.h"
#include "gui/layers/ColorGradientITag.h"
#include "gui/layers/ColorITag.h"
#include "gui/layers/FramesITag.h"
#include "gui/layers/ImageITag.h"
#include "gui/layers/SwitchStateITag.h"
#include "gui/layers/TextITag.h"

using namespace agui;
using namespace test;
using miniwl::makeRef;
using Area = juce::Rectangle<int>;
namespace Colours = juce::Colours;

namespace
{
// The image reaches from the origin to the far corner of the area, so pixels keep the coordinates
// of the area, and paint that spills out to the left or above is visible too. A scale of 2 doubles
// the pixels each way: { 20, 20 } gives 40 by 40.
juce::Image paintedInto (ITag& layer, Area area, float scale = 1.0f)
{
    return render (
        area.getRight(), area.getBottom(), [&] (juce::Graphics& g) { layer.paintInRect (g, area); }, scale);
}

// The middle of 20 units is 10, so the pixel is 10 * scale cut to a whole number, such as 12 at a
// scale of 1.25.
juce::Colour middleOf (ITag& layer, float scale = 1.0f)
{
    return paintedInto (layer, { 20, 20 }, scale).getPixelAt (int (10 * scale), int (10 * scale));
}

juce::Image square (int size, juce::Colour colour)
{
    return render (size, size, [colour] (juce::Graphics& g) { g.fillAll (colour); });
}

// Registers itself on construction, so changes that a test makes to set up its layers must come
// before it if they are not to be counted.
struct RepaintCounter : RepaintCallback::Listener
{
    explicit RepaintCounter (RepaintCallback& source) { source.addListener (this); }
    void repaintRequested (RepaintCallback&) override { ++count; }
    int count = 0;
};
} // namespace

TEST (Layers, RoundedCornersCutQuarterCirclesLimitedToHalfASide)
{
    // Four quarter circles of radius r cover pi * r * r of the four squares they lie in, so 4 - pi
    // is lost for each r * r. A radius of 10 takes about 86 of the 3000 pixels.
    constexpr auto cornersPerSquareRadius = 4.0 - juce::MathConstants<double>::pi;
    ColorITag layer (Colours::white);

    layer.setCornerRadii (10);
    EXPECT_NEAR (coverage (paintedInto (layer, { 100, 30 })), 3000.0 - cornersPerSquareRadius * 100.0, 2.0);

    // Only the upper right corner is rounded. The radius of 80 is limited for each direction by
    // itself, to 50 across and 15 down, so an elliptical corner takes about 0.215 * 50 * 15 = 161
    // pixels.
    layer.setCornerRadii ({ 0, 80, 0, 0 });
    const auto oneCorner = paintedInto (layer, { 100, 30 });
    EXPECT_NEAR (coverage (oneCorner), 3000.0 - cornersPerSquareRadius / 4.0 * 50.0 * 15.0, 10.0);
    EXPECT_TRUE (oneCorner.getPixelAt (99, 0).isTransparent());
}

TEST (Layers, TheBorderLiesInsideTheAreaAndChildrenKeepTheirOwnCoordinates)
{
    ColorITag layer (Colours::red);
    layer.setBorderColour (Colours::blue);
    layer.setBorderWidth (2.0f);

    const auto child = makeRef<ColorITag> (Colours::lime);
    child->setBounds (Area (20, 20));
    layer.addChild (child);

    const auto image = paintedInto (layer, { 10, 10, 100, 40 });
    EXPECT_EQ (inkBounds (image), Area (10, 10, 100, 40));
    EXPECT_EQ (inkBounds (image, isExactly (Colours::red)), Area (12, 12, 96, 36));
    // The child's box of 20 by 20 counts from the image's origin, not from the layer's at (10,
    // 10). The inner edge of the border at 12 cuts it off, which leaves 20 - 12 = 8 pixels each
    // way.
    EXPECT_EQ (inkBounds (image, isExactly (Colours::lime)), Area (12, 12, 8, 8));

    // The fill stops a third of the way under the border, which shows through a translucent one.
    layer.setBorderColour (Colours::transparentBlack);
    layer.setBorderWidth (3.0f);
    EXPECT_EQ (inkBounds (paintedInto (layer, { 10, 10, 100, 40 }), isExactly (Colours::red)), Area (11, 11, 98, 38));
}

TEST (Layers, AShadowStaysInsideAlongItsEdge)
{
    ColorITag layer;
    layer.setShadow ({ Colours::black, 2, {}, 4, Shadow::Edge::right });
    // The image is 10 pixels larger than the area both ways, so a shadow that crossed the right or
    // lower edge would widen the ink.
    const auto ink = inkBounds (render (60, 30, [&] (juce::Graphics& g) { layer.paintInArea (g, 0, 0, 50, 20); }));

    EXPECT_EQ (ink.getBottomRight(), juce::Point (50, 20));
    EXPECT_NEAR (ink.getX(), 44, 1);
}

TEST (Layers, OnlyRealChangesTravelUpTheTreeAndNotToCopies)
{
    const auto leaf = makeRef<TextITag> ("a");
    ColorITag parent;
    parent.addChild (leaf);
    // Copied after the leaf was added, so that the copy has the same content and could be told of
    // the leaf's changes by mistake.
    ColorITag copy (parent);
    RepaintCounter original (parent), copied (copy);

    // Only this call changes anything: the next one repeats the radius, and the text is the one
    // given to the constructor.
    leaf->setCornerRadii (3);
    leaf->setCornerRadii (3);
    leaf->setText ("a");
    EXPECT_EQ (original.count, 1);

    // The two calls together add two to the count, from 1 to 3.
    leaf->setTransform (juce::AffineTransform::scale (2.0f));
    leaf->setTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (original.count, 3);
    EXPECT_EQ (copied.count, 0);
}

TEST (Layers, ImagesArePlacedByTheirFlags)
{
    // The image is 40 by 40 and the area 100 by 60. With 804 it keeps its size and is centred, at
    // (100 - 40) / 2 = 30 and (60 - 40) / 2 = 10; with 36 it grows to the full height of 60.
    // Adding 1024 to that keeps the left edge at 20 but carries the ink on to the right edge.
    const std::pair<int, Area> cases[] = { { 804, { 30, 10, 40, 40 } },
                                           { 36, { 20, 0, 60, 60 } },
                                           { 64, { 0, 0, 100, 60 } },
                                           { 768 + 2 + 16, { 60, 20, 40, 40 } },
                                           { 36 + 1024, { 20, 0, 80, 60 } } };

    for (const auto& [flags, expected] : cases)
    {
        ImageITag layer (square (40, Colours::red), flags);
        EXPECT_EQ (inkBounds (paintedInto (layer, { 100, 60 })), expected) << flags;
    }
}

TEST (Layers, DenseScreensGetTheDoubleDensityImageAtHalfSize)
{
    ImageITag pair (square (10, Colours::red), square (20, Colours::blue));
    EXPECT_EQ (middleOf (pair, 1.25f), Colours::red);
    // The image of 20 pixels counts as 10 units, centred from 5 to 15 in the area, which is 10 to
    // 30 in pixels at this scale.
    EXPECT_EQ (inkBounds (paintedInto (pair, { 20, 20 }, 2.0f), isExactly (Colours::blue)), Area (10, 10, 20, 20));

    // Without a normal image the dense one serves at a scale of 1 too, still at half its size. The
    // tint replaces its blue.
    ImageITag denseOnly (juce::Image(), square (20, Colours::blue));
    denseOnly.setTintColour (Colours::lime);
    denseOnly.setTintEnabled (true);
    EXPECT_EQ (denseOnly.getNaturalSize(), (ITag::Size { 10, 10 }));
    EXPECT_EQ (middleOf (denseOnly), Colours::lime);
}

TEST (Layers, AFilmStripShowsTheNearestFrame)
{
    constexpr int numFrames = 63;
    juce::Image strip (juce::Image::ARGB, 20, 20 * numFrames, true);

    // Each frame has its own number as its red value, so one pixel tells which frame was painted.
    for (int i = 0; i < numFrames; ++i)
        strip.clear ({ 0, 20 * i, 20, 20 }, juce::Colour (juce::uint8 (i), 0, 0));

    FramesITag frames (strip, numFrames);

    // The value is spread over the 62 steps between 63 frames and rounded: 0.51 * 62 = 31.62 shows
    // frame 32.
    for (const auto& [value, frame] : { std::pair (0.0f, 0), { 0.5f, 31 }, { 0.51f, 32 }, { 1.0f, 62 } })
    {
        frames.setValue (value);
        EXPECT_EQ (middleOf (frames).getRed(), frame);
    }

    // The value is still 1.0, which in reverse means frame 0, whose red is 0.
    frames.setReversed (true);
    EXPECT_EQ (middleOf (frames), Colours::black);
    // A value above 1 is not limited to the last frame; nothing is painted.
    frames.setValue (1.5f);
    EXPECT_TRUE (middleOf (frames).isTransparent());
}

TEST (Layers, ArrowsAndGradientsRunTheirWay)
{
    using enum ArrowITag::Direction;

    // Each point lies near a corner of the arrow's base, where an arrow pointing the opposite way
    // would have only its tip and leave the pixel empty.
    for (const auto& [direction, base] :
         { std::pair (down, juce::Point (3, 0)), { up, { 3, 19 } }, { right, { 0, 3 } }, { left, { 18, 5 } } })
    {
        ArrowITag arrow (20, 20, direction, Colours::white);
        const auto image = paintedInto (arrow, { 20, 20 });
        EXPECT_NEAR (coverage (image), 200.0, 2.0);
        EXPECT_TRUE (image.getPixelAt (base.x, base.y).isOpaque());
    }

    // The given gradient runs across from 0 to 1, but the layer stretches it over its own area in
    // its own direction. Row 175 is three quarters of the way from 100 to 200.
    ColorGradientITag fade (juce::ColourGradient::horizontal (Colours::black, 0, Colours::white, 1),
                            FillStyle::rectangle, ColorGradientITag::Direction::vertical);
    EXPECT_NEAR (paintedInto (fade, { 0, 100, 10, 100 }).getPixelAt (5, 175).getFloatRed(), 0.75f, 0.02f);
}

TEST (Layers, ASwitchPassesTheMouseStateOnAndMissingLooksFallBack)
{
    // The second look is missing, and it is the one in use until the state becomes true.
    SwitchStateITag look (
        makeRef<MouseStateITag> (makeRef<ColorITag> (Colours::red), makeRef<ColorITag> (Colours::blue)), nullptr);
    EXPECT_TRUE (middleOf (look).isTransparent());

    look.setState (true);
    look.setOver (false);
    EXPECT_EQ (middleOf (look), Colours::red);
    look.setDown (false);
    EXPECT_EQ (middleOf (look), Colours::blue);
}

TEST (Layers, AComponentThatIsALayerSharesItsSizeAndHearsItsChildren)
{
    ITagComponent<ColorITag> strip;
    strip.setSize (50, 20);
    const auto child = makeRef<ColorITag>();
    strip.addChild (child);

    RepaintCounter repaints (strip);
    child->setColour (Colours::red);

    EXPECT_EQ (repaints.count, 1);
    EXPECT_EQ (inkBounds (snapshot (strip), isExactly (Colours::red)), Area (50, 20));
}

TEST (StateColours, OneColourGivesFourAndAHeldOneIgnoresTheMouse)
{
    MouseStateColor colour (Color (0xff646464));
    const auto red = [&] { return int (colour.getColour().getRed()); };

    colour.setOver (false);
    EXPECT_EQ (red(), int (255 - 155 / 1.05));
    colour.setDown (false);
    EXPECT_EQ (red(), int (100 / 1.1));

    // The argument true holds a state: the call of setOver after it leaves the disabled colour in
    // place, 255 - 155 / 1.5, which is cut to 151.
    colour.setDisabled (true);
    colour.setOver (false);
    EXPECT_EQ (red(), int (255 - 155 / 1.5));

    colour.setOver (true);
    colour.setNormal (false);
    EXPECT_EQ (colour.getMouseState(), MouseState::over);
}

TEST (StateColours, ASwitchDrivesBothHalves)
{
    SwitchStateColor colour (makeRef<MouseStateColor> (Colours::red, Colours::lime, Colours::blue),
                             makeRef<MouseStateColor> (Colours::black, Colours::grey, Colours::white));
    colour.setOver (false);
    EXPECT_EQ (colour.getColour(), Colours::grey);
    // The first half was not in use when the mouse came over, yet it shows its own colour for that
    // state, so both halves had been told.
    colour.setSwitchState (true);
    EXPECT_EQ (colour.getColour(), Colours::lime);
}

TEST (StateColours, BrightnessIsJudgedOverWhite)
{
    // The limit for greys lies between 113 (0x71) and 114 (0x72). Fully transparent black counts
    // as bright because only the white beneath it is seen.
    for (const auto& [argb, bright] :
         { std::pair (0xff727272u, true), { 0xff717171u, false }, { 0xff0000ffu, false }, { 0x00000000u, true } })
        EXPECT_EQ (isBrightColour (juce::Colour (argb)), bright) << std::hex << argb;
}
